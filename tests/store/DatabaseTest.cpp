// The database file: schema, migrations, connection rules and the store operations.
#include "FileSizeLimit.h"
#include "RawQuery.h"
#include "TempDataDir.h"
#include "store/AppDatabase.h"
#include "store/AppSetting.h"
#include "store/ComparisonResult.h"
#include "store/ComparisonRun.h"
#include "store/ConfigNotifier.h"
#include "store/DateCoding.h"
#include "store/LLMConfig.h"

#include <QtTest>
#include <sqlite3.h>

namespace {

// Builds an enabled config of the given name and sort order with a fresh id. modelId is the name
// lower-cased, and both timestamps come from one call to currentDatabaseDate, so createdAt equals
// updatedAt. thinkingEnabled is left at its default.
LLMConfig makeConfig(const QString& name, int sortOrder, bool enabled = true) {
    LLMConfig c;
    c.id = newRecordId();
    c.name = name;
    c.provider = "openai";
    c.modelId = name.toLower();
    c.sortOrder = sortOrder;
    c.isEnabled = enabled;
    c.createdAt = c.updatedAt = currentDatabaseDate();
    return c;
}

// Fills only the fields that comparisonRun requires, so systemPrompt and context stay empty and
// read back as absent.
ComparisonRun makeRun(const QDateTime& at) {
    ComparisonRun r;
    r.id = newRecordId();
    r.userPrompt = "Hello";
    r.createdAt = at;
    return r;
}

// Each result gets its own new configId, which names no stored config. It carries neither
// responseText nor errorText, and callers set whichever outcome they test.
ComparisonResult makeResult(const QString& runId, const QDateTime& at) {
    ComparisonResult r;
    r.id = newRecordId();
    r.runId = runId;
    r.configId = newRecordId();
    r.configName = "GPT";
    r.provider = "openai";
    r.modelId = "gpt";
    r.temperature = 0.7;
    r.createdAt = at;
    return r;
}

} // namespace

// QtTest runs each private slot below as a separate test case. Each one builds its own TempDataDir
// before asking AppDatabase for its paths, so no test starts from another's file.
class TestDatabase : public QObject {
    Q_OBJECT
private slots:
    void newFileHasExactSchema();
    void reopeningChangesNothing();
    void migratesVersionOneFile();
    void migratesPreviousVersionFileKeepingEveryRow();
    void notADatabaseFailsReadably();
    void foldersAndFileAreOwnerOnly();
    void configRoundTripAndQueries();
    void shortDateFormsReadBack();
    void settings();
    void exclusions();
    void failedWriteRollsBackWholeOperation();
    void fullDiskFailsWriteAndKeepsData();
    void readsCannotModify();
    void runsAndResults();
    void runCostTotals();
    // Feeds rows to the slot of the same name without the suffix. Each row gives a kind of write
    // and how many change signals that write must cause.
    void configurationChangesAreAnnouncedOnceCommitted_data();
    void configurationChangesAreAnnouncedOnceCommitted();
};

void TestDatabase::newFileHasExactSchema() {
    TempDataDir data;
    const QString path = AppDatabase::databasePath();
    { AppDatabase db(path); }
    // The store is opened and destroyed inside its own block, so the raw queries that follow read
    // a closed file. A first open finds no earlier file, so there is nothing to snapshot.
    QVERIFY(AppDatabase::listSnapshots().isEmpty()); // nothing to snapshot on first open

    // rowid order is the order in which migrations were recorded, so this pins both the exact set
    // and its sequence. The list has no v5 entry. A migration added later must be appended here
    // and in migratesVersionOneFile.
    QCOMPARE(rawQuery(path, "SELECT identifier FROM kelp_migrations ORDER BY rowid"),
             QStringList(
                 {"v1", "v2_isSummary", "v3_tempBounds", "v4_finishReason", "v6_streamTiming", "v7_prices"}));
    // cid|name|type|notnull|default|pk
    QCOMPARE(rawQuery(path, "PRAGMA table_info(llmConfig)"),
             QStringList({"0|id|TEXT|1|NULL|1", "1|name|TEXT|1|NULL|0", "2|provider|TEXT|1|NULL|0",
                          "3|baseUrl|TEXT|0|NULL|0", "4|apiKey|TEXT|0|NULL|0", "5|modelId|TEXT|1|NULL|0",
                          "6|temperature|DOUBLE|1|0.7|0", "7|maxTokens|INTEGER|0|NULL|0",
                          "8|isEnabled|BOOLEAN|1|1|0", "9|sortOrder|INTEGER|1|0|0",
                          "10|createdAt|DATETIME|1|CURRENT_TIMESTAMP|0",
                          "11|updatedAt|DATETIME|1|CURRENT_TIMESTAMP|0", "12|tempMin|DOUBLE|0|NULL|0",
                          "13|tempMax|DOUBLE|0|NULL|0", "14|inputPriceMicros|INTEGER|0|NULL|0",
                          "15|outputPriceMicros|INTEGER|0|NULL|0"}));
    QCOMPARE(rawQuery(path, "PRAGMA table_info(settings)"),
             QStringList({"0|id|TEXT|1|NULL|1", "1|key|TEXT|1|NULL|0", "2|value|TEXT|1|NULL|0"}));
    QCOMPARE(rawQuery(path, "PRAGMA table_info(comparisonRun)"),
             QStringList({"0|id|TEXT|1|NULL|1", "1|systemPrompt|TEXT|0|NULL|0", "2|userPrompt|TEXT|1|NULL|0",
                          "3|context|TEXT|0|NULL|0", "4|createdAt|DATETIME|1|CURRENT_TIMESTAMP|0"}));
    QCOMPARE(rawQuery(path, "PRAGMA table_info(comparisonResult)"),
             QStringList({"0|id|TEXT|1|NULL|1",
                          "1|runId|TEXT|1|NULL|0",
                          "2|configId|TEXT|1|NULL|0",
                          "3|configName|TEXT|1|NULL|0",
                          "4|provider|TEXT|1|NULL|0",
                          "5|modelId|TEXT|1|NULL|0",
                          "6|temperature|DOUBLE|1|NULL|0",
                          "7|responseText|TEXT|0|NULL|0",
                          "8|errorText|TEXT|0|NULL|0",
                          "9|latencyMs|INTEGER|0|NULL|0",
                          "10|inputTokens|INTEGER|0|NULL|0",
                          "11|outputTokens|INTEGER|0|NULL|0",
                          "12|createdAt|DATETIME|1|CURRENT_TIMESTAMP|0",
                          "13|isSummary|BOOLEAN|1|0|0",
                          "14|finishReason|TEXT|0|NULL|0",
                          "15|timeToFirstTokenMs|INTEGER|0|NULL|0",
                          "16|timeToFirstThinkingMs|INTEGER|0|NULL|0",
                          "17|tokensPerSecond|DOUBLE|0|NULL|0",
                          "18|tokensEstimated|BOOLEAN|0|NULL|0",
                          "19|costMicros|INTEGER|0|NULL|0"}));
    // id|seq|table|from|to|on_update|on_delete|match
    QCOMPARE(rawQuery(path, "PRAGMA foreign_key_list(comparisonResult)"),
             QStringList({"0|0|comparisonRun|runId|id|NO ACTION|CASCADE|NONE"}));
    // origin 'c' keeps only indexes made by CREATE INDEX and leaves out those SQLite builds for
    // primary keys and UNIQUE. The only such index, on runId, is not unique.
    QCOMPARE(
        rawQuery(path,
                 "SELECT name, \"unique\" FROM pragma_index_list('comparisonResult') WHERE origin = 'c'"),
        QStringList({"comparisonResult_runId|0"}));
    QCOMPARE(rawQuery(path, "SELECT name FROM pragma_index_info('comparisonResult_runId')"),
             QStringList({"runId"}));
    // origin 'u' selects the index SQLite builds for the UNIQUE constraint on settings.key. That
    // constraint is what rejects the duplicate key in failedWriteRollsBackWholeOperation.
    QCOMPARE(rawQuery(path, "SELECT \"unique\" FROM pragma_index_list('settings') WHERE origin = 'u'"),
             QStringList({"1"}));
    // The journal mode is stored in the file itself, so a fresh raw connection still reports wal
    // after the store has closed.
    QCOMPARE(rawQuery(path, "PRAGMA journal_mode"), QStringList({"wal"}));
}

