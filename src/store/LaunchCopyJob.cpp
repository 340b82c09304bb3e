#include "store/LaunchCopyJob.h"

#include "store/AppDatabase.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <cerrno>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString kRecordName = QStringLiteral(".launch-copy");
const QString kPartialPrefix = QStringLiteral(".partial-");
const QString kLaunchPrefix = QStringLiteral("vorel.db.launch-");
constexpr int kPagesPerStep = 1024;
constexpr int kHeaderBytes = 100;

QString recordPath() {
    return QDir(AppDatabase::backupsDirectory()).filePath(kRecordName);
}

struct Record {
    QString copy;
    QString fingerprint;
};

Record readRecord() {
    QFile file(recordPath());
    Record record;
    if (!file.open(QIODevice::ReadOnly))
        return record;
    for (const QByteArray& line : file.readAll().split('\n')) {
        const qsizetype eq = line.indexOf('=');
        if (eq < 0)
            continue;
        const QString value = QString::fromUtf8(line.mid(eq + 1));
        if (line.startsWith("copy="))
            record.copy = value;
        else if (line.startsWith("fingerprint="))
            record.fingerprint = value;
    }
    return record;
}

void writeRecord(const Record& record) {
    QSaveFile file(recordPath());
    if (!file.open(QIODevice::WriteOnly))
        return;
    file.write("copy=" + record.copy.toUtf8() + "\nfingerprint=" + record.fingerprint.toUtf8() + "\n");
    file.commit(); // a record that cannot be written only costs the next start a copy
}

bool isNoSpace(int systemErrno) {
    return systemErrno == ENOSPC || systemErrno == EFBIG || systemErrno == EDQUOT;
}

// `writeErrno` is errno as the failed call left it: a failed backup step records no system error on
// either connection, while the write that failed did set errno.
[[noreturn]] void failCopy(sqlite3* connection, int rc, const QString& what, int writeErrno = 0) {
    const int systemErrno =
        connection && sqlite3_system_errno(connection) ? sqlite3_system_errno(connection) : writeErrno;
    // A failed backup step leaves the destination connection's own error unset: the code says it.
    const QString reason =
        QString::fromUtf8(connection && sqlite3_errcode(connection) != SQLITE_OK ? sqlite3_errmsg(connection)
                                                                                 : sqlite3_errstr(rc));
    const std::string message = (what + QStringLiteral(": ") + reason).toStdString();
    if (rc == SQLITE_FULL || isNoSpace(systemErrno))
        throw NoSpaceError(message);
    throw DatabaseError(message);
}

// Opens a connection for reading the live file; the busy timeout covers a checkpoint of another
// connection that holds the file for a moment.
sqlite3* openReader(const QString& path) {
    sqlite3* reader = nullptr;
    const int rc = sqlite3_open_v2(path.toUtf8().constData(), &reader, SQLITE_OPEN_READWRITE, nullptr);
    if (rc != SQLITE_OK) {
        const QString reason = QString::fromUtf8(reader ? sqlite3_errmsg(reader) : sqlite3_errstr(rc));
        sqlite3_close(reader);
        throw DatabaseError(("Could not read " + path + ": " + reason).toStdString());
    }
    sqlite3_busy_timeout(reader, DatabaseQueue::busyTimeoutMs);
    return reader;
}

// Begins a read transaction and reads from the file, which is when SQLite fixes what the transaction
// sees; later commits of other connections stay out of it.
void beginSnapshot(sqlite3* reader) {
    char* error = nullptr;
    const int rc =
        sqlite3_exec(reader, "BEGIN; SELECT count(*) FROM sqlite_master", nullptr, nullptr, &error);
    if (rc != SQLITE_OK) {
        const QString reason = QString::fromUtf8(error ? error : sqlite3_errstr(rc));
        sqlite3_free(error);
        throw DatabaseError(("Could not read the database: " + reason).toStdString());
    }
}

void closeReader(sqlite3* reader) {
    if (!reader)
        return;
    sqlite3_exec(reader, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close_v2(reader);
}

} // namespace

