// The 45 default configurations and the seeding of a database that lacks some of them.
#include "TempDataDir.h"
#include "store/AppDatabase.h"
#include "store/DateCoding.h"
#include "store/DefaultPrices.h"
#include "store/LLMConfig.h"

#include <QtTest>

namespace {

QList<LLMConfig> allRows(AppDatabase& store) {
    auto rows = store.dbQueue().read([](DatabaseTransaction& db) { return LLMConfig::fetchAllOrdered(db); });
    return rows;
}

// provider|modelId -> sortOrder
QHash<QString, int> orders(const QList<LLMConfig>& rows) {
    QHash<QString, int> map;
    for (const auto& c : rows)
        map.insert(c.provider + "|" + c.modelId, c.sortOrder);
    return map;
}

LLMConfig userConfig(const QString& provider, const QString& modelId, int sortOrder) {
    LLMConfig c;
    c.id = newRecordId();
    c.name = "Mine";
    c.provider = provider;
    c.modelId = modelId;
    c.sortOrder = sortOrder;
    c.createdAt = c.updatedAt = currentDatabaseDate();
    return c;
}

} // namespace

class TestSeeding : public QObject {
    Q_OBJECT
private slots:
    void defaultListFacts();
    void emptyTableGetsWholeList();
    void secondRunAddsNothing();
    void deletedDefaultComesBackAtTheEnd();
    void userConfigOfProviderSetsStart();
    void onlyLocalConfigsNumbersFromZero();
    void failureRollsBackEverything();
    void defaultsTheUserDeletedStayDeleted();
    void pricesComeFromTheDatedTable();
    void reseedingFillsOnlyEmptyPrices();
};

void TestSeeding::defaultListFacts() {
    const auto& list = LLMConfig::defaultConfigs();
    QCOMPARE(list.size(), 45);
    QCOMPARE(&LLMConfig::defaultConfigs(), &list); // built once per process
    QSet<QString> ids, keys;
    QHash<QString, int> perProvider;
    for (const LLMConfig& c : list) {
        ids.insert(c.id);
        keys.insert(c.provider + "|" + c.modelId);
        ++perProvider[c.provider];
        const auto provider = LLMProvider::fromRawValue(c.provider);
        QVERIFY(provider && provider->needsAPIKey());
        QCOMPARE(c.baseUrl, provider->defaultBaseUrl());
        QVERIFY(!c.apiKey && !c.maxTokens && !c.tempMin && !c.tempMax);
        QCOMPARE(c.temperature, 0.7);
        QVERIFY(c.isEnabled && !c.thinkingEnabled && !c.isVariant);
        QCOMPARE(c.createdAt, list.first().createdAt);
        QCOMPARE(c.updatedAt, c.createdAt);
    }
    QCOMPARE(ids.size(), 45);
    QCOMPARE(keys.size(), 45);
    QCOMPARE(perProvider.value("openai"), 12);
    QCOMPARE(perProvider.value("anthropic"), 4);
    QCOMPARE(perProvider.value("cerebras"), 3);
    QCOMPARE(list.at(9).name, QStringLiteral("o3 Pro"));
    QCOMPARE(list.at(9).modelId, QStringLiteral("o3-pro"));
    QCOMPARE(list.at(15).modelId, QStringLiteral("claude-haiku-4-5-20251001"));
    QCOMPARE(list.at(44).sortOrder, 102);
}

void TestSeeding::emptyTableGetsWholeList() {
    TempDataDir data;
    AppDatabase store(AppDatabase::databasePath());
    store.seedDefaultConfigs();
    const auto rows = allRows(store);
    QCOMPARE(rows.size(), 45);
    for (int i = 0; i < rows.size(); ++i) {
        QCOMPARE(rows[i], LLMConfig::defaultConfigs().at(i)); // every field, sortOrder of the table included
    }
}

void TestSeeding::secondRunAddsNothing() {
    TempDataDir data;
    AppDatabase store(AppDatabase::databasePath());
    store.seedDefaultConfigs();
    const auto first = allRows(store);
    store.seedDefaultConfigs();
    QCOMPARE(allRows(store), first);
}

