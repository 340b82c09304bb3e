// Launch copies: when one is taken, what it holds, the disk budget, and copies cut short.
#include "FileSizeLimit.h"
#include "RawQuery.h"
#include "TempDataDir.h"
#include "store/AppDatabase.h"
#include "store/AppSetting.h"

#include <QtTest>
#include <csignal>
#include <sqlite3.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Copies are read without opening them for writing, so reading never changes what is checked.
QStringList readOnlyQuery(const QString& path, const QString& sql) {
    return rawQuery(path, sql, SQLITE_OPEN_READONLY);
}

void rawExec(const QString& path, const QString& sql) {
    sqlite3* db = nullptr;
    QCOMPARE(sqlite3_open(path.toUtf8().constData(), &db), SQLITE_OK);
    char* error = nullptr;
    const int rc = sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &error);
    const QString message = QString::fromUtf8(error ? error : "");
    sqlite3_free(error);
    sqlite3_close(db);
    QVERIFY2(rc == SQLITE_OK, qPrintable(message));
}

QStringList launchCopies() {
    QStringList names;
    for (const QFileInfo& info : AppDatabase::listSnapshots())
        if (info.fileName().startsWith("vorel.db.launch-"))
            names << info.filePath();
    return names;
}

QStringList backupsFolderEntries() {
    return QDir(AppDatabase::backupsDirectory())
        .entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

void setSetting(AppDatabase& store, const QString& key, const QString& value) {
    store.dbQueue().write([&](DatabaseTransaction& db) { AppSetting::setValue(value, key, db); });
}

std::optional<QString> settingIn(const QString& path, const QString& key) {
    const QStringList rows =
        readOnlyQuery(path, QStringLiteral("SELECT value FROM settings WHERE key = '%1'").arg(key));
    return rows.isEmpty() ? std::nullopt : std::optional<QString>(rows.first());
}

// A store with about `megabytes` of settings rows, closed again.
void makeStore(const QString& path, int megabytes) {
    AppDatabase store(path);
    store.dbQueue().write([&](DatabaseTransaction& db) {
        const QString filler(1000, QLatin1Char('f'));
        for (int i = 0; i < megabytes * 1000; ++i)
            AppSetting::setValue(filler, QStringLiteral("filler-%1").arg(i), db);
    });
}

// A second apart, so that two launch copies never want the same name.
void nextSecond() {
    const QTime now = QTime::currentTime();
    QTest::qWait(1001 - now.msec());
}

void setModified(const QString& path, const QDateTime& modified) {
    const qint64 ms = modified.toMSecsSinceEpoch();
    const timeval times[2] = {{ms / 1000, (ms % 1000) * 1000}, {ms / 1000, (ms % 1000) * 1000}};
    QCOMPARE(utimes(path.toLocal8Bit().constData(), times), 0);
}

} // namespace

class TestLaunchCopy : public QObject {
    Q_OBJECT
private slots:
    void copiedOnlyWhenChanged_data();
    void copiedOnlyWhenChanged();
    void copyIsTheFileAsOpened();
    void migrationIsCopiedFirst();
    void shortLivedOpeningsCopyOnlyBeforeMigration();
    void budgetPrunesOldestFirst_data();
    void budgetPrunesOldestFirst();
    void killedCopyIsNeverCounted();
    void fullDiskDropsTheCopy();
};

void TestLaunchCopy::copiedOnlyWhenChanged_data() {
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("copied");
    QTest::newRow("nothing") << "" << false;
    // A value rewritten in place leaves the file's size and first page alone.
    QTest::newRow("one setting rewritten in place") << "setting" << true;
    QTest::newRow("schema changed by another program") << "schema" << true;
    QTest::newRow("file replaced by an equal copy") << "replace" << true;
    QTest::newRow("newest launch copy deleted") << "delete copy" << true;
}

