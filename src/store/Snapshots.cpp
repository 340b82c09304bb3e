#include "store/AppDatabase.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <algorithm>
#include <sqlite3.h>

namespace {

const QString kSnapshotPrefix = QStringLiteral("vorel.db.");
const QString kLaunchPrefix = QStringLiteral("vorel.db.launch-");

// The files SQLite keeps next to a database: a rollback journal, or the write-ahead log and its index.
const QStringList kSideFileSuffixes = {QStringLiteral("-journal"), QStringLiteral("-wal"),
                                       QStringLiteral("-shm")};

void removeSideFiles(const QString& livePath) {
    for (const QString& suffix : kSideFileSuffixes)
        QFile::remove(livePath + suffix);
}

// Writes the pages still held in the write-ahead log (another process may hold the file open) into the
// database file, so that a copy of that one file holds every committed change. Best effort: a log that
// cannot be checkpointed leaves the copy as of the last checkpoint, which is still a whole database.
void checkpointLog(const QString& path) {
    if (!QFileInfo::exists(path + QStringLiteral("-wal")))
        return;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
        sqlite3_busy_timeout(db, DatabaseQueue::busyTimeoutMs);
        // A connection finds the log only once it has read the file.
        sqlite3_exec(db, "PRAGMA schema_version", nullptr, nullptr, nullptr);
        sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_FULL, nullptr, nullptr);
    }
    sqlite3_close(db);
}

[[noreturn]] void fail(const QString& what, const QFile& file) {
    throw DatabaseError((what + QStringLiteral(": ") + file.errorString()).toStdString());
}

} // namespace

std::optional<QString> AppDatabase::snapshot(const QString& reason, const QString& path) {
    if (!QFileInfo(path).isFile())
        return std::nullopt;
    QString stamp = QDateTime::currentDateTimeUtc().toString(Qt::ISODate); // 2025-01-31T14:05:09Z
    stamp.replace(QLatin1Char(':'), QLatin1Char('-'));
    const QString target =
        QDir(backupsDirectory()).filePath(kSnapshotPrefix + reason + QLatin1Char('-') + stamp);
    checkpointLog(path);
    QFile source(path);
    if (QFileInfo::exists(target))
        throw DatabaseError(
            ("Could not write snapshot " + target + ": a file of that name already exists").toStdString());
    if (!source.copy(target))
        fail(QStringLiteral("Could not write snapshot ") + target, source);
    QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    pruneSnapshots();
    return target;
}

void AppDatabase::pruneSnapshots() {
    int launchSeen = 0;
    for (const QFileInfo& info : listSnapshots()) {
        if (!info.fileName().startsWith(kLaunchPrefix))
            continue;
        if (++launchSeen > snapshotRetention)
            QFile::remove(info.filePath()); // a failed deletion is skipped; the rest are still tried
    }
}

QList<QFileInfo> AppDatabase::listSnapshots() {
    QDir dir(backupsDirectory());
    QList<QFileInfo> entries;
    for (const QFileInfo& info :
         dir.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System, QDir::Unsorted)) {
        if (info.fileName().startsWith(kSnapshotPrefix))
            entries.append(info);
    }
    const auto time = [](const QFileInfo& info) {
        const QDateTime modified = info.lastModified();
        return modified.isValid() ? modified.toMSecsSinceEpoch() : std::numeric_limits<qint64>::min();
    };
    std::stable_sort(entries.begin(), entries.end(),
                     [&time](const QFileInfo& a, const QFileInfo& b) { return time(a) > time(b); });
    return entries;
}

void AppDatabase::restoreSnapshot(const QString& snapshotPath, const QString& livePath) {
    if (QFileInfo::exists(livePath))
        snapshot(QStringLiteral("before-restore"), livePath);

    // Copy next to the live file first: if the copy fails, the live file is still there, untouched.
    const QString staged = livePath + QStringLiteral(".restoring");
    QFile::remove(staged);
    QFile source(snapshotPath);
    if (!source.copy(staged))
        fail(QStringLiteral("Could not copy ") + snapshotPath, source);
    QFile::setPermissions(staged, QFileDevice::ReadOwner | QFileDevice::WriteOwner);

    if (QFileInfo::exists(livePath)) {
        QFile live(livePath);
        if (!live.remove()) {
            QFile::remove(staged);
            fail(QStringLiteral("Could not remove ") + livePath, live);
        }
    }
    // A journal or log left by the replaced file must never be applied to the restored one. A connection
    // still open on the replaced file keeps its own handles to them.
    removeSideFiles(livePath);
    QFile stagedFile(staged);
    if (!stagedFile.rename(livePath))
        fail(QStringLiteral("Could not move the restored database into place"), stagedFile);
}

void AppDatabase::removeLiveFile(const QString& livePath) {
    QFile::remove(livePath);
    removeSideFiles(livePath);
}
