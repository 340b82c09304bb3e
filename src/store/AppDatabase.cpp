#include "store/AppDatabase.h"

#include "store/ConfigNotifier.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

namespace {

constexpr QFileDevice::Permissions kOwnerOnlyFile = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
constexpr QFileDevice::Permissions kOwnerOnlyFolder =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;

struct Migration {
    const char* identifier;
    std::vector<const char*> statements;
};

// Registered in order; each runs in its own transaction together with its "kelp_migrations" row.
const std::vector<Migration>& migrations() {
    static const std::vector<Migration> list = {
        {"v1",
         {R"(CREATE TABLE "llmConfig" (
  "id" TEXT PRIMARY KEY NOT NULL,
  "name" TEXT NOT NULL,
  "provider" TEXT NOT NULL,
  "baseUrl" TEXT,
  "apiKey" TEXT,
  "modelId" TEXT NOT NULL,
  "temperature" DOUBLE NOT NULL DEFAULT 0.7,
  "maxTokens" INTEGER,
  "isEnabled" BOOLEAN NOT NULL DEFAULT 1,
  "sortOrder" INTEGER NOT NULL DEFAULT 0,
  "createdAt" DATETIME NOT NULL DEFAULT CURRENT_TIMESTAMP,
  "updatedAt" DATETIME NOT NULL DEFAULT CURRENT_TIMESTAMP
))",
          R"(CREATE TABLE "settings" (
  "id" TEXT PRIMARY KEY NOT NULL,
  "key" TEXT NOT NULL UNIQUE,
  "value" TEXT NOT NULL
))",
          R"(CREATE TABLE "comparisonRun" (
  "id" TEXT PRIMARY KEY NOT NULL,
  "systemPrompt" TEXT,
  "userPrompt" TEXT NOT NULL,
  "context" TEXT,
  "createdAt" DATETIME NOT NULL DEFAULT CURRENT_TIMESTAMP
))",
          R"(CREATE TABLE "comparisonResult" (
  "id" TEXT PRIMARY KEY NOT NULL,
  "runId" TEXT NOT NULL REFERENCES "comparisonRun"("id") ON DELETE CASCADE,
  "configId" TEXT NOT NULL,
  "configName" TEXT NOT NULL,
  "provider" TEXT NOT NULL,
  "modelId" TEXT NOT NULL,
  "temperature" DOUBLE NOT NULL,
  "responseText" TEXT,
  "errorText" TEXT,
  "latencyMs" INTEGER,
  "inputTokens" INTEGER,
  "outputTokens" INTEGER,
  "createdAt" DATETIME NOT NULL DEFAULT CURRENT_TIMESTAMP
))",
          R"(CREATE INDEX "comparisonResult_runId" ON "comparisonResult"("runId"))"}},
        {"v2_isSummary",
         {R"(ALTER TABLE "comparisonResult" ADD COLUMN "isSummary" BOOLEAN NOT NULL DEFAULT 0)"}},
        {"v3_tempBounds",
         {R"(ALTER TABLE "llmConfig" ADD COLUMN "tempMin" DOUBLE)",
          R"(ALTER TABLE "llmConfig" ADD COLUMN "tempMax" DOUBLE)"}},
        {"v4_finishReason", {R"(ALTER TABLE "comparisonResult" ADD COLUMN "finishReason" TEXT)"}},
        // Figures of streamed answers; NULL for unstreamed ones and for every older row.
        {"v6_streamTiming",
         {R"(ALTER TABLE "comparisonResult" ADD COLUMN "timeToFirstTokenMs" INTEGER)",
          R"(ALTER TABLE "comparisonResult" ADD COLUMN "timeToFirstThinkingMs" INTEGER)",
          R"(ALTER TABLE "comparisonResult" ADD COLUMN "tokensPerSecond" DOUBLE)",
          R"(ALTER TABLE "comparisonResult" ADD COLUMN "tokensEstimated" BOOLEAN)"}},
        // Prices in micro-dollars per million tokens, and what each answer cost in micro-dollars; NULL is
        // unknown, as for every older row.
        {"v7_prices",
         {R"(ALTER TABLE "llmConfig" ADD COLUMN "inputPriceMicros" INTEGER)",
          R"(ALTER TABLE "llmConfig" ADD COLUMN "outputPriceMicros" INTEGER)",
          R"(ALTER TABLE "comparisonResult" ADD COLUMN "costMicros" INTEGER)"}},
    };
    return list;
}

QString ensureFolder(const QString& path) {
    QDir().mkpath(path);
    // Only when the mode differs: setting it anyway is a change of the folder, which wakes whoever watches
    // it (the window watches the backups folder and reads it through here on every change).
    const QFileDevice::Permissions current =
        QFile::permissions(path) & ~(QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser);
    if (current != kOwnerOnlyFolder)
        QFile::setPermissions(path, kOwnerOnlyFolder);
    return path;
}

} // namespace

