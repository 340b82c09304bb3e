#include "app/settings/MLXConfigViewModel.h"

MLXConfigViewModel::MLXConfigViewModel(QObject* parent)
    : QObject(parent),
      m_configs(new ConfigListModel(
          [](const LLMConfig& config) { return config.provider == LLMProvider(LLMProvider::mlx).rawValue(); },
          this)) {
    m_configs->setControl([this](const LLMConfig& config) {
        return controlFor(m_service ? m_service->state() : MLXInferenceService::State::idle(),
                          config.modelId);
    });
}

void MLXConfigViewModel::setDatabase(DatabaseHandle* database) {
    if (m_database == database)
        return;
    m_database = database;
    m_configs->setSource(database ? database->configurations() : nullptr);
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
    if (m_database && m_database->lock())
        m_database->configurations()->reload();
}

void MLXConfigViewModel::load() {
    // Which row was pressed makes no difference: there is nothing to load, and the state goes straight
    // to the error without passing through loading.
    if (m_service)
        m_service->setState(MLXInferenceService::State::error(notAvailableMessage()));
}
