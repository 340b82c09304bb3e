// Snapshot naming, pruning, listing, restore and the reset steps.
#include "FileSizeLimit.h"
#include "TempDataDir.h"
#include "store/AppDatabase.h"
#include "store/AppSetting.h"

#include <QFileSystemWatcher>
#include <QtTest>
#include <sys/time.h>

namespace {

void setModified(const QString& path, const QDateTime& modified) {
    const qint64 ms = modified.toMSecsSinceEpoch();
    const timeval times[2] = {{ms / 1000, (ms % 1000) * 1000}, {ms / 1000, (ms % 1000) * 1000}};
    QCOMPARE(utimes(path.toLocal8Bit().constData(), times), 0);
}

void writeFile(const QString& path, const QByteArray& content, const QDateTime& modified = {}) {
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
    }
    if (modified.isValid())
        setModified(path, modified);
}

QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QStringList names(const QList<QFileInfo>& infos) {
    QStringList n;
    for (const auto& i : infos)
        n << i.fileName();
    return n;
}

QString backup(const QString& name) {
    return QDir(AppDatabase::backupsDirectory()).filePath(name);
}

// Occupies the snapshot names of this second and the next, so a snapshot taken now must collide even
// when the call slips past a second boundary.
void occupySnapshotNames(const QString& reason, const QDateTime& now) {
    for (int s = 0; s < 2; ++s) {
        QString stamp = now.addSecs(s).toString(Qt::ISODate);
        stamp.replace(':', '-');
        writeFile(backup("vorel.db." + reason + "-" + stamp), "taken");
    }
}

} // namespace

class TestSnapshots : public QObject {
    Q_OBJECT
private slots:
    void nameAndContent();
    void noLiveFileNoSnapshot();
    void sameSecondCollides();
    void pruneKeepsThirtyLaunchSnapshots();
    void listIsNewestFirstStableAndFiltered();
    void restoreReplacesLiveFile();
    void restoreStopsWhenSafetySnapshotFails();
    void failedCopyKeepsLiveFile();
    void fullDiskLeavesNoPartialCopy();
    void resetStepsLeaveBeforeResetCopy();
    void copiesOfAnOpenStoreHoldItsLog();
    void readingTheBackupsLeavesTheFolderAlone();
};

void TestSnapshots::nameAndContent() {
    TempDataDir data;
    const QString live = AppDatabase::databasePath();
    writeFile(live, "live bytes");
    writeFile(live + "-journal", "journal bytes");
    const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-1);
    const auto path = AppDatabase::snapshot("launch", live);
    QVERIFY(path.has_value());
    const QString name = QFileInfo(*path).fileName();
    const auto match =
        QRegularExpression(R"(^vorel\.db\.launch-(\d{4}-\d{2}-\d{2}T\d{2}-\d{2}-\d{2})Z$)").match(name);
    QVERIFY2(match.hasMatch(), qPrintable(name));
    const QDateTime stamp = QDateTime::fromString(match.captured(1), "yyyy-MM-ddTHH-mm-ss");
    QVERIFY(QDateTime(stamp.date(), stamp.time(), Qt::UTC) >= before.addMSecs(-before.time().msec()));
    QCOMPARE(QFileInfo(*path).dir().absolutePath(), QDir(data.appDir()).filePath("backups"));
    QCOMPARE(readFile(*path), QByteArray("live bytes"));
    QCOMPARE(AppDatabase::listSnapshots().size(), 1); // the journal is not copied
}

void TestSnapshots::noLiveFileNoSnapshot() {
    TempDataDir data;
    QVERIFY(!AppDatabase::snapshot("launch", AppDatabase::databasePath()).has_value());
    QVERIFY(AppDatabase::listSnapshots().isEmpty());
}

