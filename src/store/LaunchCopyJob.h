#pragma once

#include "store/DatabaseQueue.h"

#include <QString>
#include <atomic>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

struct sqlite3;

// A copy that failed for want of space: the disk is full, or the process may not grow a file further.
class NoSpaceError : public DatabaseError {
public:
    using DatabaseError::DatabaseError;
};

// What became of the launch copy of one opening of the store.
struct LaunchCopyResult {
    enum Outcome {
        Pending,   // still copying
        Unchanged, // the newest launch copy already holds the file as it is: no new copy
        Copied,
        NoSpace,   // the backups folder's disk is full (or the process may write no more): copy dropped
        Failed,    // any other reason (a copy of the same name this second, an unreadable file)
        Cancelled, // stopped by the store before it ended
    };
    Outcome outcome = Pending;
    QString path;  // the new copy, when Copied
    QString error; // why, when NoSpace or Failed
};

// The launch copy of the database file: taken from a read transaction that began before the store's
// first write, so it is the file as it was opened even while the application writes (the write-ahead
// log keeps writers and this reader apart). Written under a hidden temporary name and renamed when
// complete, so a copy cut short (a killed process, a full disk) is never taken for a snapshot.
// A small hidden record in the backups folder names the newest launch copy and SQLite's header of the
// file it was taken from (file change counter, page count, schema cookie) together with the file's
// identity; when the file still matches it, no copy is taken.
class LaunchCopyJob {
public:
    // Decides and, when needed, begins the copy: the read transaction starts before this returns, so
    // the caller may write right after. A copy `inBackground` runs on its own thread; otherwise it is
    // done when this returns. The store empties its write-ahead log just before, when it can.
    LaunchCopyJob(const QString& livePath, bool inBackground);
    // Waits for a running copy to end (it is not cancelled).
    ~LaunchCopyJob();
    LaunchCopyJob(const LaunchCopyJob&) = delete;
    LaunchCopyJob& operator=(const LaunchCopyJob&) = delete;

    // Blocks until the copy has ended and returns what became of it.
    LaunchCopyResult wait();
    // Stops a running copy (its partial file is removed) and waits for it.
    void cancel();
    // Calls `done` once the copy has ended: at once when it already has, else on the copying thread.
    void whenDone(std::function<void(const LaunchCopyResult&)> done);

    // Called with the pages left and the total after each step of a copy; returning false cancels it.
    using Progress = std::function<bool(int remaining, int total)>;
    // Copies the database at `source` into `target` through SQLite's online backup, reading from
    // `reader` when given (a connection to `source` inside a read transaction) so that the copy is that
    // transaction's picture of the file. Writes to a hidden temporary file beside `target` and renames
    // it when complete. Throws DatabaseError; a full disk throws NoSpaceError.
    static void copyDatabase(const QString& source, const QString& target, sqlite3* reader = nullptr,
                             const Progress& progress = {});
    // The temporary name a copy to `target` is written under until complete.
    static QString partialPath(const QString& target);
    // Deletes the partial files copies cut short left in the backups folder.
    static void removePartials();
    // Forgets the record of the newest launch copy: the live file was replaced or removed.
    static void forgetRecord();

    // The header fields of a database file that tell whether it changed, with the file's identity;
    // empty when they cannot be read or its write-ahead log still holds commits.
    static QString fingerprint(const QString& livePath);

private:
    void run(sqlite3* reader, QString target, QString fingerprint);
    void finish(LaunchCopyResult result);

    QString m_livePath;
    std::atomic<bool> m_cancel{false};
    std::mutex m_mutex;
    LaunchCopyResult m_result;
    std::function<void(const LaunchCopyResult&)> m_done;
    std::thread m_thread;
};