void TestSeeding::deletedDefaultComesBackAtTheEnd() {
    TempDataDir data;
    AppDatabase store(AppDatabase::databasePath());
    store.seedDefaultConfigs();
    // Renaming or disabling a default does not make it missing; deleting it or changing its model does.
    // The edited row keeps the id the default was seeded with in this process.
    store.dbQueue().write([](DatabaseTransaction& db) {
        for (LLMConfig c : LLMConfig::fetchAll(db)) {
            if (c.modelId == "gpt-4o")
                LLMConfig::deleteOne(db, c.id);
            if (c.modelId == "gpt-5") {
                c.name = "Renamed";
                c.isEnabled = false;
                c.update(db);
            }
            if (c.modelId == "gpt-4.1") {
                c.modelId = "gpt-4.1-2025-04-14";
                c.update(db);
            }
        }
    });
    store.seedDefaultConfigs();
    const auto rows = allRows(store);
    QCOMPARE(rows.size(), 46);
    QCOMPARE(orders(rows).value("openai|gpt-4o"), 12);
    QCOMPARE(orders(rows).value("openai|gpt-4.1"), 13);
    QCOMPARE(orders(rows).value("openai|gpt-4.1-2025-04-14"), 5);
    QCOMPARE(orders(rows).value("openai|gpt-5"), 0);
}

void TestSeeding::userConfigOfProviderSetsStart() {
    TempDataDir data;
    AppDatabase store(AppDatabase::databasePath());
    store.seedDefaultConfigs();
    store.dbQueue().write([](DatabaseTransaction& db) {
        for (const LLMConfig& c : LLMConfig::fetchAll(db)) {
            if (c.provider == "cerebras")
                LLMConfig::deleteOne(db, c.id);
        }
        userConfig("cerebras", "my-own", 5).insert(db);
    });
    store.seedDefaultConfigs();
    const auto map = orders(allRows(store));
    QCOMPARE(map.value("cerebras|llama-3.3-70b"), 6);
    QCOMPARE(map.value("cerebras|qwen-3-32b"), 7);
    QCOMPARE(map.value("cerebras|gpt-oss-120b"), 8);
    QCOMPARE(map.value("cerebras|my-own"), 5);
}

void TestSeeding::onlyLocalConfigsNumbersFromZero() {
    TempDataDir data;
    AppDatabase store(AppDatabase::databasePath());
    store.dbQueue().write([](DatabaseTransaction& db) { userConfig("ollama", "llama3", 0).insert(db); });
    store.seedDefaultConfigs();
    const auto rows = allRows(store);
    QCOMPARE(rows.size(), 46);
    const auto map = orders(rows);
    QCOMPARE(map.value("openai|gpt-5"), 0);
    QCOMPARE(map.value("openai|o4-mini"), 11);
    QCOMPARE(map.value("anthropic|claude-opus-4-7"), 0);
    QCOMPARE(map.value("anthropic|claude-haiku-4-5-20251001"), 3);
    QCOMPARE(map.value("cerebras|gpt-oss-120b"), 2);
}

void TestSeeding::failureRollsBackEverything() {
    TempDataDir data;
    AppDatabase store(AppDatabase::databasePath());
    // The insert of a default midway through the list fails.
    const LLMConfig& victim = LLMConfig::defaultConfigs().at(20);
    store.dbQueue().write([&](DatabaseTransaction& db) {
        userConfig("custom", "x", 0).insert(db);
        db.execute("CREATE TRIGGER refuse BEFORE INSERT ON llmConfig WHEN NEW.modelId = '" +
                   victim.modelId.toStdString() + "' BEGIN SELECT RAISE(ABORT, 'refused'); END");
    });
    QVERIFY_THROWS_EXCEPTION(DatabaseError, store.seedDefaultConfigs());
    QCOMPARE(allRows(store).size(), 1);
}