void TestSnapshots::sameSecondCollides() {
    TempDataDir data;
    const QString live = AppDatabase::databasePath();
    writeFile(live, "x");
    const QDateTime now = QDateTime::currentDateTimeUtc();
    occupySnapshotNames("before-reset", now);
    QVERIFY_THROWS_EXCEPTION(DatabaseError, AppDatabase::snapshot("before-reset", live));
    // A failed launch snapshot does not keep the store from opening.
    writeFile(live, QByteArray());
    occupySnapshotNames("launch", now);
    AppDatabase store(live);
    QVERIFY(store.dbQueue()
                .read([](DatabaseTransaction& db) { return AppSetting::allExcludedProviders(db); })
                .isEmpty());
}

void TestSnapshots::pruneKeepsThirtyLaunchSnapshots() {
    TempDataDir data;
    const QDateTime base = QDateTime::currentDateTimeUtc().addDays(-10);
    for (int i = 0; i < 31; ++i)
        writeFile(backup(QString("vorel.db.launch-old-%1").arg(i, 2, 10, QChar('0'))), "l",
                  base.addSecs(i * 60));
    for (int i = 0; i < 40; ++i)
        writeFile(backup(QString("vorel.db.before-reset-%1").arg(i)), "r", base.addSecs(-3600 - i));
    writeFile(backup("other-file"), "o", base.addSecs(-7200));
    AppDatabase::pruneSnapshots();
    const QStringList left = names(AppDatabase::listSnapshots());
    QVERIFY(!left.contains("vorel.db.launch-old-00")); // the oldest launch snapshot went
    QVERIFY(left.contains("vorel.db.launch-old-01"));
    QCOMPARE(left.filter("launch").size(), 30);
    QCOMPARE(left.filter("before-reset").size(), 40);
    QVERIFY(QFile::exists(backup("other-file")));

    // Taking a new launch snapshot prunes again: still 30, the new one among them.
    const QString live = AppDatabase::databasePath();
    writeFile(live, "live");
    const auto made = AppDatabase::snapshot("launch", live);
    const QStringList after = names(AppDatabase::listSnapshots());
    QCOMPARE(after.filter("launch").size(), 30);
    QCOMPARE(after.first(), QFileInfo(*made).fileName());
    QVERIFY(!after.contains("vorel.db.launch-old-01"));
}

void TestSnapshots::listIsNewestFirstStableAndFiltered() {
    TempDataDir data;
    const QDateTime t = QDateTime::currentDateTimeUtc().addDays(-1);
    writeFile(backup("vorel.db.launch-a"), "", t);
    writeFile(backup("vorel.db.before-restore-b"), "", t.addSecs(30));
    writeFile(backup("vorel.db.before-reset-c"), "", t.addSecs(10));
    writeFile(backup(".vorel.db.hidden"), "", t.addSecs(99));
    writeFile(backup("notes.txt"), "", t.addSecs(99));
    writeFile(backup("vorel.dbx"), "", t.addSecs(99));
    QVERIFY(QDir().mkpath(backup("vorel.db.folder")));
    setModified(backup("vorel.db.folder"), t.addSecs(20));
    QCOMPARE(names(AppDatabase::listSnapshots()),
             QStringList({"vorel.db.before-restore-b", "vorel.db.folder", "vorel.db.before-reset-c",
                          "vorel.db.launch-a"}));

    // Equal times keep the folder's own listing order.
    TempDataDir other;
    QStringList created;
    for (const char* n : {"vorel.db.launch-x", "vorel.db.launch-y", "vorel.db.launch-z"}) {
        writeFile(backup(n), "", t);
        created << n;
    }
    QStringList listing;
    for (const QFileInfo& i :
         QDir(AppDatabase::backupsDirectory()).entryInfoList(QDir::Files, QDir::Unsorted))
        listing << i.fileName();
    QCOMPARE(names(AppDatabase::listSnapshots()), listing);
}

