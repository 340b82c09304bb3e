#pragma once

#include <QString>
#include <QTemporaryDir>

// Points XDG_DATA_HOME at a fresh temporary folder for the lifetime of the object, so the application
// folder ("<tmp>/Vorel") never touches the real home folder. Restores the previous value on destruction.
class TempDataDir {
public:
    TempDataDir();
    ~TempDataDir();
    QString path() const { return m_dir.path(); }
    // "<tmp>/Vorel"
    QString appDir() const;

private:
    QTemporaryDir m_dir;
    QByteArray m_previous;
    bool m_hadPrevious = false;
};
