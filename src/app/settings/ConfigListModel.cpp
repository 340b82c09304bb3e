#include "app/settings/ConfigListModel.h"

ConfigListModel::ConfigListModel(Filter filter, QObject* parent)
    : ConfigRowsProxy(parent), m_filter(std::move(filter)) {}

void ConfigListModel::refreshControls() {
    for (int row = 0; row < count(); ++row) {
        const LLMConfig& config = this->config(row);
        const Control control = controlOf(config);
        if (m_shown.value(config.id, NoControl) == control)
            continue;
        m_shown.insert(config.id, control);
        emit dataChanged(index(row), index(row), {ControlRole});
    }
}

QVariant ConfigListModel::data(const QModelIndex& index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const LLMConfig& config = this->config(index.row());
    switch (role) {
    case ConfigIdRole:
        return config.id;
    case Qt::DisplayRole:
    case NameRole:
        return config.name;
    case ModelIdRole:
        return config.modelId;
    case DetailRole: {
        const auto provider = LLMProvider::fromRawValue(config.provider);
        return (provider ? provider->displayName() : config.provider) + QStringLiteral(" / ") +
               config.modelId;
    }
    case IsEnabledRole:
        return config.isEnabled;
    case ControlRole: {
        const Control control = controlOf(config);
        m_shown.insert(config.id, control);
        return int(control);
    }
    default:
        return {};
    }
}

QHash<int, QByteArray> ConfigListModel::roleNames() const {
    return {{ConfigIdRole, "configId"}, {NameRole, "name"},           {ModelIdRole, "modelId"},
            {DetailRole, "detail"},     {IsEnabledRole, "isEnabled"}, {ControlRole, "control"}};
}