void TestDatabase::reopeningChangesNothing() {
    TempDataDir data;
    const QString path = AppDatabase::databasePath();
    { AppDatabase db(path); }
    // The schema is captured as the CREATE statements ordered by name. Any table or index that is
    // added, dropped or altered shows up as a difference.
    const QStringList schema = rawQuery(path, "SELECT sql FROM sqlite_master ORDER BY name");
    { AppDatabase db(path); }
    QCOMPARE(rawQuery(path, "SELECT sql FROM sqlite_master ORDER BY name"), schema);
    // No migration may be recorded twice: the row count of kelp_migrations must equal the number
    // of identifiers the store knows.
    QCOMPARE(rawQuery(path, "SELECT count(*) FROM kelp_migrations"),
             QStringList({QString::number(AppDatabase::migrationIdentifiers().size())}));
}

void TestDatabase::migratesVersionOneFile() {
    TempDataDir data;
    const QString path = AppDatabase::databasePath();
    // A file of the first version, with rows, as an earlier release left it.
    {
        sqlite3* db = nullptr;
        // The file is built through the SQLite C API rather than AppDatabase, so no migration runs
        // and no snapshot is taken while it is being built.
        sqlite3_open(path.toUtf8().constData(), &db);
        const char* sql = R"(
CREATE TABLE "kelp_migrations" ("identifier" TEXT NOT NULL PRIMARY KEY);
CREATE TABLE "llmConfig" ("id" TEXT PRIMARY KEY NOT NULL, "name" TEXT NOT NULL, "provider" TEXT NOT NULL,
  "baseUrl" TEXT, "apiKey" TEXT, "modelId" TEXT NOT NULL, "temperature" DOUBLE NOT NULL DEFAULT 0.7,
  "maxTokens" INTEGER, "isEnabled" BOOLEAN NOT NULL DEFAULT 1, "sortOrder" INTEGER NOT NULL DEFAULT 0,
  "createdAt" DATETIME NOT NULL DEFAULT CURRENT_TIMESTAMP, "updatedAt" DATETIME NOT NULL DEFAULT CURRENT_TIMESTAMP);
CREATE TABLE "settings" ("id" TEXT PRIMARY KEY NOT NULL, "key" TEXT NOT NULL UNIQUE, "value" TEXT NOT NULL);
CREATE TABLE "comparisonRun" ("id" TEXT PRIMARY KEY NOT NULL, "systemPrompt" TEXT, "userPrompt" TEXT NOT NULL,
  "context" TEXT, "createdAt" DATETIME NOT NULL DEFAULT CURRENT_TIMESTAMP);
CREATE TABLE "comparisonResult" ("id" TEXT PRIMARY KEY NOT NULL,
  "runId" TEXT NOT NULL REFERENCES "comparisonRun"("id") ON DELETE CASCADE, "configId" TEXT NOT NULL,
  "configName" TEXT NOT NULL, "provider" TEXT NOT NULL, "modelId" TEXT NOT NULL, "temperature" DOUBLE NOT NULL,
  "responseText" TEXT, "errorText" TEXT, "latencyMs" INTEGER, "inputTokens" INTEGER, "outputTokens" INTEGER,
  "createdAt" DATETIME NOT NULL DEFAULT CURRENT_TIMESTAMP);
CREATE INDEX "comparisonResult_runId" ON "comparisonResult"("runId");
INSERT INTO kelp_migrations VALUES ('v1');
INSERT INTO llmConfig (id, name, provider, modelId) VALUES ('C1', 'Old', 'groq', 'llama');
INSERT INTO comparisonRun (id, userPrompt) VALUES ('R1', 'Hi');
INSERT INTO comparisonResult (id, runId, configId, configName, provider, modelId, temperature, responseText)
  VALUES ('X1', 'R1', 'C1', 'Old', 'groq', 'llama', 0.7, 'Answer');
INSERT INTO settings VALUES ('S1', 'groq-api-key', 'secret');
)";
        // sqlite3_exec runs each statement of the script in turn and stops at the first error.
        // SQLITE_OK therefore means every table and row exists.
        QCOMPARE(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
    }

    // This open finds a file recorded at v1 and must apply each later migration, in order, to the
    // rows already there.
    AppDatabase store(path);
    QCOMPARE(rawQuery(path, "SELECT identifier FROM kelp_migrations ORDER BY rowid"),
             QStringList(
                 {"v1", "v2_isSummary", "v3_tempBounds", "v4_finishReason", "v6_streamTiming", "v7_prices"}));
    const auto configs =
        store.dbQueue().read([](DatabaseTransaction& db) { return LLMConfig::fetchAll(db); });
    QCOMPARE(configs.size(), 1);
    QCOMPARE(configs[0].name, QStringLiteral("Old"));
    // tempMin and tempMax were added as nullable columns with no default, so the old row reads
    // both back as absent.
    QVERIFY(!configs[0].tempMin && !configs[0].tempMax);
    // The v1 row got its createdAt from CURRENT_TIMESTAMP, which SQLite writes in UTC without
    // milliseconds. Comparing only the date with today's UTC date checks that the reader accepts
    // that form.
    QCOMPARE(configs[0].createdAt.date(), QDateTime::currentDateTimeUtc().date()); // CURRENT_TIMESTAMP form
    const auto results =
        store.dbQueue().read([](DatabaseTransaction& db) { return ComparisonResult::forRun(db, "R1"); });
    QCOMPARE(results.size(), 1);
    QCOMPARE(results[0].responseText.value_or(""), QStringLiteral("Answer"));
    // isSummary was added as NOT NULL DEFAULT 0, so the existing result reads as not a summary.
    QVERIFY(!results[0].isSummary);
    QVERIFY(!results[0].finishReason); // older rows do not say why their model stopped
    // nor how fast it answered
    QVERIFY(!results[0].timeToFirstTokenMs && !results[0].timeToFirstThinkingMs);
    QVERIFY(!results[0].tokensPerSecond && !results[0].tokensEstimated);
    QCOMPARE(store.dbQueue()
                 .read([](DatabaseTransaction& db) { return AppSetting::getValue("groq-api-key", db); })
                 .value_or(""),
             QStringLiteral("secret"));
    // The launch snapshot holds the file as it was before the upgrade.
    const auto snapshots = AppDatabase::listSnapshots();
    // Exactly one snapshot exists because a file was already present at launch. It still lists
    // only v1, so it was taken before any migration ran.
    QCOMPARE(snapshots.size(), 1);
    QCOMPARE(rawQuery(snapshots[0].filePath(), "SELECT identifier FROM kelp_migrations"),
             QStringList({"v1"}));
}

