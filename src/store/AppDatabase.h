#pragma once

#include "store/DatabaseQueue.h"
#include "store/LaunchCopyJob.h"

#include <QFileInfo>
#include <QList>
#include <QString>
#include <optional>

// The store: owns the one serialized connection to "vorel.db" and the folder and snapshot operations.
// Opening an existing file takes a launch copy of it (unless the newest one already holds it as it is),
// then migrates it.
class AppDatabase {
public:
    // take: a launch copy when the file changed since the newest one, beside the application (it is
    // waited for only when a migration is due). skip: only before a migration, for short-lived openings
    // such as the command line's, which would otherwise copy after each of their own writes.
    enum class LaunchCopy { take, skip };

    // Throws DatabaseError.
    explicit AppDatabase(const QString& path, LaunchCopy launchCopy = LaunchCopy::take);
    // Lets a running launch copy finish first.
    ~AppDatabase();
    AppDatabase(const AppDatabase&) = delete;
    AppDatabase& operator=(const AppDatabase&) = delete;

    DatabaseQueue& dbQueue() { return *m_queue; }
    QString path() const { return m_queue->path(); }

    // Writes the default configurations the database lacks, in one transaction. Defaults the user
    // deleted (LLMConfig::deleteByUser) are left out.
    void seedDefaultConfigs();
    // Forgets which defaults the user deleted and seeds again; returns how many defaults came back.
    int restoreDefaultConfigs();

    // What became of this opening's launch copy; blocks while it runs. Unchanged when none was due.
    LaunchCopyResult waitForLaunchCopy();
    // Calls `done` once the launch copy has ended: at once when it has, else on the copying thread.
    void whenLaunchCopyDone(std::function<void(const LaunchCopyResult&)> done);
    // Before the live file is copied or replaced by a flow of its own (restore, reset): stops the
    // launch copy and moves the write-ahead log into the file.
    void settleForFileCopy();

    static constexpr int snapshotRetention = 30;
    // Launch copies together may take this many times the live file's size; the newest is always kept.
    static constexpr int launchCopyBudgetFactor = 3;
    static QStringList migrationIdentifiers();

    // "$XDG_DATA_HOME/Vorel" (created 0700 when missing), its "vorel.db" and its "backups" folder.
    static QString appSupportDirectory();
    static QString databasePath();
    static QString backupsDirectory();

    // Copies the file at path into the backups folder as "vorel.db.<reason>-<UTC time>". Returns the
    // snapshot's path, or nothing when there is no file at path. Throws DatabaseError when the copy fails.
    static std::optional<QString> snapshot(const QString& reason, const QString& path);
    // The path a snapshot with that reason taken now gets.
    static QString snapshotPath(const QString& reason);
    static void pruneSnapshots();
    // Deletes launch snapshots, oldest first, until at most 30 are left and together they take at most
    // `budgetBytes`; the newest is always kept.
    static void pruneLaunchCopies(qint64 budgetBytes);
    static qint64 launchCopyBudget(const QString& livePath);
    struct Usage {
        int copies = 0;
        qint64 bytes = 0;
    };
    // The snapshots of every kind and the space they take.
    static Usage backupsUsage();
    // Snapshot files, newest first by modification time.
    static QList<QFileInfo> listSnapshots();
    // Snapshots the live file as "before-restore", then replaces it with the snapshot. Throws on failure.
    static void restoreSnapshot(const QString& snapshotPath, const QString& livePath);
    // Deletes the live file and a left-over journal or write-ahead log of it; failures are ignored.
    static void removeLiveFile(const QString& livePath);

private:
    QStringList pendingMigrations();
    void migrate();

    std::unique_ptr<DatabaseQueue> m_queue;
    std::unique_ptr<LaunchCopyJob> m_launchCopy;
};
