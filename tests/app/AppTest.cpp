#include "AppHarness.h"
#include "FileSizeLimit.h"
#include "PrivateRuntimeDir.h"

#include "store/AppSetting.h"
#include "store/LLMConfig.h"
#include "ui/Theme.h"

#include <QAccessible>
#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QQuickStyle>
#include <QSignalSpy>
#include <QtTest>

// Stops the test at once when a harness helper has already failed.
#define CHECKED(call)                                                                                        \
    do {                                                                                                     \
        call;                                                                                                \
        if (QTest::currentTestFailed())                                                                      \
            return;                                                                                          \
    } while (false)

namespace {

const QString kResetInformative = QStringLiteral(
    "This wipes every comparison run, every result, and every API key from the local database.\n\nA snapshot "
    "of the current database will be saved to the Backups folder before reset, so this is reversible via "
    "Troubleshooting → Restore Latest Backup. But if you don't restore it, the next launch's snapshot may "
    "eventually evict it (last 30 snapshots are kept).");
const QString kRestoreInformative = QStringLiteral(
    "This replaces the current database with the snapshot above. The current database will be snapshotted "
    "first as 'before-restore' so you can roll back if needed.\n\nThe app will reinitialize after restore.");

int configCount(AppDatabase& db) {
    return int(db.dbQueue().read([](DatabaseTransaction& d) { return LLMConfig::fetchAll(d); }).size());
}

std::optional<QString> setting(AppDatabase& db, const QString& key) {
    return db.dbQueue().read([&](DatabaseTransaction& d) { return AppSetting::getValue(key, d); });
}

void putSetting(AppDatabase& db, const QString& key, const QString& value) {
    db.dbQueue().write([&](DatabaseTransaction& d) { AppSetting::setValue(value, key, d); });
}

QStringList snapshotNames(const QString& backups, const QString& prefix) {
    return QDir(backups).entryList({prefix + QLatin1Char('*')}, QDir::Files, QDir::Name);
}

QByteArray contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void setModified(const QString& path, const QDateTime& time) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.setFileTime(time, QFileDevice::FileModificationTime));
}

} // namespace

class TestApp : public QObject {
    Q_OBJECT

public slots:
    void receiveUrl(const QUrl& url) { m_openedUrls.append(url); }
    void recordScreen() {
        const auto* screen = sender()->property("item").value<QObject*>();
        m_screensMade.append(screen ? screen->objectName() : QString());
    }

private slots:
    void init() {
        QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
        m_openedUrls.clear();
        m_screensMade.clear();
        m_harness = std::make_unique<AppHarness>();
    }
    void cleanup() {
        m_harness.reset();
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    }

    void firstStartCreatesTheFolderAndSeedsTheDefaults() {
        AppHarness& h = *m_harness;
        QVERIFY(!QFileInfo::exists(h.dataDir().appDir()));
        CHECKED(h.load());
        QTRY_VERIFY(h.shows("mainView"));

        QVERIFY(QFileInfo(h.databasePath()).isFile());
        QCOMPARE(h.app()->store()->path(), h.databasePath());
        QCOMPARE(configCount(*h.app()->store()), 45);
        QVERIFY(AppDatabase::listSnapshots().isEmpty());
        QVERIFY(!h.app()->hasDbError());

        QCOMPARE(h.window()->title(), QStringLiteral("Vorel"));
        // The minimum, menu bar included, fits a 1366x768 laptop screen with a title bar and a panel.
        QCOMPARE(h.window()->minimumSize(), QSize(1000, 660));
        h.window()->resize(h.window()->minimumSize());
        QTRY_COMPARE(h.window()->size(), QSize(1000, 660));

        // A second request to open while the store is open must not open a second connection.
        const auto store = h.app()->store();
        h.app()->initializeDatabase();
        QTest::qWait(20);
        QCOMPARE(h.app()->store(), store);
    }