// A file as the release before prices left it: every table with rows in every column. Opening it adds the
// price and cost columns, empty, and leaves each old value as it was.
void TestDatabase::migratesPreviousVersionFileKeepingEveryRow() {
    TempDataDir data;
    const QString path = AppDatabase::databasePath();
    {
        sqlite3* db = nullptr;
        sqlite3_open(path.toUtf8().constData(), &db);
        const char* sql = R"(
CREATE TABLE "kelp_migrations" ("identifier" TEXT NOT NULL PRIMARY KEY);
CREATE TABLE "llmConfig" ("id" TEXT PRIMARY KEY NOT NULL, "name" TEXT NOT NULL, "provider" TEXT NOT NULL,
  "baseUrl" TEXT, "apiKey" TEXT, "modelId" TEXT NOT NULL, "temperature" DOUBLE NOT NULL DEFAULT 0.7,
  "maxTokens" INTEGER, "isEnabled" BOOLEAN NOT NULL DEFAULT 1, "sortOrder" INTEGER NOT NULL DEFAULT 0,
  "createdAt" DATETIME NOT NULL DEFAULT CURRENT_TIMESTAMP, "updatedAt" DATETIME NOT NULL DEFAULT CURRENT_TIMESTAMP);
CREATE TABLE "settings" ("id" TEXT PRIMARY KEY NOT NULL, "key" TEXT NOT NULL UNIQUE, "value" TEXT NOT NULL);
CREATE TABLE "comparisonRun" ("id" TEXT PRIMARY KEY NOT NULL, "systemPrompt" TEXT, "userPrompt" TEXT NOT NULL,
  "context" TEXT, "createdAt" DATETIME NOT NULL DEFAULT CURRENT_TIMESTAMP);
CREATE TABLE "comparisonResult" ("id" TEXT PRIMARY KEY NOT NULL,
  "runId" TEXT NOT NULL REFERENCES "comparisonRun"("id") ON DELETE CASCADE, "configId" TEXT NOT NULL,
  "configName" TEXT NOT NULL, "provider" TEXT NOT NULL, "modelId" TEXT NOT NULL, "temperature" DOUBLE NOT NULL,
  "responseText" TEXT, "errorText" TEXT, "latencyMs" INTEGER, "inputTokens" INTEGER, "outputTokens" INTEGER,
  "createdAt" DATETIME NOT NULL DEFAULT CURRENT_TIMESTAMP);
CREATE INDEX "comparisonResult_runId" ON "comparisonResult"("runId");
ALTER TABLE "comparisonResult" ADD COLUMN "isSummary" BOOLEAN NOT NULL DEFAULT 0;
ALTER TABLE "llmConfig" ADD COLUMN "tempMin" DOUBLE;
ALTER TABLE "llmConfig" ADD COLUMN "tempMax" DOUBLE;
ALTER TABLE "comparisonResult" ADD COLUMN "finishReason" TEXT;
ALTER TABLE "comparisonResult" ADD COLUMN "timeToFirstTokenMs" INTEGER;
ALTER TABLE "comparisonResult" ADD COLUMN "timeToFirstThinkingMs" INTEGER;
ALTER TABLE "comparisonResult" ADD COLUMN "tokensPerSecond" DOUBLE;
ALTER TABLE "comparisonResult" ADD COLUMN "tokensEstimated" BOOLEAN;
INSERT INTO kelp_migrations VALUES ('v1'), ('v2_isSummary'), ('v3_tempBounds'), ('v4_finishReason'),
  ('v6_streamTiming');
INSERT INTO llmConfig VALUES ('C1', 'GPT-4o', 'openai', 'https://api.openai.com/v1', 'sk-own', 'gpt-4o', 0.3,
  2048, 1, 3, '2026-01-02 03:04:05.678', '2026-02-03 04:05:06.789', 0.2, 1.1);
INSERT INTO llmConfig VALUES ('C2', 'Local', 'ollama', NULL, NULL, 'llama3:latest', 0.7, NULL, 0, 0,
  '2026-01-02 03:04:05.678', '2026-01-02 03:04:05.678', NULL, NULL);
INSERT INTO comparisonRun VALUES ('R1', 'Be brief', 'Hi', 'ctx', '2026-03-04 05:06:07.890');
INSERT INTO comparisonResult VALUES ('X1', 'R1', 'C1', 'GPT-4o', 'openai', 'gpt-4o', 0.3, 'Answer', NULL, 1234,
  12, 345, '2026-03-04 05:06:08.000', 0, 'stop', 240, NULL, 52.5, 0);
INSERT INTO comparisonResult VALUES ('X2', 'R1', 'summarizer-R1', 'Judge', 'anthropic', 'claude', 0.7, 'Sum',
  NULL, 900, 400, 50, '2026-03-04 05:06:09.000', 1, 'length', NULL, NULL, NULL, 1);
INSERT INTO comparisonResult VALUES ('X3', 'R1', 'C2', 'Local', 'ollama', 'llama3:latest', 0.7, NULL, 'Refused',
  15, 3, NULL, '2026-03-04 05:06:10.000', 0, NULL, NULL, NULL, NULL, NULL);
INSERT INTO settings VALUES ('S1', 'openai-api-key', 'secret');
)";
        QCOMPARE(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
    }
    // Each table's rows are captured as text before the store opens. Ordering by id lets the
    // before and after reads line up row for row.
    const QStringList tables = {"llmConfig", "comparisonRun", "comparisonResult", "settings"};
    QHash<QString, QStringList> before;
    for (const QString& table : tables)
        before[table] = rawQuery(path, "SELECT * FROM " + table + " ORDER BY id");

    AppDatabase store(path);
    QCOMPARE(rawQuery(path, "SELECT identifier FROM kelp_migrations ORDER BY rowid").last(),
             QStringLiteral("v7_prices"));
    // The new columns come last, so each old row reads as it was followed by its empty new cells.
    const QHash<QString, QString> added = {{"llmConfig", "|NULL|NULL"}, {"comparisonResult", "|NULL"}};
    for (const QString& table : tables) {
        QStringList expected;
        for (const QString& row : before[table])
            expected << row + added.value(table);
        QCOMPARE(rawQuery(path, "SELECT * FROM " + table + " ORDER BY id"), expected);
    }
    // Read through the store, old rows have unknown prices and costs, and the history counts no cost.
    const auto configs =
        store.dbQueue().read([](DatabaseTransaction& db) { return LLMConfig::fetchAllOrdered(db); });
    QCOMPARE(configs.size(), 2);
    for (const LLMConfig& c : configs)
        QVERIFY(!c.inputPriceMicros && !c.outputPriceMicros);
    // fetchAllOrdered sorts by sortOrder, so C2 at 0 comes before C1 at 3. configs[1] is therefore
    // C1, whose maxTokens was stored as 2048.
    QCOMPARE(configs[1].maxTokens, std::optional<qint64>(2048));
    const auto results =
        store.dbQueue().read([](DatabaseTransaction& db) { return ComparisonResult::forRun(db, "R1"); });
    QCOMPARE(results.size(), 3);
    for (const ComparisonResult& r : results)
        QVERIFY(!r.costMicros);
    // Of R1's three results, X2 is the summary and is not counted as a model, which leaves X1 and
    // X3. X3 has errorText, so one failed. No row has a cost, so none is known and the total text
    // is empty.
    const auto counts =
        store.dbQueue().read([](DatabaseTransaction& db) { return ComparisonResult::countsByRun(db); });
    QCOMPARE(counts.value("R1").models, 2);
    QCOMPARE(counts.value("R1").failed, 1);
    QCOMPARE(counts.value("R1").cost.known, 0);
    QCOMPARE(Cost::totalText(counts.value("R1").cost), QString());
}

