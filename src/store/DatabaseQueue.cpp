#include "store/DatabaseQueue.h"

#include <QFile>
#include <sqlite3.h>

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
        // The window and the command line may use the file at the same time: in WAL mode readers never
        // wait for a writer, and a writer waits for another one instead of failing at once.
        m_connection->setBusyTimeout(busyTimeoutMs);
        m_connection->exec("PRAGMA journal_mode = WAL");
    } catch (const SQLite::Exception& e) {
        throw DatabaseError(e.what());
    }
}

DatabaseQueue::~DatabaseQueue() = default;

DatabaseQueue::Scope::Scope(DatabaseQueue& queue, bool write) : m_queue(queue) {
    // All access happens on one thread; a read or write started from inside another one is a
    // programming error that SQLite would report less clearly.
    if (m_queue.m_busy)
        throw DatabaseError("Database access is already in progress");
    m_queue.m_connection->exec(write ? "BEGIN IMMEDIATE" : "BEGIN");
    m_queue.m_busy = true;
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
    m_queue.m_connection->exec("COMMIT");
    m_done = true;
}
