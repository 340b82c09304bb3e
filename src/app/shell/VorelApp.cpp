#include "app/shell/VorelApp.h"

#include "ui/MaskedFieldAccessibility.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QTimer>
#include <QUrl>
#include <QtQml/qqmlextensionplugin.h>

// The screens use the analysis views; importing their module here saves every executable that shows the
// screens from naming it again.
Q_IMPORT_QML_PLUGIN(Vorel_AnalysisPlugin)

Q_LOGGING_CATEGORY(lcStore, "vorel.store")

namespace {

QString describe(const std::exception& error) {
    return QString::fromUtf8(error.what());
}

} // namespace

VorelApp::VorelApp(QObject* parent)
    : QObject(parent), m_mlxInference(new MLXInferenceService(this)), m_alert(new AlertPresenter(this)),
      m_settingsAlert(new AlertPresenter(this)) {
    // Before the first window: the key fields must never be seen unmasked over the accessibility bus.
    MaskedFieldAccessibility::install();
    // Copies also come and go outside the application (a file manager, another start).
    auto* watcher = new QFileSystemWatcher(this);
    watcher->addPath(AppDatabase::backupsDirectory());
    connect(watcher, &QFileSystemWatcher::directoryChanged, this, &VorelApp::refreshBackupsSummary);
    refreshBackupsSummary();
}

VorelApp::~VorelApp() = default;

void VorelApp::initializeDatabase() {
    if (m_initializing || m_database)
        return;
    m_initializing = true;
    QTimer::singleShot(0, this, [this] {
        openStore();
        m_initializing = false;
    });
}

void VorelApp::openWhenShown(QQuickWindow* window) {
    if (m_database || m_waitingForFrame)
        return;
    m_waitingForFrame = true;
    const auto open = [this] {
        if (!m_waitingForFrame)
            return;
        m_waitingForFrame = false;
        initializeDatabase();
    };
    if (window)
        connect(window, &QQuickWindow::frameSwapped, this, open, Qt::SingleShotConnection);
    QTimer::singleShot(200, this, open);
}

void VorelApp::openStore() {
    std::shared_ptr<AppDatabase> database;
    try {
        database = std::make_shared<AppDatabase>(AppDatabase::databasePath());
    } catch (const std::exception& e) {
        setDbError(describe(e));
        return;
    }
    // Seeding goes in before the store is announced: the first screens read the configurations as soon
    // as they appear, and on the serialized connection they would wait for this write anyway. A failed
    // seed is recorded but the main screen still comes up.
    std::optional<QString> seedError;
    try {
        database->seedDefaultConfigs();
    } catch (const std::exception& e) {
        seedError = describe(e);
    }
    // The copy ends on its own thread; what became of it is handled here, for the store it was taken for.
    database->whenLaunchCopyDone([self = QPointer<VorelApp>(this),
                                  weak = std::weak_ptr<AppDatabase>(database)](const LaunchCopyResult& r) {
        if (VorelApp* app = self.data())
            QMetaObject::invokeMethod(
                app,
                [self, weak, r] {
                    if (self)
                        self->launchCopyDone(weak.lock(), r);
                },
                Qt::QueuedConnection);
    });
    setStore(std::move(database));
    setDbError(seedError);
}

void VorelApp::launchCopyDone(const std::shared_ptr<AppDatabase>& database, const LaunchCopyResult& result) {
    refreshBackupsSummary();
    if (!database || database != m_database)
        return;
    // Once per run of the application: a disk that stays full should not greet every reopening.
    if (result.outcome == LaunchCopyResult::NoSpace && !m_toldNoSpace) {
        m_toldNoSpace = true;
        m_alert->present({AlertPresenter::Warning,
                          QStringLiteral("No backup was made"),
                          QStringLiteral("There is not enough disk space for this start's copy of the "
                                         "database in the Backups folder, so it was left out. Vorel works "
                                         "as usual and the database is unchanged; free some space to have "
                                         "launch backups again."),
                          {QStringLiteral("OK")},
                          0,
                          -1});
    }
    emit launchCopySettled();
}

void VorelApp::refreshBackupsSummary() {
    const QString summary = describeBackups(AppDatabase::backupsUsage());
    if (summary == m_backupsSummary)
        return;
    m_backupsSummary = summary;
    emit backupsSummaryChanged();
}

