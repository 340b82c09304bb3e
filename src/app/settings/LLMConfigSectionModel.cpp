#include "app/settings/LLMConfigSectionModel.h"

#include "app/settings/StoreAccess.h"
#include "store/DateCoding.h"

#include <QColor>

LLMConfigSectionModel::LLMConfigSectionModel(QObject* parent) : QObject(parent) {}

QList<LLMConfigSectionModel::Group> LLMConfigSectionModel::groupedConfigs(const QList<LLMConfig>& configs) {
    QList<Group> groups;
    for (LLMProvider provider : LLMProvider::allCases()) {
        QList<LLMConfig> members;
        for (const LLMConfig& config : configs) {
            if (config.provider == provider.rawValue())
                members.append(config);
        }
        if (!members.isEmpty())
            groups.append({provider, members});
    }
    return groups;
}

QString LLMConfigSectionModel::countText(qsizetype count) {
    return QString::number(count) + (count == 1 ? QStringLiteral(" model") : QStringLiteral(" models"));
}

void LLMConfigSectionModel::setDatabase(DatabaseHandle* database) {
    if (m_database == database)
        return;
    m_database = database;
    emit databaseChanged();
}

void LLMConfigSectionModel::setGrouped(bool grouped) {
    if (m_grouped == grouped)
        return;
    m_grouped = grouped;
    showConfigs(m_configs);
    emit groupedChanged();
}

void LLMConfigSectionModel::loadConfigs() {
    try {
        const auto store = settingsstore::require(m_database);
        showConfigs(
            store->dbQueue().read([](DatabaseTransaction& db) { return LLMConfig::fetchAllOrdered(db); }));
    } catch (const std::exception& e) {
        settingsstore::printFailure("Failed to load configs: ", e);
    }
}

void LLMConfigSectionModel::showConfigs(const QList<LLMConfig>& configs) {
    const bool countChanges = configs.size() != m_configs.size();
    m_configs = configs;
    if (m_grouped) {
        QList<LLMConfig> rows;
        for (const Group& group : groupedConfigs(configs))
            rows.append(group.second);
        m_rows.setConfigs(rows);
    } else {
        m_rows.setConfigs(configs);
    }
    if (countChanges)
        emit countChanged();
}

const LLMConfig* LLMConfigSectionModel::find(const QString& configId) const {
    for (const LLMConfig& config : m_configs) {
        if (config.id == configId)
            return &config;
    }
    return nullptr;
}

bool LLMConfigSectionModel::toggleEnabled(const QString& configId) {
    try {
        const LLMConfig* loaded = find(configId);
        if (!loaded)
            throw DatabaseError("the configuration is not loaded");
        LLMConfig changed = *loaded;
        changed.isEnabled = !changed.isEnabled;
        changed.updatedAt = currentDatabaseDate();
        settingsstore::require(m_database)->dbQueue().write([&](DatabaseTransaction& db) {
            if (!changed.update(db))
                throw DatabaseError("the configuration no longer exists");
        });
    } catch (const std::exception& e) {
        settingsstore::printFailure("Failed to toggle config: ", e);
        return false;
    }
    loadConfigs();
    emit changed();
    return true;
}

bool LLMConfigSectionModel::deleteConfig(const QString& configId) {
    try {
        settingsstore::require(m_database)->dbQueue().write([&](DatabaseTransaction& db) {
            LLMConfig::deleteOne(db, configId);
        });
    } catch (const std::exception& e) {
        settingsstore::printFailure("Failed to delete config: ", e);
        return false;
    }
    loadConfigs();
    emit changed();
    return true;
}

QVariant LLMConfigSectionModel::config(const QString& configId) const {
    const LLMConfig* config = find(configId);
    return config ? QVariant::fromValue(*config) : QVariant();
}

QString LLMConfigSectionModel::providerName(const QString& provider) const {
    const auto p = LLMProvider::fromRawValue(provider);
    return p ? p->displayName() : provider;
}

QColor LLMConfigSectionModel::providerColor(const QString& provider) const {
    const auto p = LLMProvider::fromRawValue(provider);
    return colorFromHex(p ? p->color() : QStringLiteral("#888"));
}
