#include "app/shell/ConfigurationsModel.h"

#include "app/shell/DatabaseHandle.h"
#include "store/AppSetting.h"
#include "store/ConfigNotifier.h"

#include <algorithm>

ConfigurationsModel::ConfigurationsModel(DatabaseHandle* database, QObject* parent)
    : QAbstractListModel(parent), m_database(database) {
    if (!database)
        return;
    connect(&ConfigNotifier::instance(), &ConfigNotifier::vorelConfigChanged, this,
            &ConfigurationsModel::reload);
    reload();
}

int ConfigurationsModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : count();
}

QVariant ConfigurationsModel::data(const QModelIndex& index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    if (role == ConfigIdRole)
        return m_configs.at(index.row()).id;
    if (role == Qt::DisplayRole || role == NameRole)
        return m_configs.at(index.row()).name;
    return {};
}

QHash<int, QByteArray> ConfigurationsModel::roleNames() const {
    return {{ConfigIdRole, "configId"}, {NameRole, "name"}};
}

void ConfigurationsModel::reload() {
    const std::shared_ptr<AppDatabase> store = m_database ? m_database->lock() : nullptr;
    if (!store)
        return;
    struct Read {
        QList<LLMConfig> configs;
        QSet<LLMProvider> excluded;
        QSet<LLMProvider> withKeys;
    };
    Read read;
    try {
        read = store->dbQueue().read([](DatabaseTransaction& db) {
            return Read{LLMConfig::fetchAllOrdered(db), AppSetting::allExcludedProviders(db),
                        AppSetting::providersWithKeys(db)};
        });
    } catch (const std::exception& e) {
        m_database->reportFailure(QStringLiteral("The model configurations could not be loaded"), e);
        return;
    }
    setContents(read.configs, read.excluded, read.withKeys);
}

void ConfigurationsModel::setContents(const QList<LLMConfig>& configs,
                                      const QSet<LLMProvider>& excludedProviders,
                                      const QSet<LLMProvider>& providersWithKeys) {
    const bool sameRows = configs.size() == m_configs.size() &&
                          std::equal(configs.cbegin(), configs.cend(), m_configs.cbegin(),
                                     [](const LLMConfig& a, const LLMConfig& b) { return a.id == b.id; });
    const bool sameSets = excludedProviders == m_excluded && providersWithKeys == m_withKeys;
    const bool wasLoaded = std::exchange(m_loaded, true);
    if (!sameRows) {
        beginResetModel();
        m_configs = configs;
        m_excluded = excludedProviders;
        m_withKeys = providersWithKeys;
        endResetModel();
        emit contentsChanged();
        return;
    }
    m_excluded = excludedProviders;
    m_withKeys = providersWithKeys;
    // One change signal over the rows that differ (all of them when the sets changed), so the lists drawn
    // from this one rebuild once however many rows changed.
    int first = sameSets ? count() : 0;
    int last = sameSets ? -1 : count() - 1;
    for (int row = 0; row < count(); ++row) {
        if (configs[row] == m_configs[row])
            continue;
        m_configs[row] = configs[row];
        first = std::min(first, row);
        last = std::max(last, row);
    }
    if (first <= last)
        emit dataChanged(index(first), index(last));
    if (first <= last || !wasLoaded)
        emit contentsChanged();
}

const LLMConfig* ConfigurationsModel::find(const QString& configId) const {
    for (const LLMConfig& config : m_configs)
        if (config.id == configId)
            return &config;
    return nullptr;
}
