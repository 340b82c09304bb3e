#include "app/settings/ConfigListModel.h"

ConfigListModel::ConfigListModel(QObject* parent) : QAbstractListModel(parent) {}

void ConfigListModel::setConfigs(const QList<LLMConfig>& configs) {
    const bool sameRows = configs.size() == m_configs.size() &&
                          std::equal(configs.cbegin(), configs.cend(), m_configs.cbegin(),
                                     [](const LLMConfig& a, const LLMConfig& b) { return a.id == b.id; });
    if (!sameRows) {
        const int before = count();
        beginResetModel();
        m_configs = configs;
        m_controls.clear();
        for (const LLMConfig& config : m_configs)
            m_controls.append(controlOf(config));
        endResetModel();
        if (count() != before)
            emit countChanged();
        return;
    }
    for (int row = 0; row < count(); ++row) {
        if (configs[row] == m_configs[row])
            continue;
        m_configs[row] = configs[row];
        m_controls[row] = controlOf(m_configs[row]);
        emit dataChanged(index(row), index(row));
    }
}

int ConfigListModel::rowOf(const QString& configId) const {
    for (int row = 0; row < count(); ++row) {
        if (m_configs[row].id == configId)
            return row;
    }
    return -1;
}

void ConfigListModel::refreshControls() {
    for (int row = 0; row < count(); ++row) {
        const Control control = controlOf(m_configs[row]);
        if (control == m_controls[row])
            continue;
        m_controls[row] = control;
        emit dataChanged(index(row), index(row), {ControlRole});
    }
}

int ConfigListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : count();
}

QVariant ConfigListModel::data(const QModelIndex& index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const LLMConfig& config = m_configs.at(index.row());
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
    case ControlRole:
        return int(m_controls.at(index.row()));
    default:
        return {};
    }
}

QHash<int, QByteArray> ConfigListModel::roleNames() const {
    return {{ConfigIdRole, "configId"}, {NameRole, "name"},           {ModelIdRole, "modelId"},
            {DetailRole, "detail"},     {IsEnabledRole, "isEnabled"}, {ControlRole, "control"}};
}
