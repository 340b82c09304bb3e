#include "app/settings/LLMConfigSectionModel.h"

#include "app/settings/DeleteConfirmation.h"
#include "app/settings/StoreAccess.h"
#include "store/DateCoding.h"

#include <QColor>
#include <QPointer>

LLMConfigSectionModel::LLMConfigSectionModel(QObject* parent)
    : QObject(parent), m_confirmation(new AlertPresenter(this)) {
    connect(&m_rows, &ConfigRowsProxy::rowsRefreshed, this, [this] {
        if (std::exchange(m_count, configs().size()) != m_count)
            emit countChanged();
    });
}

QString LLMConfigSectionModel::countText(qsizetype count) {
    return QString::number(count) + (count == 1 ? QStringLiteral(" model") : QStringLiteral(" models"));
}

void LLMConfigSectionModel::setDatabase(DatabaseHandle* database) {
    if (m_database == database)
        return;
    m_database = database;
    m_rows.setSource(database ? database->configurations() : nullptr);
    emit databaseChanged();
}

void LLMConfigSectionModel::setGrouped(bool grouped) {
    if (m_rows.grouped() == grouped)
        return;
    m_rows.setGrouped(grouped);
    emit groupedChanged();
}

QList<LLMConfig> LLMConfigSectionModel::configs() const {
    return m_rows.source() ? m_rows.source()->configs() : QList<LLMConfig>();
}

void LLMConfigSectionModel::loadConfigs() {
    try {
        settingsstore::require(m_database);
    } catch (const std::exception& e) {
        DatabaseHandle::report(m_database, QStringLiteral("The model configurations could not be loaded"), e);
        return;
    }
    m_database->configurations()->reload();
}

const LLMConfig* LLMConfigSectionModel::find(const QString& configId) const {
    return m_rows.source() ? m_rows.source()->find(configId) : nullptr;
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
    reportChange();
    return true;
}

void LLMConfigSectionModel::reportChange() {
    emit changed();
}

void LLMConfigSectionModel::reloadAfterSave() {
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
    if (restored > 0)
        reportChange();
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