    void troubleshootingMenuIsCompleteOnEveryScreen() {
        AppHarness& h = *m_harness;
        QFile bad(h.databasePath());
        QVERIFY(QDir().mkpath(h.dataDir().appDir()));
        QVERIFY(bad.open(QIODevice::WriteOnly));
        bad.write(QByteArray(4096, 'x'));
        bad.close();
        CHECKED(h.load());

        const auto menuTexts = [&h] {
            QObject* menu = h.find(QStringLiteral("troubleshootingMenu"));
            QStringList texts;
            if (!menu)
                return texts;
            for (int i = 0; i < menu->property("count").toInt(); ++i) {
                QQuickItem* entry = nullptr;
                QMetaObject::invokeMethod(menu, "itemAt", Q_RETURN_ARG(QQuickItem*, entry), Q_ARG(int, i));
                const bool separator =
                    entry && QByteArray(entry->metaObject()->className()).contains("Separator");
                texts.append(separator
                                 ? QStringLiteral("-")
                                 : entry->property("text").toString() +
                                       (entry->isEnabled() ? QString() : QStringLiteral(" (disabled)")));
            }
            return texts;
        };
        // "&" marks each item's mnemonic (Alt+T, then the letter); the backups line is information only.
        const auto expected = [](const QString& backups) {
            return QStringList{"Open &Data Folder",
                               "Open &Backups Folder",
                               "&Restore Latest Backup…",
                               backups + " (disabled)",
                               "-",
                               "R&eset Database…"};
        };
        QTRY_VERIFY(h.shows("errorView"));
        // The unreadable file's bytes were kept at launch.
        QTRY_COMPARE(menuTexts(), expected("Backups: 1 copy, 4.1 KB"));
        QCOMPARE(h.find(QStringLiteral("troubleshootingMenu"))->property("title").toString(),
                 QStringLiteral("&Troubleshooting"));
        // The File menu has no command for a second main window.
        QObject* fileMenu = h.find(QStringLiteral("fileMenu"));
        QVERIFY(fileMenu);
        QCOMPARE(fileMenu->property("count").toInt(), 3); // Settings…, separator, Quit

        h.trigger(QStringLiteral("resetDatabaseAction"));
        h.app()->alert()->answer(1);
        QTRY_VERIFY(h.shows("mainView"));
        // And the reset kept them once more.
        QTRY_COMPARE(menuTexts(), expected("Backups: 2 copies, 8.2 KB"));
    }

