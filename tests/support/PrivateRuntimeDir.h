#pragma once

#include <QFile>
#include <QTemporaryDir>

// A 0700 XDG_RUNTIME_DIR of the test's own, set for the process while it lives; without one QStandardPaths
// warns, and a test that fails on every warning would fail.
class PrivateRuntimeDir {
public:
    PrivateRuntimeDir() {
        QFile::setPermissions(m_dir.path(),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", m_dir.path().toUtf8());
    }

private:
    QTemporaryDir m_dir;
};
