#include "store/AppSetting.h"

#include "store/RecordCoding.h"

using namespace recordcoding;

std::optional<QString> AppSetting::getValue(const QString& key, DatabaseTransaction& db) {
    SQLite::Statement s = db.prepare("SELECT value FROM settings WHERE key = :key");
    bind(s, ":key", key);
    if (!s.executeStep())
        return std::nullopt;
    return Row(s).text("value");
}

void AppSetting::setValue(const QString& value, const QString& key, DatabaseTransaction& db) {
    // Keys and exclusions decide which configurations can run.
    for (const LLMProvider& provider : LLMProvider::allCases()) {
        if (key == provider.apiKeySettingKey() || key == provider.excludedSettingKey()) {
            db.noteConfigurationChange();
            break;
        }
    }
    SQLite::Statement find = db.prepare("SELECT id FROM settings WHERE key = :key");
    bind(find, ":key", key);
    if (find.executeStep()) {
        const QString id = Row(find).text("id");
        find.reset();
        SQLite::Statement update =
            db.prepare("UPDATE settings SET id = :id, key = :key, value = :value WHERE id = :id");
        bind(update, ":id", id);
        bind(update, ":key", key);
        bind(update, ":value", value);
        update.exec();
        return;
    }
    SQLite::Statement insert = db.prepare("INSERT INTO settings (id, key, value) VALUES (:id, :key, :value)");
    bind(insert, ":id", newRecordId());
    bind(insert, ":key", key);
    bind(insert, ":value", value);
    insert.exec();
}

void AppSetting::setProviderExcluded(LLMProvider provider, bool excluded, DatabaseTransaction& db) {
    setValue(excluded ? QStringLiteral("true") : QStringLiteral("false"), provider.excludedSettingKey(), db);
}

QSet<LLMProvider> AppSetting::allExcludedProviders(DatabaseTransaction& db) {
    QSet<LLMProvider> excluded;
    for (const LLMProvider& p : LLMProvider::allCases()) {
        if (getValue(p.excludedSettingKey(), db) == QStringLiteral("true"))
            excluded.insert(p);
    }
    return excluded;
}

QSet<LLMProvider> AppSetting::providersWithKeys(DatabaseTransaction& db) {
    QSet<LLMProvider> withKeys;
    for (const LLMProvider& p : LLMProvider::hostedCases()) {
        const auto key = getValue(p.apiKeySettingKey(), db);
        if (key && !key->isEmpty())
            withKeys.insert(p);
    }
    return withKeys;
}

const QString AppSetting::streamAnswersKey = QStringLiteral("stream-answers");

bool AppSetting::streamAnswers(DatabaseTransaction& db) {
    return getValue(streamAnswersKey, db).value_or(QStringLiteral("true")) != QLatin1String("false");
}

void AppSetting::setStreamAnswers(bool on, DatabaseTransaction& db) {
    setValue(on ? QStringLiteral("true") : QStringLiteral("false"), streamAnswersKey, db);
}