void TestDatabase::notADatabaseFailsReadably() {
    TempDataDir data;
    const QString path = AppDatabase::databasePath();
    // 4096 filler bytes after a line of text give a file well past SQLite's header size whose
    // first bytes are not SQLite's header. SQLite refuses such a file instead of treating it as an
    // empty database.
    QByteArray junk(4096, 'x');
    junk.prepend("This is my shopping list, not a database.\n");
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(junk);
    }
    // The constructor must throw DatabaseError carrying SQLite's message. Reaching QFAIL means the
    // open succeeded.
    try {
        AppDatabase db(path);
        QFAIL("opening a file that is not a database must fail");
    } catch (const DatabaseError& e) {
        QVERIFY2(e.description().contains("not a database"), qPrintable(e.description()));
    }
    // A failed open must not touch the file: its bytes stay the same and no rollback journal is
    // left beside it.
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), junk);
    QVERIFY(!QFile::exists(path + "-journal"));
}

void TestDatabase::foldersAndFileAreOwnerOnly() {
    TempDataDir data;
    const QString path = AppDatabase::databasePath();
    { AppDatabase db(path); }
    { AppDatabase db(path); } // leaves a launch snapshot
    // Qt's User flags describe access for the user running the test and overlap the owner flags.
    // Masking them off leaves only the owner, group and other bits. Directories must then be
    // exactly read, write and search for the owner, and files read and write for the owner.
    const auto folder = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
    const auto mask = QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser;
    QCOMPARE(QFileInfo(AppDatabase::appSupportDirectory()).permissions() & ~mask, folder);
    QCOMPARE(QFileInfo(AppDatabase::backupsDirectory()).permissions() & ~mask, folder);
    const auto file = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    QCOMPARE(QFileInfo(path).permissions() & ~mask, file);
    QCOMPARE(AppDatabase::listSnapshots().size(), 1);
    QCOMPARE(AppDatabase::listSnapshots()[0].permissions() & ~mask, file);
}