    void backupsAreSummed_data() {
        QTest::addColumn<int>("copies");
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("summary");
        QTest::newRow("none") << 0 << qint64(0) << "Backups: none";
        QTest::newRow("bytes") << 1 << qint64(999) << "Backups: 1 copy, 999 bytes";
        QTest::newRow("kilobytes") << 2 << qint64(8192) << "Backups: 2 copies, 8.2 KB";
        QTest::newRow("rounds up a unit") << 1 << qint64(999'600) << "Backups: 1 copy, 1.0 MB";
        QTest::newRow("megabytes") << 1 << qint64(473'020'000) << "Backups: 1 copy, 473 MB";
        QTest::newRow("three copies of a year") << 3 << qint64(1'419'060'000) << "Backups: 3 copies, 1.4 GB";
        QTest::newRow("terabytes stay terabytes")
            << 30 << qint64(14'000'000'000'000) << "Backups: 30 copies, 14 TB";
    }
    void backupsAreSummed() {
        QFETCH(int, copies);
        QFETCH(qint64, bytes);
        QFETCH(QString, summary);
        QCOMPARE(VorelApp::describeBackups({copies, bytes}), summary);
    }

    void fullDiskDuringTheLaunchCopyIsToldOnce() {
        AppHarness& h = *m_harness;
        QVERIFY(QDir().mkpath(h.dataDir().appDir()));
        {
            AppDatabase prepared(h.databasePath());
            prepared.dbQueue().write([](DatabaseTransaction& d) {
                for (int i = 0; i < 3000; ++i)
                    AppSetting::setValue(QString(1000, 'f'), QStringLiteral("filler-%1").arg(i), d);
            });
        }
        FileSizeLimit full(1024 * 1024);
        QVERIFY(full.active());
        CHECKED(h.load());
        QTRY_VERIFY(h.shows("mainView"));
        AlertPresenter* alert = h.app()->alert();
        QTRY_VERIFY(alert->active());
        QCOMPARE(alert->style(), AlertPresenter::Warning);
        QCOMPARE(alert->message(), QStringLiteral("No backup was made"));
        alert->answer(0);
        QTest::qWait(50);
        QVERIFY(!alert->active());
        QVERIFY(snapshotNames(h.backupsPath(), QStringLiteral("vorel.db.launch-")).isEmpty());
        QCOMPARE(h.app()->backupsSummary(), QStringLiteral("Backups: none"));
        QCOMPARE(configCount(*h.app()->store()), 45);
        // Only the seeded configurations went in; the rows that were there are as they were.
        QCOMPARE(setting(*h.app()->store(), QStringLiteral("filler-2999")), QString(1000, 'f'));
    }

    void unreadableDatabaseShowsTheErrorAndResetRecovers() {
        AppHarness& h = *m_harness;
        const QByteArray garbage = QByteArray("this is not a database, ").repeated(200);
        QVERIFY(QDir().mkpath(h.dataDir().appDir()));
        {
            QFile bad(h.databasePath());
            QVERIFY(bad.open(QIODevice::WriteOnly));
            bad.write(garbage);
            QFile journal(h.databasePath() + QStringLiteral("-journal"));
            QVERIFY(journal.open(QIODevice::WriteOnly));
            journal.write("stale journal of the broken file");
        }
        CHECKED(h.load());
        QTRY_VERIFY(h.shows("errorView"));
        QVERIFY(!h.app()->store());
        QVERIFY(!h.app()->dbError()->isEmpty());
        QCOMPARE(h.find(QStringLiteral("errorDescription"))->property("text").toString(),
                 *h.app()->dbError());
        const QStringList launches = snapshotNames(h.backupsPath(), QStringLiteral("vorel.db.launch-"));
        QCOMPARE(launches.size(), 1);

        AlertPresenter* alert = h.app()->alert();
        CHECKED(h.click(QStringLiteral("resetDatabaseButton")));
        QVERIFY(alert->active());
        QCOMPARE(alert->style(), AlertPresenter::Critical);
        QCOMPARE(alert->message(), QStringLiteral("Reset Vorel database?"));
        QCOMPARE(alert->informativeText(), kResetInformative);
        QCOMPARE(alert->buttons(), QStringList({"Cancel", "Reset"}));
        QCOMPARE(alert->defaultButton(), 0);
        QCOMPARE(alert->destructiveButton(), 1);
        QTRY_VERIFY(h.shows("alertMessage"));
        QCOMPARE(h.find(QStringLiteral("alertMessage"))->property("text").toString(), alert->message());
        QCOMPARE(h.find(QStringLiteral("alertButton0"))->property("text").toString(),
                 QStringLiteral("Cancel"));
        // A critical alert carries the warning triangle in red.
        QCOMPARE(h.find(QStringLiteral("alertSymbol"))->property("name").toString(),
                 QStringLiteral("exclamationmark.triangle.fill"));
        QCOMPARE(h.find(QStringLiteral("alertSymbol"))->property("color").value<QColor>(), Theme::red());

        // "Cancel" leaves everything as it was.
        CHECKED(h.click(QStringLiteral("alertButton0")));
        QVERIFY(!alert->active());
        QTest::qWait(20);
        QVERIFY(h.shows("errorView"));
        QCOMPARE(contents(h.databasePath()), garbage);
        QVERIFY(snapshotNames(h.backupsPath(), QStringLiteral("vorel.db.before-reset-")).isEmpty());

        // Return picks the default button, which is "Cancel" too.
        CHECKED(h.click(QStringLiteral("resetDatabaseButton")));
        QTRY_VERIFY(h.shows("alertButton0"));
        QTest::keyClick(h.window(), Qt::Key_Return);
        QTRY_VERIFY(!alert->active());
        QTest::qWait(20);
        QVERIFY(h.shows("errorView"));
        QCOMPARE(contents(h.databasePath()), garbage);

        CHECKED(h.click(QStringLiteral("resetDatabaseButton")));
        QTRY_VERIFY(h.shows("alertButton1"));
        CHECKED(h.click(QStringLiteral("alertButton1")));
        QTRY_VERIFY(h.shows("mainView"));

        const QStringList kept = snapshotNames(h.backupsPath(), QStringLiteral("vorel.db.before-reset-"));
        QCOMPARE(kept.size(), 1);
        QCOMPARE(contents(QDir(h.backupsPath()).filePath(kept.first())), garbage);
        QCOMPARE(configCount(*h.app()->store()), 45);
        QVERIFY(!h.app()->hasDbError());
        // The fresh file had nothing to snapshot at launch, and the broken file's journal went with it.
        QCOMPARE(snapshotNames(h.backupsPath(), QStringLiteral("vorel.db.launch-")), launches);
        QVERIFY(!QFileInfo::exists(h.databasePath() + QStringLiteral("-journal")));
    }

    void failedSeedingIsRecordedButTheMainScreenStays() {
        AppHarness& h = *m_harness;
        QVERIFY(QDir().mkpath(h.dataDir().appDir()));
        {
            AppDatabase prepared(h.databasePath());
            prepared.dbQueue().write([](DatabaseTransaction& d) {
                d.execute("CREATE TRIGGER refuseConfigs BEFORE INSERT ON llmConfig "
                          "BEGIN SELECT RAISE(ABORT, 'configurations are refused'); END");
            });
        }
        CHECKED(h.load());
        QTRY_VERIFY(h.shows("mainView"));
        QVERIFY(h.app()->hasDbError());
        QVERIFY2(h.app()->dbError()->contains(QStringLiteral("configurations are refused")),
                 qPrintable(*h.app()->dbError()));
        QCOMPARE(configCount(*h.app()->store()), 0);
        QVERIFY(!h.find(QStringLiteral("errorView")));

        // A reset releases the store together with the recorded error and seeds the fresh file.
        h.trigger(QStringLiteral("resetDatabaseAction"));
        h.app()->alert()->answer(1);
        QVERIFY(!h.app()->hasDbError());
        QTRY_VERIFY(h.shows("mainView") && h.app()->store());
        QCOMPARE(configCount(*h.app()->store()), 45);
        QVERIFY(!h.app()->hasDbError());
    }

    void restoreReplacesTheDatabaseWithTheNewestSnapshot() {
        AppHarness& h = *m_harness;
        CHECKED(h.load());
        QTRY_VERIFY(h.shows("mainView"));
        const auto firstStore = h.app()->store();
        putSetting(*firstStore, QStringLiteral("marker"), QStringLiteral("old"));

        QVERIFY(QDir().mkpath(h.backupsPath()));
        const QString backups = h.backupsPath();
        const QString newest = QDir(backups).filePath(QStringLiteral("vorel.db.launch-2020-01-02T00-00-00Z"));
        const QString older =
            QDir(backups).filePath(QStringLiteral("vorel.db.before-reset-2019-01-01T00-00-00Z"));
        // The open store keeps its last writes in its log: a copy of the file alone is taken the store's way.
        const std::optional<QString> taken =
            AppDatabase::snapshot(QStringLiteral("fixture"), h.databasePath());
        QVERIFY(taken);
        QVERIFY(QFile::copy(*taken, newest));
        QVERIFY(QFile::rename(*taken, older));
        CHECKED(setModified(newest, QDateTime::currentDateTimeUtc().addDays(-1)));
        CHECKED(setModified(older, QDateTime::currentDateTimeUtc().addDays(-30)));
        QFile other(QDir(backups).filePath(QStringLiteral("notes.txt")));
        QVERIFY(other.open(QIODevice::WriteOnly));
        other.close();
        putSetting(*firstStore, QStringLiteral("marker"), QStringLiteral("new"));

        AlertPresenter* alert = h.app()->alert();
        h.trigger(QStringLiteral("restoreLatestBackupAction"));
        QVERIFY(alert->active());
        QCOMPARE(alert->style(), AlertPresenter::Warning);
        QCOMPARE(alert->message(), QStringLiteral("Restore from vorel.db.launch-2020-01-02T00-00-00Z?"));
        QCOMPARE(alert->informativeText(), kRestoreInformative);
        QCOMPARE(alert->buttons(), QStringList({"Cancel", "Restore"}));
        QCOMPARE(alert->defaultButton(), 0);
        QCOMPARE(alert->destructiveButton(), 1);
        alert->answer(0);
        QTest::qWait(20);
        QCOMPARE(h.app()->store(), firstStore);
        QCOMPARE(setting(*firstStore, QStringLiteral("marker")), QStringLiteral("new"));
        QVERIFY(snapshotNames(backups, QStringLiteral("vorel.db.before-restore-")).isEmpty());

        h.trigger(QStringLiteral("restoreLatestBackupAction"));
        QTRY_VERIFY(h.shows("alertButton1"));
        CHECKED(h.click(QStringLiteral("alertButton1")));
        QVERIFY(!alert->active());
        QTRY_VERIFY(h.app()->store() && h.app()->store() != firstStore);
        QTRY_VERIFY(h.shows("mainView"));
        QCOMPARE(setting(*h.app()->store(), QStringLiteral("marker")), QStringLiteral("old"));

        // The replaced file is kept, and the reopened one got its launch snapshot.
        const QStringList beforeRestore = snapshotNames(backups, QStringLiteral("vorel.db.before-restore-"));
        QCOMPARE(beforeRestore.size(), 1);
        QTRY_COMPARE(snapshotNames(backups, QStringLiteral("vorel.db.launch-")).size(), 2);
        QVERIFY(QFileInfo::exists(newest));
        QVERIFY(QFileInfo::exists(other.fileName()));
    }

    void resetFromTheMainScreenCanBeUndoneByRestore() {
        AppHarness& h = *m_harness;
        CHECKED(h.load());
        QTRY_VERIFY(h.shows("mainView"));
        putSetting(*h.app()->store(), QStringLiteral("openai-api-key"), QStringLiteral("sk-kept"));
        const std::weak_ptr<AppDatabase> firstStore = h.app()->store();

        h.trigger(QStringLiteral("resetDatabaseAction"));
        h.app()->alert()->answer(1);
        // The screens hold the store only weakly: the old connection is really closed.
        QVERIFY(firstStore.expired());
        QTRY_VERIFY(h.shows("mainView") && h.app()->store());
        QCOMPARE(setting(*h.app()->store(), QStringLiteral("openai-api-key")), std::nullopt);
        QCOMPARE(configCount(*h.app()->store()), 45);

        // The newest snapshot is the one the reset kept, so restoring it brings the key back.
        h.trigger(QStringLiteral("restoreLatestBackupAction"));
        QVERIFY(
            h.app()->alert()->message().startsWith(QStringLiteral("Restore from vorel.db.before-reset-")));
        h.app()->alert()->answer(1);
        QTRY_VERIFY(h.shows("mainView") && h.app()->store());
        QCOMPARE(setting(*h.app()->store(), QStringLiteral("openai-api-key")), QStringLiteral("sk-kept"));
    }

    void restoreWithoutSnapshotsSaysSo() {
        AppHarness& h = *m_harness;
        CHECKED(h.load());
        QTRY_VERIFY(h.shows("mainView"));
        const auto store = h.app()->store();
        AlertPresenter* alert = h.app()->alert();

        h.trigger(QStringLiteral("restoreLatestBackupAction"));
        QVERIFY(alert->active());
        QCOMPARE(alert->style(), AlertPresenter::Informational);
        QCOMPARE(alert->message(), QStringLiteral("No backups found"));
        QCOMPARE(alert->informativeText(),
                 QStringLiteral("There are no snapshots in the Backups folder yet. The "
                                "first one will be written on the next launch."));
        QCOMPARE(alert->buttons().size(), 1);
        QTRY_VERIFY(h.shows("alertButton0"));
        CHECKED(h.click(QStringLiteral("alertButton0")));
        QVERIFY(!alert->active());
        QCOMPARE(h.app()->store(), store);
    }

    void alertShowsAFileNameAsWritten() {
        AppHarness& h = *m_harness;
        CHECKED(h.load());
        QTRY_VERIFY(h.shows("mainView"));
        // Anyone can drop a file into the backups folder; markup in its name must stay text.
        QVERIFY(QDir().mkpath(h.backupsPath()));
        QFile odd(QDir(h.backupsPath()).filePath(QStringLiteral("vorel.db.launch-<b>a<br>b")));
        QVERIFY(odd.open(QIODevice::WriteOnly));
        odd.close();
        CHECKED(setModified(odd.fileName(), QDateTime::currentDateTimeUtc().addYears(1)));

        AlertPresenter* alert = h.app()->alert();
        h.trigger(QStringLiteral("restoreLatestBackupAction"));
        QTRY_VERIFY(h.shows("alertMessage"));
        QObject* message = h.find(QStringLiteral("alertMessage"));
        QCOMPARE(message->property("text").toString(),
                 QStringLiteral("Restore from vorel.db.launch-<b>a<br>b?"));
        QCOMPARE(message->property("lineCount").toInt(), 1); // a line break tag read as markup would make two
        alert->answer(0);
    }

    void failedRestoreIsReportedAndKeepsTheStore() {
        AppHarness& h = *m_harness;
        CHECKED(h.load());
        QTRY_VERIFY(h.shows("mainView"));
        const auto store = h.app()->store();
        // A folder with a snapshot's name is listed but cannot be copied.
        QVERIFY(QDir().mkpath(
            QDir(h.backupsPath()).filePath(QStringLiteral("vorel.db.launch-2099-01-01T00-00-00Z"))));

        AlertPresenter* alert = h.app()->alert();
        h.trigger(QStringLiteral("restoreLatestBackupAction"));
        QCOMPARE(alert->message(), QStringLiteral("Restore from vorel.db.launch-2099-01-01T00-00-00Z?"));
        alert->answer(1);
        QVERIFY(alert->active());
        QCOMPARE(alert->style(), AlertPresenter::Critical);
        QCOMPARE(alert->message(), QStringLiteral("Restore failed"));
        QVERIFY(!alert->informativeText().isEmpty());
        QCOMPARE(alert->buttons().size(), 1);
        QTRY_VERIFY(h.shows("alertInformativeText"));
        alert->answer(0);
        QTest::qWait(20);
        QCOMPARE(h.app()->store(), store);
        QVERIFY(h.shows("mainView"));
    }

    void keyStatusBarFollowsTheNotification() {
        AppHarness& h = *m_harness;
        CHECKED(h.load());
        QTRY_VERIFY(h.shows("mainView"));
        const QStringList labels{"OAI", "ANT", "GEM", "GROK", "DS", "GROQ", "OR", "PPLX", "MIS", "CER"};
        const auto dotColours = [&] {
            QStringList colours;
            for (const QString& label : labels) {
                QQuickItem* row = h.item(QStringLiteral("keyStatus") + label);
                QQuickItem* dot = row ? row->childItems().value(0) : nullptr;
                colours.append(dot ? dot->property("color").value<QColor>().name()
                                   : QStringLiteral("missing"));
            }
            return colours;
        };
        const QString red = QColor(QStringLiteral("#ff3b30")).name();
        const QString green = QColor(QStringLiteral("#28cd41")).name();
        QTRY_COMPARE(dotColours(), QStringList(10, red));

        AppDatabase& db = *h.app()->store();
        putSetting(db, QStringLiteral("openai-api-key"), QStringLiteral("sk-test"));
        putSetting(db, QStringLiteral("anthropic-api-key"), QString());
        putSetting(db, QStringLiteral("cerebras-api-key"), QStringLiteral("c"));
        putSetting(db, QStringLiteral("ollama-api-key"), QStringLiteral("o"));
        // Whoever writes a key, the store's notification brings the bar up to date.
        QStringList expected(10, red);
        expected[0] = green;
        expected[9] = green;
        QTRY_COMPARE(dotColours(), expected);
        // A screen reader hears the provider and the state, not the short label or the dot.
        const auto spoken = [&](const QString& label) {
            QAccessibleInterface* row = QAccessible::queryAccessibleInterface(h.item("keyStatus" + label));
            return row ? row->text(QAccessible::Name) : QStringLiteral("no interface");
        };
        QCOMPARE(spoken(QStringLiteral("OAI")), QStringLiteral("OpenAI key set"));
        QCOMPARE(spoken(QStringLiteral("ANT")), QStringLiteral("Anthropic key missing"));
        QCOMPARE(h.item(QStringLiteral("apiKeyStatusBar"))
                     ->property("model")
                     .value<QAbstractItemModel*>()
                     ->rowCount(),
                 10);
    }

    void sidebarSwitchesScreensAndCountsSettingsChanges() {
        AppHarness& h = *m_harness;
        CHECKED(h.load());
        QTRY_VERIFY(h.shows("mainView"));
        QVERIFY(h.shows("composeView"));
        QObject* model = h.find(QStringLiteral("mainView"))->property("model").value<QObject*>();
        QVERIFY(model);
        QCOMPARE(model->property("selectedTab").toString(), QStringLiteral("Compose"));
        // Screens load their data when they appear, so a tab switch must make the new tab's screen only,
        // never another tab's on the way.
        QVERIFY(connect(h.find(QStringLiteral("detailLoader")), SIGNAL(itemChanged()), this,
                        SLOT(recordScreen())));

        CHECKED(h.click(QStringLiteral("tabHistory")));
        QTRY_VERIFY(h.shows("historyView"));
        QVERIFY(!h.shows("composeView"));
        QCOMPARE(m_screensMade.join(","), QStringLiteral("historyView"));

        CHECKED(h.click(QStringLiteral("tabSettings")));
        QTRY_VERIFY(h.shows("inlineSettingsView"));
        // Each stored change of a key or an exclusion counts once; other settings do not.
        AppDatabase& db = *h.app()->store();
        putSetting(db, QStringLiteral("provider-excluded-groq"), QStringLiteral("true"));
        putSetting(db, QStringLiteral("stream-answers"), QStringLiteral("false"));
        putSetting(db, QStringLiteral("groq-api-key"), QStringLiteral("g"));
        QCOMPARE(model->property("configVersion").toInt(), 2);

        CHECKED(h.click(QStringLiteral("tabCompose")));
        QTRY_VERIFY(h.shows("composeView"));
        QCOMPARE(h.find(QStringLiteral("composeView"))->property("configVersion").toInt(), 2);
        CHECKED(h.click(QStringLiteral("tabHistory")));
        QTRY_VERIFY(h.shows("historyView"));
        QCOMPARE(m_screensMade.filter(QRegularExpression(QStringLiteral(".+"))).join(","),
                 QStringLiteral("historyView,inlineSettingsView,historyView"));
    }

    void ctrlDigitsSwitchTabsAndSidebarEntriesAreNamed() {
        AppHarness& h = *m_harness;
        CHECKED(h.load());
        QTRY_VERIFY(h.shows("mainView"));
        h.window()->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(h.window()));
        QObject* model = h.find(QStringLiteral("mainView"))->property("model").value<QObject*>();
        const QList<std::pair<int, QString>> keys{
            {Qt::Key_2, "History"}, {Qt::Key_3, "Settings"}, {Qt::Key_1, "Compose"}};
        for (const auto& [key, tab] : keys) {
            QTest::keyClick(h.window(), Qt::Key(key), Qt::ControlModifier);
            QTRY_COMPARE(model->property("selectedTab").toString(), tab);
            QAccessibleInterface* entry = QAccessible::queryAccessibleInterface(h.item("tab" + tab));
            QVERIFY(entry);
            QCOMPARE(entry->text(QAccessible::Name), tab);
        }
    }

    void settingsWindowShowsThreeTabsAndCloses() {
        AppHarness& h = *m_harness;
        CHECKED(h.load());
        QTRY_VERIFY(h.shows("mainView"));
        h.trigger(QStringLiteral("settingsAction"));
        auto* window = qobject_cast<QQuickWindow*>(h.find(QStringLiteral("settingsWindow")));
        QVERIFY(window);
        QTRY_VERIFY(window->isVisible());
        QCOMPARE(window->size(), QSize(650, 550));
        QTRY_VERIFY(h.shows("settingsView"));
        QStringList titles;
        for (int i = 0; i < 3; ++i)
            titles.append(h.find(QStringLiteral("settingsTab%1").arg(i))->property("text").toString());
        QCOMPARE(titles, QStringList({"API Keys", "Models", "MLX Local"}));
        QCOMPARE(h.find(QStringLiteral("settingsTitle"))->property("text").toString(),
                 QStringLiteral("API Keys"));
        CHECKED(h.click(QStringLiteral("settingsTab2")));
        QTRY_COMPARE(h.find(QStringLiteral("settingsTitle"))->property("text").toString(),
                     QStringLiteral("MLX Local"));
        CHECKED(h.click(QStringLiteral("settingsCloseButton")));
        QTRY_VERIFY(!window->isVisible());
        QTRY_VERIFY(!h.find(QStringLiteral("settingsView")));
    }

    void foldersOpenInTheFileManager() {
        AppHarness& h = *m_harness;
        QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "receiveUrl");
        CHECKED(h.load());
        QTRY_VERIFY(h.shows("mainView"));
        QVERIFY(QDir(h.backupsPath()).removeRecursively());

        h.trigger(QStringLiteral("openDataFolderAction"));
        h.trigger(QStringLiteral("openBackupsFolderAction"));
        QCOMPARE(m_openedUrls, QList<QUrl>({QUrl::fromLocalFile(h.dataDir().appDir()),
                                            QUrl::fromLocalFile(h.backupsPath())}));
        QVERIFY(QFileInfo(h.backupsPath()).isDir());
    }

    void closingTheMainWindowQuits() {
        AppHarness& h = *m_harness;
        CHECKED(h.load());
        QTRY_VERIFY(h.shows("mainView"));
        h.trigger(QStringLiteral("settingsAction"));
        QSignalSpy quit(&h.engine(), &QQmlEngine::quit);
        h.window()->close();
        QTRY_COMPARE(quit.count(), 1);
    }

private:
    std::unique_ptr<AppHarness> m_harness;
    QList<QUrl> m_openedUrls;
    QStringList m_screensMade;
};

int main(int argc, char** argv) {
    PrivateRuntimeDir runtime;
    QApplication app(argc, argv);
    QQuickStyle::setStyle(QStringLiteral("Fusion"));
    TestApp test;
    return QTest::qExec(&test, argc, argv);
}

#include "AppTest.moc"
