#include "app/settings/LLMConfigSectionModel.h"

#include "app/settings/DeleteConfirmation.h"
#include "app/settings/StoreAccess.h"
#include "store/ConfigNotifier.h"
#include "store/DateCoding.h"

#include <QColor>
#include <QPointer>

LLMConfigSectionModel::LLMConfigSectionModel(QObject* parent)
    : QObject(parent), m_confirmation(new AlertPresenter(this)) {}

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
        DatabaseHandle::report(m_database, QStringLiteral("The model configurations could not be loaded"), e);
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
        DatabaseHandle::report(m_database,
                               QStringLiteral("The model configuration could not be turned on or off"), e);
        return false;
    }
    loadConfigs();
    reportChange();
    return true;
}

void LLMConfigSectionModel::reportChange() {
    emit changed();
    if (m_announces)
        ConfigNotifier::post();
}

void LLMConfigSectionModel::reloadAfterSave() {
    loadConfigs();
    reportChange();
}

void LLMConfigSectionModel::requestDelete(const QString& configId) {
    const LLMConfig* config = find(configId);
    if (!config || m_confirmation->active())
        return;
    m_confirmation->present(deleteconfirmation::alertFor(*config),
                            [self = QPointer<LLMConfigSectionModel>(this), configId](int answer) {
                                if (self && answer == deleteconfirmation::Delete)
                                    self->deleteConfig(configId);
                            });
}

bool LLMConfigSectionModel::deleteConfig(const QString& configId) {
    try {
        settingsstore::require(m_database)->dbQueue().write([&](DatabaseTransaction& db) {
            LLMConfig::deleteByUser(db, configId);
        });
    } catch (const std::exception& e) {
        DatabaseHandle::report(m_database, QStringLiteral("The model configuration could not be deleted"), e);
        return false;
    }
    loadConfigs();
    reportChange();
    return true;
}

int LLMConfigSectionModel::restoreDefaults() {
    int restored = 0;
    try {
        restored = settingsstore::require(m_database)->restoreDefaultConfigs();
    } catch (const std::exception& e) {
        DatabaseHandle::report(m_database, QStringLiteral("The default models could not be restored"), e);
        m_restoreText =
            QStringLiteral("Could not restore the default models: ") + QString::fromUtf8(e.what());
        emit restoreTextChanged();
        return 0;
    }
    m_restoreText = restored == 0   ? QStringLiteral("Every default model is already there")
                    : restored == 1 ? QStringLiteral("1 default model restored")
                                    : QString::number(restored) + QStringLiteral(" default models restored");
    emit restoreTextChanged();
    if (restored > 0) {
        loadConfigs();
        reportChange();
    }
    return restored;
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