void TestLaunchCopy::copiedOnlyWhenChanged() {
    QFETCH(QString, change);
    QFETCH(bool, copied);
    TempDataDir data;
    const QString live = AppDatabase::databasePath();
    {
        AppDatabase store(live);
        setSetting(store, "colour", "blue");
    }
    {
        AppDatabase store(live);
        QCOMPARE(store.waitForLaunchCopy().outcome, LaunchCopyResult::Copied);
    }
    QCOMPARE(launchCopies().size(), 1);
    const QFileInfo live0(live);

    nextSecond();
    {
        // Reopening without a change takes no copy either.
        AppDatabase store(live);
        QCOMPARE(store.waitForLaunchCopy().outcome, LaunchCopyResult::Unchanged);
        if (change == "setting")
            setSetting(store, "colour", "red!");
    }
    QCOMPARE(launchCopies().size(), 1);
    if (change == "setting")
        QCOMPARE(QFileInfo(live).size(), live0.size());
    if (change == "schema")
        rawExec(live, "CREATE TABLE notes (text TEXT)");
    if (change == "replace") {
        QVERIFY(QFile::copy(live, live + ".copy"));
        QVERIFY(QFile::remove(live));
        QVERIFY(QFile::rename(live + ".copy", live));
    }
    if (change == "delete copy")
        QVERIFY(QFile::remove(launchCopies().first()));

    nextSecond();
    const QStringList before = launchCopies();
    AppDatabase store(live);
    const LaunchCopyResult result = store.waitForLaunchCopy();
    QCOMPARE(result.outcome, copied ? LaunchCopyResult::Copied : LaunchCopyResult::Unchanged);
    QCOMPARE(launchCopies().size(), before.size() + (copied ? 1 : 0));
    if (copied) {
        QCOMPARE(launchCopies().first(), result.path);
        QCOMPARE(readOnlyQuery(result.path, "PRAGMA integrity_check"), QStringList({"ok"}));
        QCOMPARE(settingIn(result.path, "colour"), settingIn(live, "colour"));
    }
}