void TestDatabase::configRoundTripAndQueries() {
    TempDataDir data;
    AppDatabase store(AppDatabase::databasePath());
    // The sort orders are Zeta 1, Alpha 1, Early 0, Off -5 (disabled), Mlx 2 and Local 3. Local
    // and Mlx are the two configs given local providers.
    LLMConfig full = makeConfig("Zeta", 1);
    full.baseUrl = "http://127.0.0.1:1/v1";
    full.apiKey = "own-key";
    full.maxTokens = 512;
    full.temperature = 1.25;
    full.tempMin = 0.5;
    full.tempMax = 1.2;
    full.thinkingEnabled = true;
    LLMConfig alpha = makeConfig("Alpha", 1);
    LLMConfig early = makeConfig("Early", 0);
    LLMConfig off = makeConfig("Off", -5, false);
    LLMConfig local = makeConfig("Local", 3);
    local.provider = "ollama";
    LLMConfig mlx = makeConfig("Mlx", 2);
    mlx.provider = "mlx";
    // All six inserts run in one write transaction.
    store.dbQueue().write([&](DatabaseTransaction& db) {
        for (const LLMConfig& c : {full, alpha, early, off, local, mlx})
            c.insert(db);
    });

    const auto names = [](const QList<LLMConfig>& list) {
        QStringList n;
        for (const auto& c : list)
            n << c.name;
        return n;
    };
    auto& q = store.dbQueue();
    // allEnabled drops Off and orders the rest by sortOrder. Alpha comes before Zeta even though
    // both are 1 and Zeta was inserted first, so ties are not left to insertion order.
    QCOMPARE(names(q.read([](DatabaseTransaction& db) { return LLMConfig::allEnabled(db); })),
             QStringList({"Early", "Alpha", "Zeta", "Mlx", "Local"}));
    // fetchAllOrdered keeps the disabled config, and its -5 puts it first.
    QCOMPARE(names(q.read([](DatabaseTransaction& db) { return LLMConfig::fetchAllOrdered(db); })),
             QStringList({"Off", "Early", "Alpha", "Zeta", "Mlx", "Local"}));
    // fetchLocal returns the two local-provider configs in sortOrder, 2 then 3. fetchMLX narrows
    // that to Mlx alone.
    QCOMPARE(names(q.read([](DatabaseTransaction& db) { return LLMConfig::fetchLocal(db); })),
             QStringList({"Mlx", "Local"}));
    QCOMPARE(names(q.read([](DatabaseTransaction& db) { return LLMConfig::fetchMLX(db); })),
             QStringList({"Mlx"}));

    // Every persisted field survives; the in-memory flag does not, so the copy compares unequal.
    auto back = *q.read([&](DatabaseTransaction& db) { return LLMConfig::fetchOne(db, full.id); });
    QVERIFY(!(back == full));
    QVERIFY(!back.thinkingEnabled);
    // Once thinkingEnabled matches, the copies compare equal. So every other field came back
    // exactly, including baseUrl, apiKey, both temperature bounds and the 1.25 temperature.
    full.thinkingEnabled = false;
    QCOMPARE(back, full);
    // A config built without an apiKey reads back with an empty optional, not one holding an empty
    // string.
    QVERIFY(!q.read([&](DatabaseTransaction& db) {
                  return LLMConfig::fetchOne(db, alpha.id);
              })->apiKey.has_value());

    // Clearing maxTokens must store NULL and read back as an empty optional, and update must
    // report success.
    back.name = "Renamed";
    back.maxTokens.reset();
    back.isEnabled = false;
    QVERIFY(q.write([&](DatabaseTransaction& db) { return back.update(db); }));
    QCOMPARE(*q.read([&](DatabaseTransaction& db) { return LLMConfig::fetchOne(db, full.id); }), back);
    // deleteOne returns true when it removes the row and false for an id that is already gone.
    // Five of the six configs remain.
    QVERIFY(q.write([&](DatabaseTransaction& db) { return LLMConfig::deleteOne(db, alpha.id); }));
    QVERIFY(!q.write([&](DatabaseTransaction& db) { return LLMConfig::deleteOne(db, alpha.id); }));
    QCOMPARE(q.read([](DatabaseTransaction& db) { return LLMConfig::fetchAll(db); }).size(), 5);
}

void TestDatabase::shortDateFormsReadBack() {
    TempDataDir data;
    const QString path = AppDatabase::databasePath();
    AppDatabase store(path);
    // The four rows are written through a second connection while the store is open. They use four
    // forms: seconds, minutes only, a bare date, and milliseconds.
    rawQuery(path,
             "INSERT INTO comparisonRun (id, userPrompt, createdAt) VALUES "
             "('A', 'a', '2025-01-31 14:05:09'), ('B', 'b', '2025-01-31 14:05'), ('C', 'c', '2025-02-01'), "
             "('D', 'd', '2025-01-31 14:05:09.250')");
    // allOrdered returns newest first. C, a bare date a day later, leads; D beats A by 250 ms, and
    // A beats B by 9 seconds. Missing parts read as zero, and encodeDatabaseDate writes every
    // value in the full form with milliseconds.
    const auto runs =
        store.dbQueue().read([](DatabaseTransaction& db) { return ComparisonRun::allOrdered(db); });
    QStringList ids;
    for (const auto& r : runs)
        ids << r.id + "@" + encodeDatabaseDate(r.createdAt);
    QCOMPARE(ids, QStringList({"C@2025-02-01 00:00:00.000", "D@2025-01-31 14:05:09.250",
                               "A@2025-01-31 14:05:09.000", "B@2025-01-31 14:05:00.000"}));
    // None of the raw inserts named systemPrompt or context, so both are null.
    QVERIFY(!runs[0].systemPrompt && !runs[0].context);
}

