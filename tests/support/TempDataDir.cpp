#include "TempDataDir.h"

#include <QDir>
#include <QStandardPaths>

TempDataDir::TempDataDir() {
    m_hadPrevious = qEnvironmentVariableIsSet("XDG_DATA_HOME");
    m_previous = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", m_dir.path().toUtf8());
}

TempDataDir::~TempDataDir() {
    if (m_hadPrevious)
        qputenv("XDG_DATA_HOME", m_previous);
    else
        qunsetenv("XDG_DATA_HOME");
}

QString TempDataDir::appDir() const {
    return QDir(m_dir.path()).filePath(QStringLiteral("Vorel"));
}