QString VorelApp::describeBackups(const AppDatabase::Usage& usage) {
    if (usage.copies == 0)
        return QStringLiteral("Backups: none");
    QString size;
    if (usage.bytes < 1000) {
        size = QStringLiteral("%1 bytes").arg(usage.bytes);
    } else {
        static const char* const units[] = {"KB", "MB", "GB", "TB"};
        double value = double(usage.bytes) / 1000;
        int unit = 0;
        while (value >= 999.5 && unit < 3) {
            value /= 1000;
            ++unit;
        }
        // One decimal while it says something ("1.4 GB"), none beyond ("473 MB").
        size =
            QString::number(value, 'f', value < 9.95 ? 1 : 0) + QLatin1Char(' ') + QLatin1String(units[unit]);
    }
    return QStringLiteral("Backups: %1 %2, %3")
        .arg(usage.copies)
        .arg(usage.copies == 1 ? QStringLiteral("copy") : QStringLiteral("copies"), size);
}

void VorelApp::setStore(std::shared_ptr<AppDatabase> database) {
    if (m_handle)
        m_handle->deleteLater();
    m_database = std::move(database);
    m_handle = m_database ? new DatabaseHandle(m_database, this) : nullptr;
    if (m_handle)
        connect(m_handle, &DatabaseHandle::failureReported, this, &VorelApp::showStoreFailure);
    emit databaseChanged();
}

void VorelApp::showStoreFailure(const QString& what, const QString& reason) {
    AlertPresenter* presenter = m_settingsWindowShown ? m_settingsAlert : m_alert;
    const QString message = what + QLatin1Char('.');
    // A screen that fails on every reload would otherwise stack the same alert many times.
    if (presenter->active() && presenter->message() == message && presenter->informativeText() == reason)
        return;
    presenter->present({AlertPresenter::Warning, message, reason});
}

void VorelApp::setDbError(std::optional<QString> error) {
    if (m_dbError == error)
        return;
    m_dbError = std::move(error);
    emit dbErrorChanged();
}

void VorelApp::releaseStore() {
    setDbError(std::nullopt);
    setStore(nullptr);
}

void VorelApp::openDataFolder() {
    QDesktopServices::openUrl(QUrl::fromLocalFile(AppDatabase::appSupportDirectory()));
}

void VorelApp::openBackupsFolder() {
    QDesktopServices::openUrl(QUrl::fromLocalFile(AppDatabase::backupsDirectory()));
}

void VorelApp::restoreLatestBackup() {
    const QList<QFileInfo> snapshots = AppDatabase::listSnapshots();
    if (snapshots.isEmpty()) {
        m_alert->present(
            {AlertPresenter::Informational,
             QStringLiteral("No backups found"),
             QStringLiteral("There are no snapshots in the Backups folder yet. The first one will be "
                            "written on the next launch."),
             {QStringLiteral("OK")},
             0,
             -1});
        return;
    }
    const QFileInfo newest = snapshots.first();
    AlertPresenter::Alert confirm{
        AlertPresenter::Warning,
        QStringLiteral("Restore from ") + newest.fileName() + QStringLiteral("?"),
        QStringLiteral(
            "This replaces the current database with the snapshot above. The current database will be "
            "snapshotted first as 'before-restore' so you can roll back if needed.\n\nThe app will "
            "reinitialize after restore."),
        {QStringLiteral("Cancel"), QStringLiteral("Restore")},
        0,
        1};
    m_alert->present(confirm, [this, snapshotPath = newest.filePath()](int answer) {
        if (answer != 1)
            return;
        if (m_database)
            m_database->settleForFileCopy();
        try {
            AppDatabase::restoreSnapshot(snapshotPath, AppDatabase::databasePath());
        } catch (const std::exception& e) {
            m_alert->present({AlertPresenter::Critical,
                              QStringLiteral("Restore failed"),
                              describe(e),
                              {QStringLiteral("OK")},
                              0,
                              -1});
            refreshBackupsSummary();
            return;
        }
        releaseStore();
        refreshBackupsSummary();
    });
}

void VorelApp::resetDatabase() {
    AlertPresenter::Alert confirm{
        AlertPresenter::Critical,
        QStringLiteral("Reset Vorel database?"),
        QStringLiteral(
            "This wipes every comparison run, every result, and every API key from the local database."
            "\n\nA snapshot of the current database will be saved to the Backups folder before reset, "
            "so this is reversible via Troubleshooting → Restore Latest Backup. But if you don't "
            "restore it, the next launch's snapshot may eventually evict it (last %1 snapshots are "
            "kept).")
            .arg(AppDatabase::snapshotRetention),
        {QStringLiteral("Cancel"), QStringLiteral("Reset")},
        0,
        1};
    m_alert->present(confirm, [this](int answer) {
        if (answer != 1)
            return;
        const QString livePath = AppDatabase::databasePath();
        if (m_database)
            m_database->settleForFileCopy();
        try {
            AppDatabase::snapshot(QStringLiteral("before-reset"), livePath);
        } catch (const std::exception&) {
            // The reset goes ahead without its safety copy rather than leave the user stuck.
        }
        releaseStore();
        AppDatabase::removeLiveFile(livePath);
        refreshBackupsSummary();
    });
}