LaunchCopyJob::LaunchCopyJob(const QString& livePath, bool inBackground) : m_livePath(livePath) {
    removePartials();
    const QString before = fingerprint(livePath);
    const Record record = readRecord();
    QString newest;
    for (const QFileInfo& info : AppDatabase::listSnapshots()) {
        if (info.fileName().startsWith(kLaunchPrefix)) {
            newest = info.fileName();
            break;
        }
    }
    if (!before.isEmpty() && record.fingerprint == before && !newest.isEmpty() && record.copy == newest) {
        AppDatabase::pruneLaunchCopies(AppDatabase::launchCopyBudget(livePath));
        finish({LaunchCopyResult::Unchanged, {}, {}});
        return;
    }

    const QString target = AppDatabase::snapshotPath(QStringLiteral("launch"));
    sqlite3* reader = nullptr;
    try {
        if (QFileInfo::exists(target))
            throw DatabaseError(
                ("Could not write snapshot " + target + ": a file of that name already exists")
                    .toStdString());
        reader = openReader(livePath);
        beginSnapshot(reader);
    } catch (const DatabaseError& e) {
        closeReader(reader);
        finish({LaunchCopyResult::Failed, {}, e.description()});
        return;
    }
    // A commit of another process between the two readings leaves the header in doubt: the copy is
    // then recorded without one, and the next start copies again.
    const QString fingerprintNow = fingerprint(livePath) == before ? before : QString();
    if (inBackground)
        m_thread = std::thread(&LaunchCopyJob::run, this, reader, target, fingerprintNow);
    else
        run(reader, target, fingerprintNow);
}

LaunchCopyJob::~LaunchCopyJob() {
    if (m_thread.joinable())
        m_thread.join();
}

LaunchCopyResult LaunchCopyJob::wait() {
    if (m_thread.joinable())
        m_thread.join();
    std::lock_guard lock(m_mutex);
    return m_result;
}

void LaunchCopyJob::cancel() {
    m_cancel = true;
    wait();
}

void LaunchCopyJob::whenDone(std::function<void(const LaunchCopyResult&)> done) {
    std::unique_lock lock(m_mutex);
    if (m_result.outcome == LaunchCopyResult::Pending) {
        m_done = std::move(done);
        return;
    }
    const LaunchCopyResult result = m_result;
    lock.unlock();
    done(result);
}

void LaunchCopyJob::finish(LaunchCopyResult result) {
    std::unique_lock lock(m_mutex);
    m_result = result;
    auto done = std::move(m_done);
    lock.unlock();
    if (done)
        done(result);
}

void LaunchCopyJob::run(sqlite3* reader, QString target, QString fingerprint) {
    LaunchCopyResult result;
    try {
        copyDatabase(m_livePath, target, reader, [this](int, int) { return !m_cancel.load(); });
        closeReader(reader);
        reader = nullptr;
        writeRecord({QFileInfo(target).fileName(), fingerprint});
        AppDatabase::pruneLaunchCopies(AppDatabase::launchCopyBudget(m_livePath));
        result = {LaunchCopyResult::Copied, target, {}};
    } catch (const NoSpaceError& e) {
        result = {LaunchCopyResult::NoSpace, {}, e.description()};
    } catch (const DatabaseError& e) {
        result = {m_cancel ? LaunchCopyResult::Cancelled : LaunchCopyResult::Failed, {}, e.description()};
    }
    closeReader(reader);
    finish(result);
}

QString LaunchCopyJob::partialPath(const QString& target) {
    const QFileInfo info(target);
    return info.dir().filePath(kPartialPrefix + info.fileName());
}

void LaunchCopyJob::removePartials() {
    QDir dir(AppDatabase::backupsDirectory());
    for (const QString& name : dir.entryList({kPartialPrefix + QLatin1Char('*')}, QDir::Files | QDir::Hidden))
        dir.remove(name);
}

void LaunchCopyJob::forgetRecord() {
    QFile::remove(recordPath());
}

QString LaunchCopyJob::fingerprint(const QString& livePath) {
    struct stat status {};
    if (::stat(QFile::encodeName(livePath).constData(), &status) != 0)
        return {};
    // Commits still in the log are not in the file's header yet.
    if (QFileInfo(livePath + QStringLiteral("-wal")).size() > 0)
        return {};
    QFile file(livePath);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray header = file.read(kHeaderBytes);
    if (header.size() != kHeaderBytes || !header.startsWith(QByteArrayLiteral("SQLite format 3\0")))
        return {};
    return QString::fromLatin1(header.toHex()) + QStringLiteral(":%1:%2:%3")
                                                     .arg(quint64(status.st_dev))
                                                     .arg(quint64(status.st_ino))
                                                     .arg(qint64(status.st_size));
}

