#include "PrivateSessionBus.h"

#include <QDir>
#include <QFile>

namespace {

const QString kService = QStringLiteral("org.freedesktop.FileManager1");
const QString kConnectionName = QStringLiteral("fakeFileManager");

} // namespace

PrivateSessionBus::PrivateSessionBus() {
    const QString config = QDir(m_dir.path()).filePath(QStringLiteral("bus.conf"));
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly))
        return;
    file.write("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
               " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
               "<busconfig><type>session</type><auth>EXTERNAL</auth><listen>unix:dir=" +
               m_dir.path().toUtf8() +
               "</listen><policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
               "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n");
    file.close();
    m_daemon.start(QStringLiteral("dbus-daemon"),
                   {QStringLiteral("--config-file=") + config, QStringLiteral("--nofork"),
                    QStringLiteral("--print-address")});
    if (!m_daemon.waitForStarted() || !m_daemon.waitForReadyRead(5000))
        return;
    m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
    qputenv("DBUS_SESSION_BUS_ADDRESS", m_address.toUtf8());
}

PrivateSessionBus::~PrivateSessionBus() {
    if (m_daemon.state() != QProcess::NotRunning) {
        m_daemon.terminate();
        m_daemon.waitForFinished(2000);
    }
}

FakeFileManager::FakeFileManager(const QString& busAddress)
    : m_connection(QDBusConnection::connectToBus(busAddress, kConnectionName)) {
    m_registered = m_connection.registerObject(QStringLiteral("/org/freedesktop/FileManager1"), this,
                                               QDBusConnection::ExportAllSlots) &&
                   m_connection.registerService(kService);
}

FakeFileManager::~FakeFileManager() {
    m_connection.unregisterService(kService);
    m_connection.unregisterObject(QStringLiteral("/org/freedesktop/FileManager1"));
    QDBusConnection::disconnectFromBus(kConnectionName);
}

void FakeFileManager::ShowItems(const QStringList& uris, const QString&) {
    shownItems.append(uris);
}
