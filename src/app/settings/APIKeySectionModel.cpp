#include "app/settings/APIKeySectionModel.h"

#include "app/settings/StoreAccess.h"
#include "store/AppSetting.h"

#include <QTimer>

APIKeySectionModel::APIKeySectionModel(QObject* parent)
    : KeyDrafts(parent), m_keyRows(LLMProvider::hostedCases()) {
    connect(&m_keyRows, &ProviderRowModel::savedStateChanged, this, &KeyDrafts::unsavedKeysChanged);
}

void APIKeySectionModel::setDatabase(DatabaseHandle* database) {
    if (m_database == database)
        return;
    m_database = database;
    emit databaseChanged();
}

void APIKeySectionModel::loadKeys() {
    try {
        settingsstore::require(m_database)->dbQueue().read([this](DatabaseTransaction& db) {
            m_keyRows.readKeys(db);
        });
    } catch (const std::exception& e) {
        DatabaseHandle::report(m_database, QStringLiteral("The API keys could not be loaded"), e);
    }
}

void APIKeySectionModel::setKey(const QString& provider, const QString& text) {
    if (const auto p = LLMProvider::fromRawValue(provider))
        m_keyRows.setKey(*p, text);
}

bool APIKeySectionModel::saveKeys() {
    try {
        settingsstore::require(m_database)->dbQueue().write([this](DatabaseTransaction& db) {
            for (const ProviderRowModel::Row& row : m_keyRows.rows()) {
                if (!row.key.isEmpty())
                    AppSetting::setValue(row.key, row.provider.apiKeySettingKey(), db);
            }
        });
    } catch (const std::exception& e) {
        DatabaseHandle::report(m_database, QStringLiteral("The API keys could not be saved"), e);
        return false;
    }
    for (LLMProvider provider : m_keyRows.unsaved(true))
        m_keyRows.markSaved(provider);
    setSaved(true);
    QTimer::singleShot(m_savedDisplayMs, this, [this] { setSaved(false); });
    return true;
}

void APIKeySectionModel::setSaved(bool saved) {
    if (m_saved == saved)
        return;
    m_saved = saved;
    emit savedChanged();
}