void TestSnapshots::restoreReplacesLiveFile() {
    TempDataDir data;
    const QString live = AppDatabase::databasePath();
    writeFile(backup("vorel.db.launch-2025-01-01T00-00-00Z"), "snapshot bytes");
    writeFile(live, "current bytes");
    writeFile(live + "-journal", "stale journal");
    const QString chosen = AppDatabase::listSnapshots().first().filePath();
    AppDatabase::restoreSnapshot(chosen, live);
    QCOMPARE(readFile(live), QByteArray("snapshot bytes"));
    QVERIFY(!QFile::exists(live + "-journal"));
    QVERIFY(QFile::exists(chosen));
    const QStringList list = names(AppDatabase::listSnapshots());
    QCOMPARE(list.size(), 2);
    const QString safety = list.filter("vorel.db.before-restore-").value(0);
    QVERIFY(!safety.isEmpty());
    QCOMPARE(readFile(backup(safety)), QByteArray("current bytes"));

    // Restoring with no live file skips the safety snapshot.
    QFile::remove(live);
    AppDatabase::restoreSnapshot(chosen, live);
    QCOMPARE(readFile(live), QByteArray("snapshot bytes"));
    QCOMPARE(AppDatabase::listSnapshots().size(), 2);
}

void TestSnapshots::restoreStopsWhenSafetySnapshotFails() {
    TempDataDir data;
    const QString live = AppDatabase::databasePath();
    writeFile(backup("vorel.db.launch-2025-01-01T00-00-00Z"), "snapshot bytes");
    writeFile(live, "current bytes");
    const QDateTime now = QDateTime::currentDateTimeUtc();
    occupySnapshotNames("before-restore", now);
    QVERIFY_THROWS_EXCEPTION(
        DatabaseError, AppDatabase::restoreSnapshot(backup("vorel.db.launch-2025-01-01T00-00-00Z"), live));
    QCOMPARE(readFile(live), QByteArray("current bytes"));
}

void TestSnapshots::failedCopyKeepsLiveFile() {
    TempDataDir data;
    const QString live = AppDatabase::databasePath();
    writeFile(live, "current bytes");
    // The newest "snapshot" is a folder: it is listed, but cannot be copied.
    QVERIFY(QDir().mkpath(backup("vorel.db.launch-2099-01-01T00-00-00Z")));
    const QString newest = AppDatabase::listSnapshots().first().filePath();
    QVERIFY_THROWS_EXCEPTION(DatabaseError, AppDatabase::restoreSnapshot(newest, live));
    QCOMPARE(readFile(live), QByteArray("current bytes"));
    QCOMPARE(QDir(data.appDir()).entryList(QDir::Files), QStringList({"vorel.db"}));
}

void TestSnapshots::fullDiskLeavesNoPartialCopy() {
    TempDataDir data;
    const QString live = AppDatabase::databasePath();
    const QByteArray small(1024, 'l');
    const QByteArray large(256 * 1024, 's');
    writeFile(live, small);
    QVERIFY(QDir().mkpath(AppDatabase::backupsDirectory()));
    const QString newest = backup("vorel.db.launch-2099-01-01T00-00-00Z");
    writeFile(newest, large, QDateTime::currentDateTimeUtc().addYears(1));
    const QStringList before = names(AppDatabase::listSnapshots());

    FileSizeLimit full(64 * 1024);
    QVERIFY(full.active());
    // A snapshot that does not fit fails and leaves nothing half written.
    writeFile(live + ".big", large);
    QVERIFY(QFileInfo(live + ".big").size() < large.size());
    QVERIFY(QFile::remove(live + ".big"));
    QVERIFY_THROWS_EXCEPTION(DatabaseError, AppDatabase::snapshot("manual", newest));
    QCOMPARE(names(AppDatabase::listSnapshots()), before);

    // Restoring it: the small safety copy fits, the large staged copy does not. The live file stays as
    // it was and no staged file is left.
    QVERIFY_THROWS_EXCEPTION(DatabaseError, AppDatabase::restoreSnapshot(newest, live));
    QCOMPARE(readFile(live), small);
    QCOMPARE(QDir(data.appDir()).entryList(QDir::Files), QStringList({"vorel.db"}));
    QCOMPARE(readFile(newest), large);
}