void TestLaunchCopy::copyIsTheFileAsOpened() {
    TempDataDir data;
    const QString live = AppDatabase::databasePath();
    makeStore(live, 8);
    AppDatabase store(live);
    // Writes right after the opening go ahead while the copy runs, and stay out of it.
    setSetting(store, "filler-7", "changed after the start");
    setSetting(store, "added", "after the start");
    const LaunchCopyResult result = store.waitForLaunchCopy();
    QCOMPARE(result.outcome, LaunchCopyResult::Copied);
    QCOMPARE(settingIn(result.path, "filler-7"), QString(1000, 'f'));
    QCOMPARE(settingIn(result.path, "added"), std::nullopt);
    QCOMPARE(readOnlyQuery(result.path, "SELECT count(*) FROM settings"), QStringList({"8000"}));
    QCOMPARE(settingIn(live, "added"), QStringLiteral("after the start"));
    const auto mask = QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser;
    QCOMPARE(QFileInfo(result.path).permissions() & ~mask, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // Nothing but the copy and the record of it is left in the folder.
    QCOMPARE(backupsFolderEntries(), QStringList({".launch-copy", QFileInfo(result.path).fileName()}));
}

void TestLaunchCopy::migrationIsCopiedFirst() {
    TempDataDir data;
    const QString live = AppDatabase::databasePath();
    QDir().mkpath(data.appDir());
    // A file of the first schema, as an early version left it.
    rawExec(live, R"(CREATE TABLE "kelp_migrations" ("identifier" TEXT NOT NULL PRIMARY KEY);
                     INSERT INTO kelp_migrations VALUES ('v1');
                     CREATE TABLE "llmConfig" ("id" TEXT PRIMARY KEY NOT NULL, "name" TEXT NOT NULL,
                       "provider" TEXT NOT NULL, "baseUrl" TEXT, "apiKey" TEXT, "modelId" TEXT NOT NULL,
                       "temperature" DOUBLE NOT NULL DEFAULT 0.7, "maxTokens" INTEGER,
                       "isEnabled" BOOLEAN NOT NULL DEFAULT 1, "sortOrder" INTEGER NOT NULL DEFAULT 0,
                       "createdAt" DATETIME NOT NULL DEFAULT CURRENT_TIMESTAMP,
                       "updatedAt" DATETIME NOT NULL DEFAULT CURRENT_TIMESTAMP);
                     CREATE TABLE "settings" ("id" TEXT PRIMARY KEY NOT NULL, "key" TEXT NOT NULL UNIQUE,
                       "value" TEXT NOT NULL);
                     CREATE TABLE "comparisonRun" ("id" TEXT PRIMARY KEY NOT NULL, "systemPrompt" TEXT,
                       "userPrompt" TEXT NOT NULL, "context" TEXT,
                       "createdAt" DATETIME NOT NULL DEFAULT CURRENT_TIMESTAMP);
                     CREATE TABLE "comparisonResult" ("id" TEXT PRIMARY KEY NOT NULL,
                       "runId" TEXT NOT NULL REFERENCES "comparisonRun"("id") ON DELETE CASCADE,
                       "configId" TEXT NOT NULL, "configName" TEXT NOT NULL, "provider" TEXT NOT NULL,
                       "modelId" TEXT NOT NULL, "temperature" DOUBLE NOT NULL, "responseText" TEXT,
                       "errorText" TEXT, "latencyMs" INTEGER, "inputTokens" INTEGER, "outputTokens" INTEGER,
                       "createdAt" DATETIME NOT NULL DEFAULT CURRENT_TIMESTAMP);)");

    AppDatabase store(live); // in the background, were no migration due
    // The copy is there as soon as the store is: taken before the migrations ran, it holds the old schema.
    const QStringList copies = launchCopies();
    QCOMPARE(copies.size(), 1);
    QCOMPARE(readOnlyQuery(copies.first(), "SELECT identifier FROM kelp_migrations"), QStringList({"v1"}));
    QCOMPARE(readOnlyQuery(live, "SELECT identifier FROM kelp_migrations ORDER BY rowid"),
             AppDatabase::migrationIdentifiers());
    QCOMPARE(store.waitForLaunchCopy().outcome, LaunchCopyResult::Copied);
}

void TestLaunchCopy::shortLivedOpeningsCopyOnlyBeforeMigration() {
    TempDataDir data;
    const QString live = AppDatabase::databasePath();
    {
        AppDatabase store(live);
        setSetting(store, "colour", "blue");
    }
    {
        AppDatabase store(live, AppDatabase::LaunchCopy::skip);
        setSetting(store, "colour", "green");
    }
    QVERIFY(launchCopies().isEmpty());
    rawExec(live, "DELETE FROM kelp_migrations WHERE identifier = 'v3_tempBounds'; "
                  "ALTER TABLE llmConfig DROP COLUMN tempMin; ALTER TABLE llmConfig DROP COLUMN tempMax;");
    AppDatabase store(live, AppDatabase::LaunchCopy::skip);
    QCOMPARE(launchCopies().size(), 1);
}

void TestLaunchCopy::budgetPrunesOldestFirst_data() {
    QTest::addColumn<QList<int>>("sizes"); // newest first, in KB
    QTest::addColumn<int>("budget");       // KB
    QTest::addColumn<int>("kept");         // the newest this many
    QTest::newRow("all fit") << QList<int>{100, 100, 100} << 300 << 3;
    QTest::newRow("oldest over budget") << QList<int>{100, 100, 100, 100} << 300 << 3;
    // Once one copy does not fit, older ones go too, also when they are small.
    QTest::newRow("older small ones go with it") << QList<int>{100, 150, 100, 10, 10} << 300 << 2;
    QTest::newRow("newest kept beyond budget") << QList<int>{500, 100} << 300 << 1;
    QTest::newRow("thirty at most") << QList<int>(35, 1) << 1000 << 30;
}

void TestLaunchCopy::budgetPrunesOldestFirst() {
    QFETCH(QList<int>, sizes);
    QFETCH(int, budget);
    QFETCH(int, kept);
    TempDataDir data;
    const QDir backups(AppDatabase::backupsDirectory());
    const QDateTime now = QDateTime::currentDateTimeUtc();
    QStringList names;
    for (int i = 0; i < sizes.size(); ++i) {
        const QString name = QStringLiteral("vorel.db.launch-%1").arg(i, 2, 10, QLatin1Char('0'));
        QFile f(backups.filePath(name));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(sizes[i] * 1000, 'c'));
        f.close();
        setModified(f.fileName(), now.addSecs(-60 * i));
        names << name;
    }
    // Safety copies are neither counted nor pruned.
    QFile safety(backups.filePath("vorel.db.before-reset-x"));
    QVERIFY(safety.open(QIODevice::WriteOnly));
    safety.write(QByteArray(budget * 2000, 's'));
    safety.close();
    setModified(safety.fileName(), now.addSecs(-30));

    AppDatabase::pruneLaunchCopies(qint64(budget) * 1000);
    QStringList left;
    for (const QString& path : launchCopies())
        left << QFileInfo(path).fileName();
    QCOMPARE(left, names.mid(0, kept));
    QVERIFY(safety.exists());
}

