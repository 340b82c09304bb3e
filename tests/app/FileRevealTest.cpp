#include "app/cards/FileReveal.h"
#include "PrivateRuntimeDir.h"
#include "PrivateSessionBus.h"

#include <QDesktopServices>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QtTest>

// Revealing a file talks to a real bus: a file manager that answers is asked to show exactly that file, and
// without one the folder opens instead.
class TestFileReveal : public QObject {
    Q_OBJECT

public:
    explicit TestFileReveal(const PrivateSessionBus& bus) : m_bus(bus) {}

public slots:
    void receiveUrl(const QUrl& url) { m_openedUrls.append(url); }

private slots:
    void initTestCase() { QVERIFY2(m_bus.isRunning(), "dbus-daemon did not start"); }
    void init() {
        QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
        m_openedUrls.clear();
        QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "receiveUrl");
    }
    void cleanup() { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); }

    void aFileManagerShowsTheFileSelected_data() {
        QTest::addColumn<QString>("fileName");
        QTest::newRow("plain") << "report.md";
        // The URI is percent-encoded; a file manager decodes it back to this name.
        QTest::newRow("blank and hash") << "my report #2.md";
    }
    void aFileManagerShowsTheFileSelected() {
        QFETCH(QString, fileName);
        FakeFileManager fileManager(m_bus.address());
        QVERIFY(fileManager.isRegistered());
        const QString path = m_dir.filePath(fileName);

        revealInFileManager(path);
        QTRY_COMPARE(fileManager.shownItems.size(), 1);
        const QStringList uris = fileManager.shownItems.first();
        QCOMPARE(uris.size(), 1);
        QCOMPARE(QUrl(uris.first()).toLocalFile(), path);
        // Give a wrongly taken fallback the chance to show up.
        QTest::qWait(100);
        QVERIFY(m_openedUrls.isEmpty());
    }

    void withoutAFileManagerTheFolderOpens() {
        revealInFileManager(m_dir.filePath(QStringLiteral("report.md")));
        QVERIFY(m_openedUrls.isEmpty()); // the answer is awaited, never blocked on
        QTRY_COMPARE(m_openedUrls, QList<QUrl>{QUrl::fromLocalFile(m_dir.path())});
    }

private:
    const PrivateSessionBus& m_bus;
    QTemporaryDir m_dir;
    QList<QUrl> m_openedUrls;
};

int main(int argc, char** argv) {
    PrivateSessionBus bus;
    PrivateRuntimeDir runtime;
    QGuiApplication app(argc, argv);
    TestFileReveal test(bus);
    return QTest::qExec(&test, argc, argv);
}

#include "FileRevealTest.moc"