void TestDatabase::settings() {
    TempDataDir data;
    const QString path = AppDatabase::databasePath();
    AppDatabase store(path);
    auto& q = store.dbQueue();
    QVERIFY(!q.read([](DatabaseTransaction& db) { return AppSetting::getValue("openai-api-key", db); }));
    // setValue takes the value first and the key second.
    q.write([](DatabaseTransaction& db) { AppSetting::setValue("first", "openai-api-key", db); });
    QCOMPARE(*q.read([](DatabaseTransaction& db) { return AppSetting::getValue("openai-api-key", db); }),
             QStringLiteral("first"));
    // Overwriting a key keeps its row id and leaves a single row, so setValue updates the row in
    // place instead of deleting and reinserting it.
    const QStringList idBefore = rawQuery(path, "SELECT id FROM settings");
    q.write([](DatabaseTransaction& db) { AppSetting::setValue("second", "openai-api-key", db); });
    QCOMPARE(rawQuery(path, "SELECT key, value FROM settings"), QStringList({"openai-api-key|second"}));
    QCOMPARE(rawQuery(path, "SELECT id FROM settings"), idBefore);

    // providersWithKeys counts a provider only when its key setting holds non-empty text. The key
    // saved as an empty string is left out, and the two with text are kept.
    q.write([](DatabaseTransaction& db) {
        AppSetting::setValue("", "groq-api-key", db);
        AppSetting::setValue("k", "mistral-api-key", db);
    });
    const auto withKeys = q.read([](DatabaseTransaction& db) { return AppSetting::providersWithKeys(db); });
    QCOMPARE(withKeys, QSet<LLMProvider>({LLMProvider::openai, LLMProvider::mistral}));
}

void TestDatabase::exclusions() {
    TempDataDir data;
    const QString path = AppDatabase::databasePath();
    AppDatabase store(path);
    auto& q = store.dbQueue();
    const auto excluded = [&] {
        return q.read([](DatabaseTransaction& db) { return AppSetting::allExcludedProviders(db); });
    };
    QVERIFY(excluded().isEmpty());
    q.write([](DatabaseTransaction& db) { AppSetting::setProviderExcluded(LLMProvider::groq, true, db); });
    QCOMPARE(excluded(), QSet<LLMProvider>({LLMProvider::groq}));
    // Clearing an exclusion stores the text false instead of deleting the row, as the raw query
    // below confirms.
    q.write([](DatabaseTransaction& db) { AppSetting::setProviderExcluded(LLMProvider::groq, false, db); });
    QVERIFY(excluded().isEmpty());
    QCOMPARE(rawQuery(path, "SELECT value FROM settings WHERE key = 'provider-excluded-groq'"),
             QStringList({"false"}));
    // Only the exact lowercase text true counts as excluded. TRUE is ignored, so just one of these
    // two providers comes back.
    q.write([](DatabaseTransaction& db) {
        AppSetting::setValue("TRUE", "provider-excluded-mistral", db);
        AppSetting::setValue("true", "provider-excluded-ollama", db);
    });
    QCOMPARE(excluded(), QSet<LLMProvider>({LLMProvider::ollama}));
}

void TestDatabase::failedWriteRollsBackWholeOperation() {
    TempDataDir data;
    const QString path = AppDatabase::databasePath();
    AppDatabase store(path);
    auto& q = store.dbQueue();
    q.write([](DatabaseTransaction& db) { AppSetting::setValue("v", "k", db); });

    // A duplicate key inserted behind setValue's back fails and takes the earlier insert with it.
    QVERIFY_THROWS_EXCEPTION(DatabaseError, q.write([](DatabaseTransaction& db) {
        // The config insert succeeds first. The raw insert then reuses key k, which the UNIQUE
        // constraint rejects. The resulting throw rolls back the whole write, so llmConfig stays
        // empty and k keeps its value.
        makeConfig("Kept?", 0).insert(db);
        SQLite::Statement s = db.prepare("INSERT INTO settings (id, key, value) VALUES ('N', 'k', 'other')");
        s.exec();
    }));
    QCOMPARE(rawQuery(path, "SELECT count(*) FROM llmConfig"), QStringList({"0"}));
    QCOMPARE(rawQuery(path, "SELECT key, value FROM settings"), QStringList({"k|v"}));

    // A result of an unknown run violates the foreign key.
    const ComparisonRun run = makeRun(currentDatabaseDate());
    try {
        q.write([&](DatabaseTransaction& db) {
            run.insert(db);
            // No comparisonRun row has this run id, so the write connection must enforce foreign
            // keys for this to fail. The run inserted just before is rolled back along with it.
            makeResult("no-such-run", currentDatabaseDate()).insert(db);
        });
        QFAIL("a result of an unknown run must fail");
    } catch (const DatabaseError& e) {
        QVERIFY2(e.description().contains("FOREIGN KEY"), qPrintable(e.description()));
    }
    QCOMPARE(rawQuery(path, "SELECT count(*) FROM comparisonRun"), QStringList({"0"}));

    // The store stays usable after a failure.
    q.write([&](DatabaseTransaction& db) { run.insert(db); });
    QCOMPARE(rawQuery(path, "SELECT count(*) FROM comparisonRun"), QStringList({"1"}));
}

void TestDatabase::fullDiskFailsWriteAndKeepsData() {
    TempDataDir data;
    const QString path = AppDatabase::databasePath();
    AppDatabase store(path);
    auto& q = store.dbQueue();
    q.write([](DatabaseTransaction& db) { AppSetting::setValue("sk-kept", "openai-api-key", db); });
    // The file's size after the first write becomes the cap set below.
    const qint64 size = QFileInfo(path).size();
    {
        // No room to grow: a write that needs new pages fails as a whole, with SQLite's own words.
        FileSizeLimit full(static_cast<rlim_t>(size));
        // The rest of the block proves nothing unless the limit is actually in force.
        QVERIFY(full.active());
        try {
            // The small value might fit in existing pages, but the 256 Ki-character value cannot.
            // The transaction fails as a whole, and both settings are rolled back.
            q.write([](DatabaseTransaction& db) {
                AppSetting::setValue("small", "first-key", db);
                AppSetting::setValue(QString(256 * 1024, QLatin1Char('x')), "large-key", db);
            });
            QFAIL("a write past the end of the disk must fail");
        } catch (const DatabaseError& e) {
            // The test requires only that the description is not empty, not any particular
            // wording.
            QVERIFY2(!e.description().isEmpty(), "the error must say what went wrong");
        }
    }
    // After the failure the earlier key still reads back, neither new key exists, and SQLite's
    // integrity check reports a sound file.
    QCOMPARE(q.read([](DatabaseTransaction& db) { return AppSetting::getValue("openai-api-key", db); }),
             std::optional<QString>("sk-kept"));
    QCOMPARE(rawQuery(path, "SELECT key FROM settings ORDER BY key"), QStringList({"openai-api-key"}));
    QCOMPARE(rawQuery(path, "PRAGMA integrity_check"), QStringList({"ok"}));
    // Once there is room again, the same store writes normally.
    q.write([](DatabaseTransaction& db) { AppSetting::setValue("later", "first-key", db); });
    QCOMPARE(rawQuery(path, "SELECT key FROM settings ORDER BY key"),
             QStringList({"first-key", "openai-api-key"}));
}

