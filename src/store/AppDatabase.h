#pragma once

#include "store/DatabaseQueue.h"

#include <QFileInfo>
#include <QList>
#include <QString>
#include <optional>

// The store: owns the one serialized connection to "vorel.db" and the folder and snapshot operations.
// Opening takes a launch snapshot of an existing file (unless told not to), then opens and migrates it.
class AppDatabase {
public:
    // The command line opens the store on every call and leaves the launch copies to the window.
    enum class LaunchCopy { take, skip };

    explicit AppDatabase(const QString& path,
                         LaunchCopy launchCopy = LaunchCopy::take); // throws DatabaseError
    ~AppDatabase();
    AppDatabase(const AppDatabase&) = delete;
    AppDatabase& operator=(const AppDatabase&) = delete;

    DatabaseQueue& dbQueue() { return *m_queue; }
    QString path() const { return m_queue->path(); }

    // Writes the default configurations the database lacks, in one transaction.
    void seedDefaultConfigs();

    static constexpr int snapshotRetention = 30;
    static QStringList migrationIdentifiers();

    // "$XDG_DATA_HOME/Vorel" (created 0700 when missing), its "vorel.db" and its "backups" folder.
    static QString appSupportDirectory();
    static QString databasePath();
    static QString backupsDirectory();

    // Copies the file at path into the backups folder as "vorel.db.<reason>-<UTC time>". Returns the
    // snapshot's path, or nothing when there is no file at path. Throws DatabaseError when the copy fails.
    static std::optional<QString> snapshot(const QString& reason, const QString& path);
    static void pruneSnapshots();
    // Snapshot files, newest first by modification time.
    static QList<QFileInfo> listSnapshots();
    // Snapshots the live file as "before-restore", then replaces it with the snapshot. Throws on failure.
    static void restoreSnapshot(const QString& snapshotPath, const QString& livePath);
    // Deletes the live file and the journal, write-ahead log and shared-memory files left of it; failures
    // are ignored.
    static void removeLiveFile(const QString& livePath);

private:
    void migrate(bool copyBeforeChange);

    std::unique_ptr<DatabaseQueue> m_queue;
};
