#include "app/settings/InlineAPIKeySectionModel.h"

#include "app/settings/StoreAccess.h"
#include "store/AppSetting.h"

InlineAPIKeySectionModel::InlineAPIKeySectionModel(QObject* parent)
    : KeyDrafts(parent), m_keyRows(keyedProviders()), m_filterRows(nonKeyedProviders()) {
    connect(&m_keyRows, &ProviderRowModel::savedStateChanged, this, &KeyDrafts::unsavedKeysChanged);
}

QList<LLMProvider> InlineAPIKeySectionModel::keyedProviders() {
    return LLMProvider::hostedCases();
}

QList<LLMProvider> InlineAPIKeySectionModel::nonKeyedProviders() {
    return LLMProvider::allCases().mid(LLMProvider::hostedCases().size());
}

void InlineAPIKeySectionModel::setDatabase(DatabaseHandle* database) {
    if (m_database == database)
        return;
    m_database = database;
    emit databaseChanged();
}

void InlineAPIKeySectionModel::loadKeys() {
    try {
        const auto store = settingsstore::require(m_database);
        const QSet<LLMProvider> excluded = store->dbQueue().read([this](DatabaseTransaction& db) {
            m_keyRows.readKeys(db);
            return AppSetting::allExcludedProviders(db);
        });
        for (LLMProvider provider : LLMProvider::allCases()) {
            m_keyRows.setExcluded(provider, excluded.contains(provider));
            m_filterRows.setExcluded(provider, excluded.contains(provider));
        }
    } catch (const std::exception& e) {
        DatabaseHandle::report(m_database, QStringLiteral("The API keys could not be loaded"), e);
    }
}

void InlineAPIKeySectionModel::setKey(const QString& provider, const QString& text) {
    if (const auto p = LLMProvider::fromRawValue(provider))
        m_keyRows.setKey(*p, text);
}

bool InlineAPIKeySectionModel::saveKey(const QString& provider) {
    const auto p = LLMProvider::fromRawValue(provider);
    if (!p || !m_keyRows.contains(*p))
        return false;
    const QString text = m_keyRows.key(*p);
    try {
        settingsstore::require(m_database)->dbQueue().write([&](DatabaseTransaction& db) {
            AppSetting::setValue(text, p->apiKeySettingKey(), db);
        });
    } catch (const std::exception& e) {
        DatabaseHandle::report(m_database, QStringLiteral("The API key could not be saved"), e);
        return false;
    }
    m_keyRows.markSaved(*p);
    emit saved();
    return true;
}

bool InlineAPIKeySectionModel::saveUnsavedKeys() {
    const QList<LLMProvider> providers = m_keyRows.unsaved();
    if (providers.isEmpty())
        return true;
    try {
        settingsstore::require(m_database)->dbQueue().write([&](DatabaseTransaction& db) {
            for (LLMProvider provider : providers)
                AppSetting::setValue(m_keyRows.key(provider), provider.apiKeySettingKey(), db);
        });
    } catch (const std::exception& e) {
        DatabaseHandle::report(m_database, QStringLiteral("The API key could not be saved"), e);
        return false;
    }
    for (LLMProvider provider : providers)
        m_keyRows.markSaved(provider);
    emit saved();
    return true;
}

void InlineAPIKeySectionModel::setExcluded(const QString& provider, bool excluded) {
    const auto p = LLMProvider::fromRawValue(provider);
    if (!p)
        return;
    m_keyRows.setExcluded(*p, excluded);
    m_filterRows.setExcluded(*p, excluded);
    saveExclusion(*p, excluded);
}

bool InlineAPIKeySectionModel::saveExclusion(LLMProvider provider, bool excluded) {
    try {
        settingsstore::require(m_database)->dbQueue().write([&](DatabaseTransaction& db) {
            AppSetting::setProviderExcluded(provider, excluded, db);
        });
    } catch (const std::exception& e) {
        DatabaseHandle::report(m_database,
                               QStringLiteral("The choice of providers to compare could not be saved"), e);
        return false;
    }
    emit saved();
    return true;
}
