#include "app/settings/MLXConfigViewModel.h"

MLXConfigViewModel::MLXConfigViewModel(QObject* parent)
    : QObject(parent), m_configs(new ConfigListModel(this)) {
    m_configs->setControl([this](const LLMConfig& config) {
        return controlFor(m_service ? m_service->state() : MLXInferenceService::State::idle(),
                          config.modelId);
    });
}

void MLXConfigViewModel::setDatabase(DatabaseHandle* database) {
    if (m_database == database)
        return;
    m_database = database;
    emit databaseChanged();
}

void MLXConfigViewModel::setMlxInference(MLXInferenceService* service) {
    if (m_service == service)
        return;
    if (m_service)
        disconnect(m_service, nullptr, this, nullptr);
    m_service = service;
    if (m_service)
        connect(m_service, &MLXInferenceService::stateChanged, m_configs, &ConfigListModel::refreshControls);
    m_configs->refreshControls();
    emit mlxInferenceChanged();
}

ConfigListModel::Control MLXConfigViewModel::controlFor(const MLXInferenceService::State& state,
                                                        const QString& modelId) {
    if (state.phase == MLXInferenceService::Ready && state.modelId == modelId)
        return ConfigListModel::Loaded;
    if (state.phase != MLXInferenceService::Loading)
        return ConfigListModel::Load;
    return ConfigListModel::Loading;
}

QString MLXConfigViewModel::notAvailableMessage() {
    return QStringLiteral("Local MLX inference is not available on this system.");
}

void MLXConfigViewModel::loadMLXConfigs() {
    const std::shared_ptr<AppDatabase> store = m_database ? m_database->lock() : nullptr;
    if (!store)
        return;
    try {
        m_configs->setConfigs(
            store->dbQueue().read([](DatabaseTransaction& db) { return LLMConfig::fetchMLX(db); }));
    } catch (const std::exception& e) {
        m_database->reportFailure(QStringLiteral("The MLX models could not be loaded"), e);
    }
}

void MLXConfigViewModel::load() {
    // Which row was pressed makes no difference: there is nothing to load, and the state goes straight
    // to the error without passing through loading.
    if (m_service)
        m_service->setState(MLXInferenceService::State::error(notAvailableMessage()));
}