void TestDatabase::readsCannotModify() {
    TempDataDir data;
    const QString path = AppDatabase::databasePath();
    AppDatabase store(path);
    // A raw statement and a store helper must both throw inside read(), and the table must still
    // be empty afterwards.
    QVERIFY_THROWS_EXCEPTION(DatabaseError, store.dbQueue().read([](DatabaseTransaction& db) {
        db.execute("INSERT INTO settings (id, key, value) VALUES ('a', 'b', 'c')");
    }));
    QVERIFY_THROWS_EXCEPTION(DatabaseError, store.dbQueue().read([](DatabaseTransaction& db) {
        AppSetting::setValue("x", "y", db);
    }));
    QCOMPARE(rawQuery(path, "SELECT count(*) FROM settings"), QStringList({"0"}));
}

void TestDatabase::runsAndResults() {
    TempDataDir data;
    const QString path = AppDatabase::databasePath();
    AppDatabase store(path);
    auto& q = store.dbQueue();
    const QDateTime t0 = currentDatabaseDate();
    // older is 60 seconds before t0. first and second are 10 and 20 ms after t0, and second is
    // inserted before first.
    ComparisonRun older = makeRun(t0.addSecs(-60));
    ComparisonRun newer = makeRun(t0);
    newer.systemPrompt = "Be brief";
    newer.context = "ctx";
    ComparisonResult second = makeResult(newer.id, t0.addMSecs(20));
    second.isSummary = true;
    // Answers are arbitrary text: a NUL inside must not cut the rest off.
    second.responseText = QStringLiteral("Summary\u0000after a NUL");
    second.latencyMs = 1234;
    second.inputTokens = 10;
    second.outputTokens = 20;
    second.finishReason = "length";
    second.timeToFirstTokenMs = 240;
    second.timeToFirstThinkingMs = 90;
    second.tokensPerSecond = 52.5;
    second.tokensEstimated = true;
    second.costMicros = 7500;
    ComparisonResult first = makeResult(newer.id, t0.addMSecs(10));
    first.errorText = "Rate limited";
    // All five inserts share one transaction, and the last result belongs to the older run.
    q.write([&](DatabaseTransaction& db) {
        older.insert(db);
        newer.insert(db);
        second.insert(db);
        first.insert(db);
        makeResult(older.id, t0).insert(db);
    });

    // allOrdered returns newest first, so newer leads, and its createdAt must come back as exactly
    // the same QDateTime.
    const auto runs = q.read([](DatabaseTransaction& db) { return ComparisonRun::allOrdered(db); });
    QCOMPARE(runs.size(), 2);
    QCOMPARE(runs[0].id, newer.id);
    QCOMPARE(runs[0].systemPrompt.value_or(""), QStringLiteral("Be brief"));
    QCOMPARE(runs[0].createdAt, newer.createdAt);
    const auto results =
        q.read([&](DatabaseTransaction& db) { return ComparisonResult::forRun(db, newer.id); });
    // forRun orders by createdAt ascending, not by insertion order. first, at 10 ms, comes before
    // second, at 20 ms, even though second was inserted earlier.
    QCOMPARE(results.size(), 2);
    QCOMPARE(results[0].id, first.id);
    QCOMPARE(results[0].errorText.value_or(""), QStringLiteral("Rate limited"));
    QVERIFY(!results[0].responseText && !results[0].latencyMs);
    // Comparing the whole QString checks that the text after the NUL survived.
    QCOMPARE(results[1].responseText, second.responseText);
    QCOMPARE(results[1].latencyMs.value_or(0), 1234);
    QCOMPARE(results[1].outputTokens.value_or(0), 20);
    QVERIFY(results[1].isSummary);
    QCOMPARE(results[1].finishReason.value_or(""), QStringLiteral("length"));
    QVERIFY(!results[0].finishReason);
    QCOMPARE(results[1].timeToFirstTokenMs, std::optional<qint64>(240));
    QCOMPARE(results[1].timeToFirstThinkingMs, std::optional<qint64>(90));
    QCOMPARE(results[1].tokensPerSecond, std::optional<double>(52.5));
    QVERIFY(results[1].tokensEstimated);
    QVERIFY(!results[0].timeToFirstTokenMs && !results[0].tokensPerSecond && !results[0].tokensEstimated);
    QCOMPARE(results[1].costMicros, std::optional<qint64>(7500));
    QVERIFY(!results[0].costMicros);

    // Deleting a run takes its results with it.
    rawQuery(path, "PRAGMA foreign_keys = ON; DELETE FROM comparisonRun WHERE id = '" + newer.id + "'");
    QCOMPARE(q.read([&](DatabaseTransaction& db) { return ComparisonResult::forRun(db, newer.id); }).size(),
             0);
    QCOMPARE(q.read([&](DatabaseTransaction& db) { return ComparisonResult::forRun(db, older.id); }).size(),
             1);
}

