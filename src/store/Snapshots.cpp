#include "store/AppDatabase.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <algorithm>

namespace {

const QString kSnapshotPrefix = QStringLiteral("vorel.db.");
const QString kLaunchPrefix = QStringLiteral("vorel.db.launch-");

QString journalPath(const QString& livePath) {
    return livePath + QStringLiteral("-journal");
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
    // A journal left by the replaced file must never be applied to the restored one.
    QFile::remove(journalPath(livePath));
    QFile stagedFile(staged);
    if (!stagedFile.rename(livePath))
        fail(QStringLiteral("Could not move the restored database into place"), stagedFile);
}

void AppDatabase::removeLiveFile(const QString& livePath) {
    QFile::remove(livePath);
    QFile::remove(journalPath(livePath));
}
