#pragma once

#include "app/settings/ConfigListModel.h"
#include "app/settings/OllamaModelList.h"
#include "app/shell/AlertPresenter.h"
#include "app/shell/DatabaseHandle.h"
#include "invoke/CancellationToken.h"
#include "invoke/HttpClient.h"

#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QtQml/qqmlregistration.h>
#include <algorithm>
#include <memory>

#include <QCoroTask>

// State and operations of the "Local Models" settings section: the Ollama check with its discovered
// models, one-click adding, and the stored "ollama" and "mlx" configurations. `changed` is emitted once
// after every successful add, toggle or delete.
class LocalModelsViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(DatabaseHandle* database READ database WRITE setDatabase NOTIFY databaseChanged)
    Q_PROPERTY(OllamaStatus ollamaStatus READ ollamaStatus NOTIFY ollamaStatusChanged)
    Q_PROPERTY(int modelCount READ modelCount NOTIFY ollamaStatusChanged)
    // The badge: "Running (3 models)", "Not running", or empty.
    Q_PROPERTY(QString statusText READ statusText NOTIFY ollamaStatusChanged)
    Q_PROPERTY(OllamaContent ollamaContent READ ollamaContent NOTIFY ollamaStatusChanged)
    Q_PROPERTY(OllamaModelList* ollamaModels READ ollamaModels CONSTANT)
    Q_PROPERTY(ConfigListModel* localConfigs READ localConfigs CONSTANT)
    // Where the check asks; starts at the process-wide address of OllamaDiscovery::endpoint().
    Q_PROPERTY(QUrl ollamaAddress READ ollamaAddress WRITE setOllamaAddress NOTIFY ollamaAddressChanged)
    // Where the delete confirmation is shown.
    Q_PROPERTY(AlertPresenter* confirmation READ confirmation CONSTANT)

public:
    enum OllamaStatus { Unknown, Checking, Running, NotRunning };
    Q_ENUM(OllamaStatus)
    // What the Ollama group shows below its header.
    enum OllamaContent { NoContent, CheckingContent, ChipsContent, NoModelsContent, NotRunningContent };
    Q_ENUM(OllamaContent)

    explicit LocalModelsViewModel(QObject* parent = nullptr);
    ~LocalModelsViewModel() override;

    DatabaseHandle* database() const { return m_database; }
    void setDatabase(DatabaseHandle* database);
    OllamaStatus ollamaStatus() const { return m_status; }
    int modelCount() const { return std::max(m_modelCount, 0); }
    QString statusText() const;
    OllamaContent ollamaContent() const;
    OllamaModelList* ollamaModels() const { return m_models; }
    ConfigListModel* localConfigs() const { return m_configs; }
    QUrl ollamaAddress() const { return m_address; }
    AlertPresenter* confirmation() const { return m_confirmation; }
    void setOllamaAddress(const QUrl& address);

    // What the section runs when it appears: the stored configurations, then a check.
    Q_INVOKABLE void appear();
    // Reads the stored configurations again (the list also follows every stored change on its own).
    Q_INVOKABLE void loadLocalConfigs();
    // Starts a check; a check already running carries on, and whichever ends last sets the state.
    Q_INVOKABLE void checkOllama();
    QCoro::Task<void> runCheck();
    Q_INVOKABLE void addOllamaModel(const QString& name);
    // Both by the configuration's id.
    Q_INVOKABLE void toggleEnabled(const QString& configId);
    Q_INVOKABLE void deleteConfig(const QString& configId);
    // Asks first; deletes on "Delete".
    Q_INVOKABLE void requestDelete(const QString& configId);
    // "Get Ollama": the server's download page, in the browser.
    Q_INVOKABLE void openOllamaSite();
    static QUrl ollamaSite();

signals:
    void databaseChanged();
    void ollamaStatusChanged();
    void ollamaAddressChanged();
    void changed();

private:
    // `names`, when given, replaces the discovered models in the same step.
    void setStatus(OllamaStatus status, int modelCount = 0, const QStringList* names = nullptr);
    // Stores a change through `write` and reports it (the list follows the store). Failures are dropped.
    template <class F> void changeQuietly(F&& write);
    void showAddedModels();

    QPointer<DatabaseHandle> m_database;
    OllamaStatus m_status = Unknown;
    int m_modelCount = 0; // -1: Ollama answered with a list that could not be read
    OllamaModelList* m_models;
    ConfigListModel* m_configs;
    QUrl m_address;
    AlertPresenter* m_confirmation;
    std::shared_ptr<HttpClient> m_client;
    // Cancelled when the section goes away, so a check in flight stops and touches nothing.
    CancellationToken m_cancel;
};