void LaunchCopyJob::copyDatabase(const QString& source, const QString& target, sqlite3* reader,
                                 const Progress& progress) {
    if (QFileInfo::exists(target))
        throw DatabaseError(
            ("Could not write snapshot " + target + ": a file of that name already exists").toStdString());
    const QString partial = partialPath(target);
    QFile::remove(partial);
    {
        // Owner-only before SQLite writes a byte: the copy holds the API keys.
        QFile file(partial);
        if (!file.open(QIODevice::WriteOnly))
            throw DatabaseError(
                ("Could not write snapshot " + target + ": " + file.errorString()).toStdString());
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
    sqlite3* ownReader = nullptr;
    sqlite3* dest = nullptr;
    sqlite3_backup* backup = nullptr;
    const auto cleanUp = [&] {
        if (backup)
            sqlite3_backup_finish(backup);
        sqlite3_close_v2(dest);
        sqlite3_close_v2(ownReader);
        QFile::remove(partial);
    };
    try {
        if (!reader)
            reader = ownReader = openReader(source);
        int rc = sqlite3_open_v2(partial.toUtf8().constData(), &dest, SQLITE_OPEN_READWRITE, nullptr);
        if (rc != SQLITE_OK)
            failCopy(dest, rc, QStringLiteral("Could not write snapshot ") + target);
        // The copy is not trusted before it is renamed, so it needs no journal of its own.
        sqlite3_exec(dest, "PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF", nullptr, nullptr, nullptr);
        backup = sqlite3_backup_init(dest, "main", reader, "main");
        if (!backup)
            failCopy(dest, sqlite3_errcode(dest), QStringLiteral("Could not write snapshot ") + target);
        do {
            errno = 0;
            rc = sqlite3_backup_step(backup, kPagesPerStep);
            const int stepErrno = errno;
            if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED)
                sqlite3_sleep(20);
            else if (rc != SQLITE_OK && rc != SQLITE_DONE)
                failCopy(dest, rc, QStringLiteral("Could not write snapshot ") + target, stepErrno);
            if (progress && !progress(sqlite3_backup_remaining(backup), sqlite3_backup_pagecount(backup)))
                throw DatabaseError("The copy was cancelled");
        } while (rc != SQLITE_DONE);
        errno = 0;
        rc = sqlite3_backup_finish(backup);
        const int finishErrno = errno;
        backup = nullptr;
        if (rc != SQLITE_OK)
            failCopy(dest, rc, QStringLiteral("Could not write snapshot ") + target, finishErrno);
        // A copy that opens without a write-ahead log: looking into it in place leaves no "-wal" and
        // "-shm" files beside it in the backups folder.
        errno = 0;
        rc = sqlite3_exec(dest, "PRAGMA journal_mode = DELETE", nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK)
            failCopy(dest, rc, QStringLiteral("Could not write snapshot ") + target, errno);
        rc = sqlite3_close(dest);
        dest = nullptr;
        if (rc != SQLITE_OK)
            throw DatabaseError(("Could not write snapshot " + target).toStdString());
        sqlite3_close_v2(ownReader);
        ownReader = nullptr;

        // On disk before it gets its final name: a crash of the system must not leave a named copy
        // whose pages never reached the disk.
        QFile written(partial);
        if (!written.open(QIODevice::ReadWrite) || ::fsync(written.handle()) != 0) {
            const int error = errno;
            const std::string message = ("Could not write snapshot " + target).toStdString();
            if (isNoSpace(error))
                throw NoSpaceError(message + ": no space left");
            throw DatabaseError(message);
        }
        written.close();
        if (!QFile::rename(partial, target))
            throw DatabaseError(
                ("Could not write snapshot " + target + ": a file of that name already exists")
                    .toStdString());
    } catch (...) {
        cleanUp();
        throw;
    }
}
