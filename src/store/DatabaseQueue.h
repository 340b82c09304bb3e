#pragma once

#include <QString>
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>

// Every failure of the store is thrown as a DatabaseError; what() is the description a person can read.
class DatabaseError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
    QString description() const { return QString::fromUtf8(what()); }
};

// The connection as seen from inside one read or one write transaction. In a read, any statement that
// would change the file is refused before it runs. Store operations take it as `db`, the parameter name
// the system gives them.
class DatabaseTransaction {
public:
    DatabaseTransaction(SQLite::Database& connection, bool readOnly, bool* configurationsChanged = nullptr)
        : m_connection(connection), m_readOnly(readOnly), m_configurationsChanged(configurationsChanged) {}

    SQLite::Statement prepare(const std::string& sql);
    // Runs a statement that returns no rows; returns the number of changed rows.
    int execute(const std::string& sql);
    bool isReadOnly() const { return m_readOnly; }
    SQLite::Database& connection() { return m_connection; }
    // Marks the transaction as one that changes what the configuration lists show (a key, an exclusion).
    // Rows of llmConfig mark it themselves, whoever writes them.
    void noteConfigurationChange() {
        if (m_configurationsChanged)
            *m_configurationsChanged = true;
    }

private:
    SQLite::Database& m_connection;
    bool m_readOnly;
    bool* m_configurationsChanged;
};

// The one serialized connection of the store (in WAL mode, so that other processes can read and write the
// same file meanwhile). Calls run one at a time on the caller's (UI) thread:
// read() inside a transaction that cannot modify the file, write() inside one transaction that commits
// when the function returns and rolls back when it throws.
class DatabaseQueue {
public:
    explicit DatabaseQueue(const QString& path);
    ~DatabaseQueue();
    DatabaseQueue(const DatabaseQueue&) = delete;
    DatabaseQueue& operator=(const DatabaseQueue&) = delete;

    template <class F> auto read(F&& f) { return run(false, std::forward<F>(f)); }
    template <class F> auto write(F&& f) { return run(true, std::forward<F>(f)); }

    QString path() const { return m_path; }
    // False when SQLite could not put the file in write-ahead-log mode (a file system without shared
    // memory): then a reader holds writers off until it ends.
    bool isWriteAheadLog() const { return m_writeAheadLog; }
    // Moves the write-ahead log into the file and empties it, so the file alone holds every commit.
    // Returns false when a reader of another connection kept part of it back.
    bool checkpoint();

    // Called after each committed write that changed a configuration, a key or an exclusion, once the
    // queue is free again (the listener may read). The one source of "the configurations changed".
    void setConfigurationListener(std::function<void()> listener) {
        m_configurationListener = std::move(listener);
    }

    // How long a statement waits for another connection's write before it fails as busy.
    static constexpr int busyTimeoutMs = 15000;

private:
    template <class F> auto run(bool write, F&& f) {
        auto transaction = [&] {
            try {
                Scope scope(*this, write);
                DatabaseTransaction db(*m_connection, !write, &m_configurationsChanged);
                if constexpr (std::is_void_v<decltype(f(db))>) {
                    f(db);
                    scope.commit();
                } else {
                    auto result = f(db);
                    scope.commit();
                    return result;
                }
            } catch (const SQLite::Exception& e) {
                throw DatabaseError(e.what());
            }
        };
        if constexpr (std::is_void_v<decltype(transaction())>) {
            transaction();
            announceCommittedChanges();
        } else {
            auto result = transaction();
            announceCommittedChanges();
            return result;
        }
    }
    void announceCommittedChanges();
    static void rowChanged(void* queue, int operation, const char* database, const char* table,
                           long long rowId);

    // Begins a transaction; rolls it back on destruction unless committed.
    class Scope {
    public:
        Scope(DatabaseQueue& queue, bool write);
        ~Scope();
        void commit();

    private:
        DatabaseQueue& m_queue;
        bool m_write;
        long long m_changesAtBegin = 0;
        bool m_done = false;
    };

    QString m_path;
    std::unique_ptr<SQLite::Database> m_connection;
    bool m_busy = false;
    bool m_writeAheadLog = false;
    // Set by the transaction in progress; cleared when one begins.
    bool m_configurationsChanged = false;
    std::function<void()> m_configurationListener;
};
