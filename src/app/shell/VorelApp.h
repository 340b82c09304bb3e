#pragma once

#include "app/shell/AlertPresenter.h"
#include "app/shell/DatabaseHandle.h"
#include "invoke/MLXInferenceService.h"
#include "store/AppDatabase.h"

#include <QObject>
#include <QPointer>
#include <QQuickWindow>
#include <QtQml/qqmlregistration.h>
#include <memory>
#include <optional>

// The process-wide state of the application: the open store, the last start-up error and the one
// local-inference service. The main window shows the main screen exactly while a store is open, the
// error screen while only an error is set, and the loading screen otherwise.
class VorelApp : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(DatabaseHandle* database READ database NOTIFY databaseChanged)
    Q_PROPERTY(QString dbError READ dbErrorText NOTIFY dbErrorChanged)
    Q_PROPERTY(bool hasDbError READ hasDbError NOTIFY dbErrorChanged)
    Q_PROPERTY(MLXInferenceService* mlxInference READ mlxInference CONSTANT)
    Q_PROPERTY(AlertPresenter* alert READ alert CONSTANT)
    // The settings window's own alerts: a store failure while that window is shown is told there, where the
    // user is looking, instead of behind it in the main window.
    Q_PROPERTY(AlertPresenter* settingsAlert READ settingsAlert CONSTANT)
    Q_PROPERTY(bool settingsWindowShown MEMBER m_settingsWindowShown NOTIFY settingsWindowShownChanged)
    // "Backups: 3 copies, 1.4 GB": the snapshots in the backups folder and the space they take.
    Q_PROPERTY(QString backupsSummary READ backupsSummary NOTIFY backupsSummaryChanged)

public:
    explicit VorelApp(QObject* parent = nullptr);
    ~VorelApp() override;

    DatabaseHandle* database() const { return m_handle; }
    std::shared_ptr<AppDatabase> store() const { return m_database; }
    const std::optional<QString>& dbError() const { return m_dbError; }
    QString dbErrorText() const { return m_dbError.value_or(QString()); }
    bool hasDbError() const { return m_dbError.has_value(); }
    MLXInferenceService* mlxInference() const { return m_mlxInference; }
    AlertPresenter* alert() const { return m_alert; }
    AlertPresenter* settingsAlert() const { return m_settingsAlert; }
    QString backupsSummary() const { return m_backupsSummary; }
    static QString describeBackups(const AppDatabase::Usage& usage);

    // Opens the store on the next turn of the event loop; a request while the store is open or being
    // opened does nothing, so two openings never run at once.
    Q_INVOKABLE void initializeDatabase();
    // Called by the loading screen when it appears. Opening the store blocks the event loop for a
    // moment, so it starts once the window has drawn that screen, or after 200 ms should no frame come
    // (a minimised window draws none).
    Q_INVOKABLE void openWhenShown(QQuickWindow* window);

    // Reads the backups folder again.
    Q_INVOKABLE void refreshBackupsSummary();
    Q_INVOKABLE void openDataFolder();
    Q_INVOKABLE void openBackupsFolder();
    // The two troubleshooting flows; each asks for confirmation through `alert` first.
    Q_INVOKABLE void restoreLatestBackup();
    Q_INVOKABLE void resetDatabase();

signals:
    void databaseChanged();
    void dbErrorChanged();
    void backupsSummaryChanged();
    void settingsWindowShownChanged();
    // The launch copy of the open store has ended, whatever became of it.
    void launchCopySettled();

private:
    void openStore();
    void setStore(std::shared_ptr<AppDatabase> database);
    void setDbError(std::optional<QString> error);
    // Closes the connection and clears the error: the loading screen comes back and reopens.
    void releaseStore();
    // A read or write of a screen failed: the user is told in an alert (one per distinct failure at a time).
    void showStoreFailure(const QString& what, const QString& reason);
    void launchCopyDone(const std::shared_ptr<AppDatabase>& database, const LaunchCopyResult& result);

    std::shared_ptr<AppDatabase> m_database;
    QPointer<DatabaseHandle> m_handle;
    std::optional<QString> m_dbError;
    MLXInferenceService* m_mlxInference;
    AlertPresenter* m_alert;
    AlertPresenter* m_settingsAlert;
    bool m_settingsWindowShown = false;
    bool m_initializing = false;
    bool m_waitingForFrame = false;
    bool m_toldNoSpace = false;
    QString m_backupsSummary;
};
