#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

// A session bus of the test's own: a dbus-daemon with no service files, so nothing on the machine can be
// started through it, and DBUS_SESSION_BUS_ADDRESS pointing at it. Create it in main() before the
// application object, since Qt binds the session bus once per process.
class PrivateSessionBus {
public:
    PrivateSessionBus();
    ~PrivateSessionBus();
    bool isRunning() const { return !m_address.isEmpty(); }
    QString address() const { return m_address; }

private:
    QTemporaryDir m_dir;
    QProcess m_daemon;
    QString m_address;
};

// A file manager on that bus: answers org.freedesktop.FileManager1.ShowItems and records what it was asked
// to show. It owns its own connection, as a separate program would.
class FakeFileManager : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")

public:
    explicit FakeFileManager(const QString& busAddress);
    ~FakeFileManager() override;
    bool isRegistered() const { return m_registered; }

    QList<QStringList> shownItems;

public slots:
    void ShowItems(const QStringList& uris, const QString& startupId);

private:
    QDBusConnection m_connection;
    bool m_registered = false;
};
