#include "store/DatabaseQueue.h"

#include <QFile>
#include <cstring>
#include <sqlite3.h>
#include <utility>

SQLite::Statement DatabaseTransaction::prepare(const std::string& sql) {
    // A read must not change the file, whatever the caller passes in: SQLite tells from the compiled
    // statement whether it can write.
    if (m_readOnly) {
        sqlite3_stmt* probe = nullptr;
        const int rc = sqlite3_prepare_v2(m_connection.getHandle(), sql.c_str(), -1, &probe, nullptr);
        const bool readOnly = rc == SQLITE_OK && (probe == nullptr || sqlite3_stmt_readonly(probe));
        sqlite3_finalize(probe);
        if (rc == SQLITE_OK && !readOnly)
            throw DatabaseError("Attempt to modify the database inside a read: " + sql);
    }
    return SQLite::Statement(m_connection, sql);
}

int DatabaseTransaction::execute(const std::string& sql) {
    SQLite::Statement statement = prepare(sql);
    return statement.exec();
}

DatabaseQueue::DatabaseQueue(const QString& path) : m_path(path) {
    try {
        m_connection = std::make_unique<SQLite::Database>(path.toStdString(),
                                                          SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
        m_connection->exec("PRAGMA foreign_keys = ON");
        // Write-ahead logging lets a launch copy read the file as it was opened while the application
        // writes, and lets a second process (the command line) read while this one writes; the busy
        // timeout makes the rare moment both write wait instead of fail.
        m_connection->setBusyTimeout(busyTimeoutMs);
        m_writeAheadLog = m_connection->execAndGet("PRAGMA journal_mode = WAL").getString() == "wal";
        sqlite3_update_hook(m_connection->getHandle(), &DatabaseQueue::rowChanged, this);
    } catch (const SQLite::Exception& e) {
        throw DatabaseError(e.what());
    }
}

DatabaseQueue::~DatabaseQueue() = default;

void DatabaseQueue::rowChanged(void* queue, int, const char*, const char* table, long long) {
    if (std::strcmp(table, "llmConfig") == 0)
        static_cast<DatabaseQueue*>(queue)->m_configurationsChanged = true;
}

void DatabaseQueue::announceCommittedChanges() {
    if (std::exchange(m_configurationsChanged, false) && m_configurationListener)
        m_configurationListener();
}

bool DatabaseQueue::checkpoint() {
    if (m_busy)
        throw DatabaseError("Database access is already in progress");
    if (!m_writeAheadLog)
        return true;
    try {
        SQLite::Statement s(*m_connection, "PRAGMA wal_checkpoint(TRUNCATE)");
        return s.executeStep() && s.getColumn(0).getInt() == 0;
    } catch (const SQLite::Exception& e) {
        throw DatabaseError(e.what());
    }
}

DatabaseQueue::Scope::Scope(DatabaseQueue& queue, bool write) : m_queue(queue), m_write(write) {
    // All access happens on one thread; a read or write started from inside another one is a
    // programming error that SQLite would report less clearly.
    if (m_queue.m_busy)
        throw DatabaseError("Database access is already in progress");
    m_queue.m_connection->exec(write ? "BEGIN IMMEDIATE" : "BEGIN");
    m_queue.m_busy = true;
    m_queue.m_configurationsChanged = false;
    m_changesAtBegin = sqlite3_total_changes64(m_queue.m_connection->getHandle());
}

DatabaseQueue::Scope::~Scope() {
    if (!m_done) {
        try {
            m_queue.m_connection->exec("ROLLBACK");
        } catch (...) {
            // The failed statement may already have ended the transaction.
        }
    }
    m_queue.m_busy = false;
}

void DatabaseQueue::Scope::commit() {
    SQLite::Database& connection = *m_queue.m_connection;
    if (m_write && sqlite3_total_changes64(connection.getHandle()) != m_changesAtBegin) {
        // Launch copies tell an unchanged file by SQLite's file change counter. With a write-ahead log
        // SQLite moves it only when a commit rewrites the file's first page, which a changed row often
        // does not; writing user_version back (to the same value) rewrites that page, so every commit
        // that changed a row moves the counter, in this process and in any other using the store.
        const int userVersion = connection.execAndGet("PRAGMA user_version").getInt();
        connection.exec("PRAGMA user_version = " + std::to_string(userVersion));
    }
    connection.exec("COMMIT");
    m_done = true;
}