AppDatabase::AppDatabase(const QString& path, LaunchCopy launchCopy) {
    const bool existed = QFileInfo(path).isFile();
    // API keys live in this file: create it owner-only before SQLite does with the default mode.
    if (!existed) {
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.close();
        QFile::setPermissions(path, kOwnerOnlyFile);
    }

    try {
        m_queue = std::make_unique<DatabaseQueue>(path);
        m_queue->setConfigurationListener([] { ConfigNotifier::post(); });
    } catch (const DatabaseError&) {
        // A file SQLite cannot read has no consistent picture to take; its bytes are still kept.
        if (existed && launchCopy == LaunchCopy::take) {
            try {
                snapshot(QStringLiteral("launch"), path);
            } catch (const std::exception&) {
                // A failed launch snapshot never keeps the store from opening.
            }
        }
        throw;
    }

    if (existed) {
        const bool migrating = !pendingMigrations().isEmpty();
        if (migrating || launchCopy == LaunchCopy::take) {
            try {
                m_queue->checkpoint();
            } catch (const DatabaseError&) {
                // The copy then reads the log too; only telling an unchanged file apart is lost.
            }
            // A migration waits for its copy: that copy is what undoes a migration gone wrong. Without a
            // write-ahead log the copy's reader would hold every write off until it ends.
            const bool inBackground = !migrating && m_queue->isWriteAheadLog();
            m_launchCopy = std::make_unique<LaunchCopyJob>(path, inBackground);
        }
    }

    migrate();
    if (existed)
        QFile::setPermissions(path, kOwnerOnlyFile);
}

AppDatabase::~AppDatabase() {
    // The copy's reader goes before the store's connection, so the last one to close empties the log.
    m_launchCopy.reset();
}

LaunchCopyResult AppDatabase::waitForLaunchCopy() {
    return m_launchCopy ? m_launchCopy->wait() : LaunchCopyResult{LaunchCopyResult::Unchanged, {}, {}};
}

void AppDatabase::whenLaunchCopyDone(std::function<void(const LaunchCopyResult&)> done) {
    if (m_launchCopy)
        m_launchCopy->whenDone(std::move(done));
    else
        done({LaunchCopyResult::Unchanged, {}, {}});
}

void AppDatabase::settleForFileCopy() {
    if (m_launchCopy)
        m_launchCopy->cancel();
    try {
        m_queue->checkpoint();
    } catch (const DatabaseError&) {
        // A snapshot of a file whose log still holds commits reads them through SQLite instead.
    }
}

QStringList AppDatabase::migrationIdentifiers() {
    QStringList ids;
    for (const Migration& m : migrations())
        ids.append(QString::fromLatin1(m.identifier));
    return ids;
}

QStringList AppDatabase::pendingMigrations() {
    const QSet<QString> applied = m_queue->read([](DatabaseTransaction& db) {
        QSet<QString> ids;
        SQLite::Statement table = db.prepare(
            R"(SELECT 1 FROM "sqlite_master" WHERE "type" = 'table' AND "name" = 'kelp_migrations')");
        if (!table.executeStep())
            return ids;
        SQLite::Statement s = db.prepare(R"(SELECT "identifier" FROM "kelp_migrations")");
        while (s.executeStep())
            ids.insert(QString::fromUtf8(s.getColumn(0).getText()));
        return ids;
    });
    QStringList pending;
    for (const Migration& m : migrations()) {
        if (!applied.contains(QString::fromLatin1(m.identifier)))
            pending.append(QString::fromLatin1(m.identifier));
    }
    return pending;
}

void AppDatabase::migrate() {
    m_queue->write([](DatabaseTransaction& db) {
        db.execute(
            R"(CREATE TABLE IF NOT EXISTS "kelp_migrations" ("identifier" TEXT NOT NULL PRIMARY KEY))");
    });
    const QStringList pending = pendingMigrations();
    for (const Migration& m : migrations()) {
        if (!pending.contains(QString::fromLatin1(m.identifier)))
            continue;
        m_queue->write([&m](DatabaseTransaction& db) {
            for (const char* sql : m.statements)
                db.execute(sql);
            SQLite::Statement record =
                db.prepare(R"(INSERT INTO "kelp_migrations" ("identifier") VALUES (?))");
            record.bind(1, m.identifier);
            record.exec();
        });
    }
}

QString AppDatabase::appSupportDirectory() {
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    return ensureFolder(QDir(base).filePath(QStringLiteral("Vorel")));
}

QString AppDatabase::databasePath() {
    return QDir(appSupportDirectory()).filePath(QStringLiteral("vorel.db"));
}

QString AppDatabase::backupsDirectory() {
    return ensureFolder(QDir(appSupportDirectory()).filePath(QStringLiteral("backups")));
}