// The user's deletions of defaults are remembered (and only those); "Restore Default Models" forgets them.
void TestSeeding::defaultsTheUserDeletedStayDeleted() {
    TempDataDir data;
    AppDatabase store(AppDatabase::databasePath());
    store.seedDefaultConfigs();
    const auto idOf = [&](const QString& key) {
        for (const LLMConfig& c : allRows(store)) {
            if (c.provider + "|" + c.modelId == key)
                return c.id;
        }
        return QString();
    };
    const LLMConfig mine = userConfig("custom", "mine", 0);
    const QString gpt4o = idOf("openai|gpt-4o"), qwen = idOf("cerebras|qwen-3-32b");
    const QString groq = idOf("groq|llama-3.1-8b-instant");
    store.dbQueue().write([&](DatabaseTransaction& db) {
        mine.insert(db);
        QVERIFY(LLMConfig::deleteByUser(db, gpt4o));
        QVERIFY(LLMConfig::deleteByUser(db, qwen));
        QVERIFY(LLMConfig::deleteByUser(db, mine.id));
        QVERIFY(!LLMConfig::deleteByUser(db, mine.id));
        LLMConfig::deleteOne(db, groq); // not the user's doing
    });
    QCOMPARE(store.dbQueue().read([](DatabaseTransaction& db) { return LLMConfig::deletedDefaults(db); }),
             (QSet<QString>{"openai|gpt-4o", "cerebras|qwen-3-32b"}));

    store.seedDefaultConfigs();
    auto map = orders(allRows(store));
    QCOMPARE(map.size(), 43);
    QVERIFY(!map.contains("openai|gpt-4o") && !map.contains("cerebras|qwen-3-32b"));
    QVERIFY(map.contains("groq|llama-3.1-8b-instant"));

    // Also when every configuration is gone, the table is seeded without them.
    store.dbQueue().write([](DatabaseTransaction& db) { db.execute("DELETE FROM llmConfig"); });
    store.seedDefaultConfigs();
    QCOMPARE(allRows(store).size(), 43);

    QCOMPARE(store.restoreDefaultConfigs(), 2);
    map = orders(allRows(store));
    QCOMPARE(map.size(), 45);
    QCOMPARE(map.value("openai|gpt-4o"), 12); // after the provider's others, as any seeding
    QVERIFY(store.dbQueue()
                .read([](DatabaseTransaction& db) { return LLMConfig::deletedDefaults(db); })
                .isEmpty());
    QCOMPARE(store.restoreDefaultConfigs(), 0);
}

// Every price of a default comes from a row of the table that names its source and date; the others stay
// unknown, never made up.
void TestSeeding::pricesComeFromTheDatedTable() {
    QVERIFY(DefaultPrices::count() > 0);
    int priced = 0;
    for (const LLMConfig& c : LLMConfig::defaultConfigs()) {
        const auto row = DefaultPrices::of(c.provider, c.modelId);
        QCOMPARE(c.inputPriceMicros.has_value(), row.has_value());
        QCOMPARE(c.outputPriceMicros.has_value(), row.has_value());
        if (!row)
            continue;
        ++priced;
        QCOMPARE(*c.inputPriceMicros, row->inputMicros);
        QCOMPARE(*c.outputPriceMicros, row->outputMicros);
        QVERIFY2(row->source.startsWith("https://"), qPrintable(c.modelId));
        QVERIFY2(QDate::fromString(row->date, Qt::ISODate).isValid(), qPrintable(c.modelId));
    }
    // Each row is for a default model, spelled as the defaults spell it.
    QCOMPARE(priced, DefaultPrices::count());
    const auto haiku = DefaultPrices::of("anthropic", "claude-haiku-4-5-20251001");
    QVERIFY(haiku);
    QCOMPARE(haiku->inputMicros, 1'000'000);
    QCOMPARE(haiku->outputMicros, 5'000'000);
}

// A database from before prices gets the table's prices at the next start; a price the user set, or an
// older one, stays; a price the user emptied is filled again, since empty means unknown.
void TestSeeding::reseedingFillsOnlyEmptyPrices() {
    TempDataDir data;
    AppDatabase store(AppDatabase::databasePath());
    store.seedDefaultConfigs();
    const LLMConfig haiku = [&] {
        for (const LLMConfig& c : allRows(store))
            if (c.modelId == "claude-haiku-4-5-20251001")
                return c;
        return LLMConfig();
    }();
    QCOMPARE(haiku.inputPriceMicros, std::optional<qint64>(1'000'000));
    store.dbQueue().write([&](DatabaseTransaction& db) {
        db.execute("UPDATE llmConfig SET inputPriceMicros = NULL, outputPriceMicros = NULL");
        LLMConfig mine = haiku;
        mine.inputPriceMicros = 7;
        mine.outputPriceMicros = std::nullopt;
        mine.update(db);
    });
    store.seedDefaultConfigs();
    for (const LLMConfig& c : allRows(store)) {
        if (c.id == haiku.id) {
            QCOMPARE(c.inputPriceMicros, std::optional<qint64>(7)); // the user's
            QCOMPARE(c.outputPriceMicros, std::optional<qint64>(5'000'000));
            continue;
        }
        const auto row = DefaultPrices::of(c.provider, c.modelId);
        QCOMPARE(c.inputPriceMicros, row ? std::optional<qint64>(row->inputMicros) : std::nullopt);
        QCOMPARE(c.outputPriceMicros, row ? std::optional<qint64>(row->outputMicros) : std::nullopt);
    }
}

QTEST_GUILESS_MAIN(TestSeeding)
#include "SeedingTest.moc"
