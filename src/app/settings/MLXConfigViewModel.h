#pragma once

#include "app/settings/ConfigListModel.h"
#include "app/shell/DatabaseHandle.h"
#include "invoke/MLXInferenceService.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

// State and operations of the "MLX Local" settings tab: the "mlx" configurations, each with the control
// its row shows for the service's current state, and "Load", which can only end in the not-available
// error since local inference is a placeholder.
class MLXConfigViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(DatabaseHandle* database READ database WRITE setDatabase NOTIFY databaseChanged)
    Q_PROPERTY(
        MLXInferenceService* mlxInference READ mlxInference WRITE setMlxInference NOTIFY mlxInferenceChanged)
    // Rows with `control` Loaded (the service holds this model), Loading (the service is loading
    // something) or Load.
    Q_PROPERTY(ConfigListModel* mlxConfigs READ mlxConfigs CONSTANT)
    Q_PROPERTY(QString notAvailableText READ notAvailableMessage CONSTANT)

public:
    explicit MLXConfigViewModel(QObject* parent = nullptr);

    DatabaseHandle* database() const { return m_database; }
    void setDatabase(DatabaseHandle* database);
    MLXInferenceService* mlxInference() const { return m_service; }
    void setMlxInference(MLXInferenceService* service);
    ConfigListModel* mlxConfigs() const { return m_configs; }

    // The row's control for a service state: the first matching case wins.
    static ConfigListModel::Control controlFor(const MLXInferenceService::State& state,
                                               const QString& modelId);
    // What the user is told on a system without local MLX inference (every system this build runs on):
    // a sentence for them, not a note on how to build the feature in.
    static QString notAvailableMessage();

    Q_INVOKABLE void loadMLXConfigs();
    // What "Load" on any row does.
    Q_INVOKABLE void load();

signals:
    void databaseChanged();
    void mlxInferenceChanged();

private:
    QPointer<DatabaseHandle> m_database;
    QPointer<MLXInferenceService> m_service;
    ConfigListModel* m_configs;
};
