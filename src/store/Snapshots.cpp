#include "store/AppDatabase.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <algorithm>
#include <limits>

namespace {

const QString kSnapshotPrefix = QStringLiteral("vorel.db.");
const QString kLaunchPrefix = QStringLiteral("vorel.db.launch-");

// The files SQLite keeps beside the live one: the rollback journal, the write-ahead log and its index.
// None of them may ever be applied to another file put in its place.
void removeCompanions(const QString& livePath) {
    for (const char* suffix : {"-journal", "-wal", "-shm"})
        QFile::remove(livePath + QLatin1String(suffix));
}

[[noreturn]] void fail(const QString& what, const QFile& file) {
    throw DatabaseError((what + QStringLiteral(": ") + file.errorString()).toStdString());
}

} // namespace

std::optional<QString> AppDatabase::snapshot(const QString& reason, const QString& path) {
    if (!QFileInfo(path).isFile())
        return std::nullopt;
    const QString target = snapshotPath(reason);
    if (QFileInfo::exists(target))
        throw DatabaseError(
            ("Could not write snapshot " + target + ": a file of that name already exists").toStdString());
    if (QFileInfo(path + QStringLiteral("-wal")).size() > 0) {
        // Commits still in the write-ahead log are not in the file's bytes: SQLite reads both.
        LaunchCopyJob::copyDatabase(path, target);
    } else {
        QFile source(path);
        if (!source.copy(target))
            fail(QStringLiteral("Could not write snapshot ") + target, source);
        QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
    pruneSnapshots();
    return target;
}

QString AppDatabase::snapshotPath(const QString& reason) {
    QString stamp = QDateTime::currentDateTimeUtc().toString(Qt::ISODate); // 2025-01-31T14:05:09Z
    stamp.replace(QLatin1Char(':'), QLatin1Char('-'));
    return QDir(backupsDirectory()).filePath(kSnapshotPrefix + reason + QLatin1Char('-') + stamp);
}

void AppDatabase::pruneSnapshots() {
    pruneLaunchCopies(std::numeric_limits<qint64>::max());
}

void AppDatabase::pruneLaunchCopies(qint64 budgetBytes) {
    int kept = 0;
    qint64 total = 0;
    bool full = false;
    // Newest first: once one copy does not fit, it and every older one go, so what is left is always
    // the newest run of copies.
    for (const QFileInfo& info : listSnapshots()) {
        if (!info.fileName().startsWith(kLaunchPrefix))
            continue;
        total += info.size();
        full = full || (kept > 0 && (kept >= snapshotRetention || total > budgetBytes));
        if (full)
            QFile::remove(info.filePath()); // a failed deletion is skipped; the rest are still tried
        else
            ++kept;
    }
}

qint64 AppDatabase::launchCopyBudget(const QString& livePath) {
    return launchCopyBudgetFactor * QFileInfo(livePath).size();
}

AppDatabase::Usage AppDatabase::backupsUsage() {
    Usage usage;
    for (const QFileInfo& info : listSnapshots()) {
        if (!info.isFile())
            continue;
        ++usage.copies;
        usage.bytes += info.size();
    }
    return usage;
}

QList<QFileInfo> AppDatabase::listSnapshots() {
    QDir dir(backupsDirectory());
    QList<QFileInfo> entries;
    for (const QFileInfo& info :
         dir.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System, QDir::Unsorted)) {
        // SQLite's files beside a snapshot someone opened in place are not snapshots of their own.
        const QString name = info.fileName();
        if (name.startsWith(kSnapshotPrefix) && !name.endsWith(QLatin1String("-wal")) &&
            !name.endsWith(QLatin1String("-shm")) && !name.endsWith(QLatin1String("-journal")))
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
    removeCompanions(livePath);
    LaunchCopyJob::forgetRecord();
    QFile stagedFile(staged);
    if (!stagedFile.rename(livePath))
        fail(QStringLiteral("Could not move the restored database into place"), stagedFile);
}

void AppDatabase::removeLiveFile(const QString& livePath) {
    QFile::remove(livePath);
    removeCompanions(livePath);
    LaunchCopyJob::forgetRecord();
}