void TestSnapshots::resetStepsLeaveBeforeResetCopy() {
    TempDataDir data;
    const QString live = AppDatabase::databasePath();
    {
        AppDatabase store(live);
        store.dbQueue().write(
            [](DatabaseTransaction& db) { AppSetting::setValue("sk-secret", "openai-api-key", db); });
    }
    writeFile(live + "-journal", "stale");
    const auto safety = AppDatabase::snapshot("before-reset", live);
    QVERIFY(safety.has_value());
    AppDatabase::removeLiveFile(live);
    QVERIFY(!QFile::exists(live) && !QFile::exists(live + "-journal"));

    // A fresh open starts empty and takes no launch snapshot; the newest snapshot is the safety copy.
    {
        AppDatabase store(live);
        QVERIFY(!store.dbQueue().read(
            [](DatabaseTransaction& db) { return AppSetting::getValue("openai-api-key", db); }));
    }
    QCOMPARE(AppDatabase::listSnapshots().first().filePath(), *safety);
    AppDatabase::restoreSnapshot(*safety, live);
    AppDatabase store(live);
    QCOMPARE(store.dbQueue()
                 .read([](DatabaseTransaction& db) { return AppSetting::getValue("openai-api-key", db); })
                 .value_or(""),
             QStringLiteral("sk-secret"));
}

// The store keeps recent writes in its write-ahead log while it is open (the window, or a command of the
// terminal, may hold it): a copy taken meanwhile still holds them, and a restore under the open store is not
// mixed with its log.
void TestSnapshots::copiesOfAnOpenStoreHoldItsLog() {
    TempDataDir data;
    const QString live = AppDatabase::databasePath();
    const auto key = [](AppDatabase& store) {
        return store.dbQueue()
            .read([](DatabaseTransaction& db) { return AppSetting::getValue("openai-api-key", db); })
            .value_or("");
    };
    std::optional<QString> copy;
    {
        AppDatabase open(live);
        open.dbQueue().write(
            [](DatabaseTransaction& db) { AppSetting::setValue("sk-first", "openai-api-key", db); });
        QVERIFY(QFileInfo(live + "-wal").size() > 0);
        copy = AppDatabase::snapshot("before-reset", live);
        QVERIFY(copy.has_value());
        open.dbQueue().write(
            [](DatabaseTransaction& db) { AppSetting::setValue("sk-second", "openai-api-key", db); });
        // Restored while the store is still open, as the window does before it lets go of the store.
        AppDatabase::restoreSnapshot(*copy, live);
        QVERIFY(!QFile::exists(live + "-wal"));
    }
    AppDatabase restored(live);
    QCOMPARE(key(restored), QStringLiteral("sk-first"));
    QCOMPARE(restored.dbQueue().read([](DatabaseTransaction& db) {
        SQLite::Statement s = db.prepare("PRAGMA integrity_check");
        s.executeStep();
        return QString::fromUtf8(s.getColumn(0).getText());
    }),
             QStringLiteral("ok"));
}
// The window watches the backups folder and reads it again on every change. Reading it must not touch the
// folder (setting its mode again is a change too), or the two wake each other for as long as the window
// is open.
void TestSnapshots::readingTheBackupsLeavesTheFolderAlone() {
    QFileSystemWatcher watcher{QStringList{AppDatabase::backupsDirectory()}};
    QSignalSpy changes(&watcher, &QFileSystemWatcher::directoryChanged);
    for (int i = 0; i < 3; ++i)
        QCOMPARE(AppDatabase::backupsUsage().copies, 0);
    QTest::qWait(300);
    QCOMPARE(changes.count(), 0);

    // A folder found with a wider mode is still narrowed to its owner, which is a change the watcher sees.
    QVERIFY(QFile::setPermissions(AppDatabase::backupsDirectory(),
                                  QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                      QFileDevice::ReadGroup | QFileDevice::ExeGroup));
    QTRY_VERIFY(changes.count() > 0);
    changes.clear();
    AppDatabase::backupsUsage();
    QVERIFY(!(QFileInfo(AppDatabase::backupsDirectory()).permissions() & QFileDevice::ReadGroup));
}

QTEST_GUILESS_MAIN(TestSnapshots)
#include "SnapshotsTest.moc"