// History's figure per run: every answer's cost summed, the judge's included, with what is not known counted
// apart; local answers alone make a free run; no stored value can make the sum fail.
void TestDatabase::runCostTotals() {
    TempDataDir data;
    AppDatabase store(AppDatabase::databasePath());
    const QDateTime t0 = currentDatabaseDate();
    const ComparisonRun mixed = makeRun(t0), local = makeRun(t0), huge = makeRun(t0);
    QList<ComparisonResult> rows;
    // Each result is stamped t0 plus the number of rows so far in milliseconds, giving distinct,
    // rising times. The returned pointer must be used before the next add, because appending to a
    // QList may move its elements.
    const auto add = [&](const ComparisonRun& run, const QString& provider, std::optional<qint64> cost) {
        ComparisonResult r = makeResult(run.id, t0.addMSecs(rows.size()));
        r.provider = provider;
        r.responseText = QStringLiteral("Answer");
        r.costMicros = cost;
        rows << r;
        return &rows.last();
    };
    // For mixed, 7500 + 0 + 2500 gives 10000 micros from three known costs. The answered row
    // without a price is the one unknown. The failed row counts as failed, not as unknown.
    add(mixed, "openai", 7500);
    add(mixed, "ollama", 0);
    add(mixed, "openai", std::nullopt); // answered, but its model has no price
    add(mixed, "openai", std::nullopt)->errorText =
        QStringLiteral("Timed out"); // failures cost nothing known
    // The judge is a summary, so it is not among the four models, but its cost is still summed.
    // Its estimated tokens make the whole total estimated.
    ComparisonResult* judge = add(mixed, "anthropic", 2500);
    judge->isSummary = true;
    judge->tokensEstimated = true;
    add(local, "ollama", 0);
    add(local, "mlx", 0);
    // Two qint64 maxima would overflow a plain 64-bit sum. The test requires only that the total
    // stays positive.
    add(huge, "openai", std::numeric_limits<qint64>::max());
    add(huge, "openai", std::numeric_limits<qint64>::max());
    store.dbQueue().write([&](DatabaseTransaction& db) {
        for (const ComparisonRun& run : {mixed, local, huge})
            run.insert(db);
        for (const ComparisonResult& r : rows)
            r.insert(db);
    });

    const auto counts =
        store.dbQueue().read([](DatabaseTransaction& db) { return ComparisonResult::countsByRun(db); });
    const ComparisonResult::Counts m = counts.value(mixed.id);
    QCOMPARE(m.models, 4);
    QCOMPARE(m.failed, 1);
    QCOMPARE(m.cost.micros, 10000);
    QCOMPARE(m.cost.known, 3);
    QCOMPARE(m.cost.unknown, 1);
    QVERIFY(m.cost.estimated && !m.cost.allFree);
    // 10000 micros is shown as $0.010 to three decimals. The leading ~ comes from the estimated
    // flag, and the unknown count is appended after it.
    QCOMPARE(Cost::totalText(m.cost), QStringLiteral("~$0.010 + 1 unknown"));
    // Both local answers cost 0 and none is unknown, so the run reads free.
    QCOMPARE(Cost::totalText(counts.value(local.id).cost), QStringLiteral("free"));
    QVERIFY(counts.value(huge.id).cost.micros > 0);
}

void TestDatabase::configurationChangesAreAnnouncedOnceCommitted_data() {
    QTest::addColumn<QString>("write");
    QTest::addColumn<int>("announced");
    // One signal is expected for any committed write touching configs, API keys or exclusions,
    // however many such changes it holds. None is expected for other settings, stored runs, or a
    // write that rolls back.
    QTest::newRow("configuration added") << "insert" << 1;
    QTest::newRow("configuration changed by any statement") << "raw update" << 1;
    QTest::newRow("configuration deleted") << "delete" << 1;
    QTest::newRow("key saved") << "key" << 1;
    QTest::newRow("provider excluded") << "exclusion" << 1;
    QTest::newRow("several changes in one write") << "several" << 1;
    QTest::newRow("another setting") << "other setting" << 0;
    QTest::newRow("a run stored") << "run" << 0;
    QTest::newRow("rolled back") << "rolled back" << 0;
}

void TestDatabase::configurationChangesAreAnnouncedOnceCommitted() {
    QFETCH(QString, write);
    QFETCH(int, announced);
    TempDataDir data;
    AppDatabase store(AppDatabase::databasePath());
    const LLMConfig existing = makeConfig("Existing", 1);
    store.dbQueue().write([&](DatabaseTransaction& db) { existing.insert(db); });

    int received = 0;
    int namesSeen = -1;
    // The connection lasts only as long as listener. listener is declared after store and
    // destroyed before it, so no connection outlives the store or carries over into the next data
    // row.
    QObject listener;
    // received counts every emission. namesSeen starts at -1, so a handler that ran and read the
    // table leaves zero or more.
    QObject::connect(&ConfigNotifier::instance(), &ConfigNotifier::vorelConfigChanged, &listener, [&] {
        ++received;
        // Told once the write has committed and the queue is free: the listener can read what changed.
        namesSeen =
            int(store.dbQueue().read([](DatabaseTransaction& db) { return LLMConfig::fetchAll(db); }).size());
    });
    try {
        store.dbQueue().write([&](DatabaseTransaction& db) {
            if (write == "insert") {
                makeConfig("New", 2).insert(db);
            } else if (write == "raw update") {
                // A plain SQL UPDATE, made without the config helpers, must still be announced.
                db.execute("UPDATE llmConfig SET name = 'Renamed'");
            } else if (write == "delete") {
                LLMConfig::deleteOne(db, existing.id);
            } else if (write == "key") {
                // The API key is stored as a setting under the provider's own key name, and saving
                // it counts as a configuration change.
                AppSetting::setValue("sk-1", LLMProvider(LLMProvider::openai).apiKeySettingKey(), db);
            } else if (write == "exclusion") {
                AppSetting::setProviderExcluded(LLMProvider::groq, true, db);
            } else if (write == "several") {
                makeConfig("New", 2).insert(db);
                makeConfig("Newer", 3).insert(db);
                AppSetting::setValue("sk-1", LLMProvider(LLMProvider::openai).apiKeySettingKey(), db);
            } else if (write == "other setting") {
                // setStreamAnswers also writes a setting, but not one that concerns
                // configurations.
                AppSetting::setStreamAnswers(false, db);
            } else if (write == "run") {
                makeRun(QDateTime::currentDateTimeUtc()).insert(db);
            } else if (write == "rolled back") {
                makeConfig("New", 2).insert(db);
                // The throw leaves write() and rolls back the insert, so no signal may fire for a
                // change that never committed. The catch below swallows the error so the count can
                // be checked.
                throw DatabaseError("given up");
            }
        });
    } catch (const DatabaseError&) {
    }
    QCOMPARE(received, announced);
    if (announced > 0)
        QVERIFY(namesSeen >= 0);
    // A later write that changes nothing of the kind says nothing, whatever the one before left.
    store.dbQueue().write([](DatabaseTransaction& db) { AppSetting::setStreamAnswers(true, db); });
    QCOMPARE(received, announced);
}

// Builds a main that runs each slot of TestDatabase with a QCoreApplication and no GUI.
QTEST_GUILESS_MAIN(TestDatabase)
#include "DatabaseTest.moc"