void TestLaunchCopy::killedCopyIsNeverCounted() {
    TempDataDir data;
    const QString live = AppDatabase::databasePath();
    makeStore(live, 8);
    const QString target = AppDatabase::snapshotPath("launch");
    const QString partial = LaunchCopyJob::partialPath(target);

    const pid_t child = fork();
    QVERIFY(child >= 0);
    if (child == 0) {
        // Killed half-way, as the system does: no clean-up runs.
        try {
            LaunchCopyJob::copyDatabase(live, target, nullptr, [](int remaining, int total) {
                if (remaining < total && remaining > 0)
                    raise(SIGKILL);
                return true;
            });
        } catch (...) {
        }
        _exit(0);
    }
    int status = 0;
    QCOMPARE(waitpid(child, &status, 0), child);
    QVERIFY(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    QVERIFY(QFileInfo(partial).size() > 0);
    QVERIFY(!QFileInfo::exists(target));
    QVERIFY(AppDatabase::listSnapshots().isEmpty());
    QCOMPARE(AppDatabase::backupsUsage().copies, 0);

    // The next start is normal: a whole copy, and the remains of the cut one are gone.
    nextSecond();
    AppDatabase store(live);
    const LaunchCopyResult result = store.waitForLaunchCopy();
    QCOMPARE(result.outcome, LaunchCopyResult::Copied);
    QCOMPARE(readOnlyQuery(result.path, "SELECT count(*) FROM settings"), QStringList({"8000"}));
    QVERIFY(!QFileInfo::exists(partial));
    QCOMPARE(launchCopies(), QStringList({result.path}));
}

void TestLaunchCopy::fullDiskDropsTheCopy() {
    TempDataDir data;
    const QString live = AppDatabase::databasePath();
    makeStore(live, 4);
    QFile file(live);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    file.close();

    LaunchCopyResult result;
    {
        FileSizeLimit full(1024 * 1024);
        QVERIFY(full.active());
        AppDatabase store(live);
        result = store.waitForLaunchCopy();
        // The store itself goes on working.
        QCOMPARE(store.dbQueue().read(
                     [](DatabaseTransaction& db) { return AppSetting::getValue("filler-1", db); }),
                 QString(1000, 'f'));
    }
    QVERIFY2(result.outcome == LaunchCopyResult::NoSpace, qPrintable(result.error));
    QVERIFY(launchCopies().isEmpty());
    QCOMPARE(backupsFolderEntries(), QStringList());
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), bytes);
}

QTEST_GUILESS_MAIN(TestLaunchCopy)
#include "LaunchCopyTest.moc"
