// The settings view models without a window: parsing and trimming of the dialog fields, the provider
// rules of the add form, grouping, key and exclusion storage, and the failure lines.
#include "LogCapture.h"
#include "TempDataDir.h"
#include "app/settings/APIKeySectionModel.h"
#include "app/settings/InlineAPIKeySectionModel.h"
#include "app/settings/LLMConfigForm.h"
#include "app/settings/LLMConfigSectionModel.h"
#include "app/shell/ConfigurationsModel.h"
#include "store/AppSetting.h"
#include "store/ConfigNotifier.h"
#include "store/DateCoding.h"

#include <QAbstractItemModelTester>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QtTest>
#include <cmath>
#include <limits>

using OptInt = std::optional<qint64>;
using OptReal = std::optional<double>;
Q_DECLARE_METATYPE(OptInt)
Q_DECLARE_METATYPE(OptReal)

namespace {

LLMConfig makeConfig(const QString& name, const QString& provider, int sortOrder = 0) {
    LLMConfig c;
    c.id = newRecordId();
    c.name = name;
    c.provider = provider;
    c.modelId = name.toLower();
    c.sortOrder = sortOrder;
    c.createdAt = c.updatedAt = decodeDatabaseDate(QStringLiteral("2024-01-02 03:04:05.000")).value();
    return c;
}

} // namespace

class TestSettingsModels : public QObject {
    Q_OBJECT

private slots:
    void init() {
        m_dataDir = std::make_unique<TempDataDir>();
        m_store = std::make_shared<AppDatabase>(AppDatabase::databasePath());
        m_handle = std::make_unique<DatabaseHandle>(m_store);
    }
    void cleanup() {
        m_handle.reset();
        m_store.reset();
        m_dataDir.reset();
    }

    void maxTokensParsing_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<OptInt>("expected");
        QTest::newRow("empty") << "" << OptInt();
        QTest::newRow("plain") << "100" << OptInt(100);
        QTest::newRow("leading space") << " 100" << OptInt();
        QTest::newRow("trailing space") << "100 " << OptInt();
        QTest::newRow("fraction") << "1.5" << OptInt();
        QTest::newRow("negative kept") << "-5" << OptInt(-5);
        QTest::newRow("zero kept") << "0" << OptInt(0);
        QTest::newRow("plus sign") << "+7" << OptInt(7);
        QTest::newRow("sign alone") << "-" << OptInt();
        QTest::newRow("two signs") << "+-1" << OptInt();
        QTest::newRow("exponent") << "1e3" << OptInt();
        QTest::newRow("hex") << "0x10" << OptInt();
        QTest::newRow("fullwidth digits") << QString::fromUtf8("１２") << OptInt();
        QTest::newRow("largest") << "9223372036854775807" << OptInt(std::numeric_limits<qint64>::max());
        QTest::newRow("one past largest") << "9223372036854775808" << OptInt();
        QTest::newRow("smallest") << "-9223372036854775808" << OptInt(std::numeric_limits<qint64>::min());
        QTest::newRow("one past smallest") << "-9223372036854775809" << OptInt();
    }
    void maxTokensParsing() {
        QFETCH(QString, text);
        QFETCH(OptInt, expected);
        QCOMPARE(LLMConfigForm::parseMaxTokens(text), expected);
    }

    void sweepBoundParsing_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<OptReal>("expected");
        QTest::newRow("empty") << "" << OptReal();
        QTest::newRow("plain") << "0.25" << OptReal(0.25);
        QTest::newRow("whole number") << "1" << OptReal(1.0);
        QTest::newRow("bare fraction") << ".5" << OptReal(0.5);
        QTest::newRow("trailing point") << "1." << OptReal(1.0);
        QTest::newRow("negative") << "-0.3" << OptReal(-0.3);
        QTest::newRow("plus sign") << "+1.5" << OptReal(1.5);
        QTest::newRow("exponent") << "1e-1" << OptReal(0.1);
        QTest::newRow("leading space") << " 0.5" << OptReal();
        QTest::newRow("leading tab") << "\t0.5" << OptReal();
        QTest::newRow("leading line break") << "\n0.5" << OptReal();
        QTest::newRow("trailing space") << "0.5 " << OptReal();
        QTest::newRow("decimal comma") << "1,5" << OptReal();
        QTest::newRow("leftover letters") << "1.5x" << OptReal();
        QTest::newRow("word") << "abc" << OptReal();
        QTest::newRow("point alone") << "." << OptReal();
        QTest::newRow("NUL inside") << QString::fromUtf16(u"1\u00005", 3) << OptReal();
    }
    void sweepBoundParsing() {
        QFETCH(QString, text);
        QFETCH(OptReal, expected);
        QCOMPARE(LLMConfigForm::parseSweepBound(text), expected);
    }

    void trimming_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("spaces") << "  GPT-4o  "
                                << "GPT-4o";
        QTest::newRow("tabs") << "\tgpt\t"
                              << "gpt";
        QTest::newRow("inner kept") << " a b "
                                    << "a b";
        QTest::newRow("line break kept") << "gpt\n"
                                         << "gpt\n";
        QTest::newRow("only spaces") << "   "
                                     << "";
        QTest::newRow("no-break space kept") << QString::fromUtf8("\u00a0x") << QString::fromUtf8("\u00a0x");
    }
    void trimming() {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(LLMConfigForm::trimSpacesAndTabs(text), expected);
    }

    // Each step is "provider" (a pick), "name=..." or "url=..." (typing).
    void providerChangeRules_data() {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("baseUrl");
        const QString anthropic = *LLMProvider(LLMProvider::anthropic).defaultBaseUrl();
        const QString ollama = *LLMProvider(LLMProvider::ollama).defaultBaseUrl();
        const QString gemini = *LLMProvider(LLMProvider::gemini).defaultBaseUrl();
        QTest::newRow("first pick fills both") << QStringList{"anthropic"} << "Anthropic" << anthropic;
        QTest::newRow("custom empties the default, keeps the name")
            << QStringList{"anthropic", "custom"} << "Anthropic"
            << "";
        QTest::newRow("typed url survives")
            << QStringList{"url=http://127.0.0.1:8787/v1", "anthropic", "ollama"} << "Anthropic"
            << "http://127.0.0.1:8787/v1";
        QTest::newRow("typed name survives") << QStringList{"name=Mine", "gemini"} << "Mine" << gemini;
        QTest::newRow("a typed default follows")
            << QStringList{"url=" + anthropic, "ollama"} << "Ollama" << ollama;
        QTest::newRow("emptied name refilled")
            << QStringList{"anthropic", "name=", "gemini"} << "Google Gemini" << gemini;
        QTest::newRow("same provider is no change") << QStringList{"openai"} << ""
                                                    << "";
    }
    void providerChangeRules() {
        QFETCH(QStringList, steps);
        QFETCH(QString, name);
        QFETCH(QString, baseUrl);
        LLMConfigForm form;
        form.startAdd();
        for (const QString& step : steps) {
            if (step.startsWith("name="))
                form.setName(step.mid(5));
            else if (step.startsWith("url="))
                form.setProperty("baseUrl", step.mid(4));
            else
                form.chooseProvider(int(LLMProvider::allCases().indexOf(*LLMProvider::fromRawValue(step))));
        }
        QCOMPARE(form.name(), name);
        QCOMPARE(form.property("baseUrl").toString(), baseUrl);
    }

    void editFormIgnoresProviderChanges() {
        LLMConfig config = makeConfig("Mine", "custom");
        LLMConfigForm form;
        form.startEdit(QVariant::fromValue(config));
        form.setName(QString());
        form.chooseProvider(int(LLMProvider::anthropic));
        QCOMPARE(form.provider(), LLMProvider(LLMProvider::anthropic));
        QCOMPARE(form.name(), QString());
        QCOMPARE(form.property("baseUrl").toString(), QString());
    }

    void hintAndFieldsFollowTheProvider_data() {
        QTest::addColumn<QString>("provider");
        QTest::addColumn<QString>("hint");
        QTest::addColumn<bool>("apiKey");
        QTest::addColumn<bool>("baseUrl");
        QTest::newRow("openai") << "openai"
                                << "e.g., gpt-4o, gpt-4o-mini, o3" << true << false;
        QTest::newRow("cerebras") << "cerebras"
                                  << "e.g., llama-3.3-70b, qwen-3-32b" << true << false;
        QTest::newRow("ollama") << "ollama"
                                << "e.g., llama3:latest" << false << true;
        QTest::newRow("mlx") << "mlx"
                             << "e.g., mlx-community/Qwen2.5-14B-Instruct-4bit" << false << false;
        QTest::newRow("custom") << "custom"
                                << "Model identifier" << false << true;
    }
    void hintAndFieldsFollowTheProvider() {
        QFETCH(QString, provider);
        LLMConfigForm form;
        form.startAdd();
        form.chooseProvider(int(LLMProvider::allCases().indexOf(*LLMProvider::fromRawValue(provider))));
        QTEST(form.modelIdHint(), "hint");
        QTEST(form.showsApiKey(), "apiKey");
        QTEST(form.showsBaseUrl(), "baseUrl");
    }

    void addSaveWritesTheWholeRecord() {
        LLMConfigForm form;
        form.setDatabase(m_handle.get());
        form.startAdd();
        QVERIFY(!form.canSave());
        form.chooseProvider(int(LLMProvider::gemini)); // name and base URL follow
        form.setProperty("apiKey", QStringLiteral(" key typed while keyed "));
        form.chooseProvider(int(LLMProvider::ollama)); // the key field hides, the text stays
        form.setProperty("baseUrl", QString());
        form.setModelId(QStringLiteral("\tllama3:latest "));
        form.setProperty("temperature", 1.3);
        form.setProperty("maxTokens", QStringLiteral("-5"));
        form.setProperty("tempMin", QStringLiteral("0.25"));
        form.setProperty("tempMax", QStringLiteral(" 1"));
        QVERIFY(form.canSave());
        QSignalSpy saved(&form, &LLMConfigForm::saved);
        const QDateTime before = currentDatabaseDate();
        QVERIFY(form.save());
        QCOMPARE(saved.count(), 1);

        const QList<LLMConfig> rows =
            m_store->dbQueue().read([](DatabaseTransaction& db) { return LLMConfig::fetchAll(db); });
        QCOMPARE(rows.size(), 1);
        const LLMConfig& c = rows.first();
        QVERIFY(QRegularExpression("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$")
                    .match(c.id)
                    .hasMatch());
        QCOMPARE(c.name, QStringLiteral("Google Gemini"));
        QCOMPARE(c.provider, QStringLiteral("ollama"));
        QCOMPARE(c.modelId, QStringLiteral("llama3:latest"));
        QCOMPARE(c.baseUrl, LLMProvider(LLMProvider::ollama).defaultBaseUrl()); // empty text: the default
        QCOMPARE(c.apiKey, std::optional<QString>(" key typed while keyed "));
        QCOMPARE(c.temperature, 1.3);
        QCOMPARE(c.maxTokens, OptInt(-5));
        QCOMPARE(c.tempMin, OptReal(0.25));
        QCOMPARE(c.tempMax, OptReal());
        QVERIFY(c.isEnabled);
        QCOMPARE(c.sortOrder, 0);
        QVERIFY(c.createdAt >= before);
        QCOMPARE(c.updatedAt, c.createdAt);
    }

    // A price that cannot be read is never saved, also when save() is called past the disabled button; a
    // local model asks for none and keeps what it held.
    void pricesAreSavedOnlyWhenReadable() {
        LLMConfigForm form;
        form.setDatabase(m_handle.get());
        form.startAdd();
        form.setName(QStringLiteral("Priced"));
        form.setModelId(QStringLiteral("m"));
        form.setInputPrice(QStringLiteral("1,5"));
        QCOMPARE(form.inputPriceError(), QStringLiteral("Use a point for decimals, as in 1.5."));
        QVERIFY(!form.canSave());
        QVERIFY(!form.save());
        QCOMPARE(
            m_store->dbQueue().read([](DatabaseTransaction& db) { return LLMConfig::fetchAll(db); }).size(),
            0);
        form.setInputPrice(QStringLiteral("0.075"));
        QVERIFY(form.canSave());
        QCOMPARE(form.configToSave().inputPriceMicros, OptInt(75'000));
        QCOMPARE(form.configToSave().outputPriceMicros, OptInt()); // empty: unknown

        form.chooseProvider(int(LLMProvider::ollama));
        QVERIFY(!form.showsPrices());
        form.setInputPrice(QStringLiteral("abc")); // not asked for, so no reason to refuse
        QVERIFY(form.canSave());
        QVERIFY(form.save());
        const LLMConfig local =
            m_store->dbQueue().read([](DatabaseTransaction& db) { return LLMConfig::fetchAll(db); }).first();
        QCOMPARE(local.inputPriceMicros, OptInt());
    }

    void customEndpointNeedsItsAddress() {
        LLMConfigForm form;
        form.setDatabase(m_handle.get());
        form.startAdd();
        form.chooseProvider(int(LLMProvider::custom));
        form.setModelId(QStringLiteral("m"));
        form.setName(QStringLiteral("   "));
        // Without an address the request would have nowhere of its own to go.
        QVERIFY(form.needsBaseUrl());
        QVERIFY(!form.canSave());
        QSignalSpy canSave(&form, &LLMConfigForm::canSaveChanged);
        form.setProperty("baseUrl", QStringLiteral(" \t"));
        QVERIFY(!form.canSave());
        form.setProperty("baseUrl", QStringLiteral("http://127.0.0.1:8787/v1"));
        QVERIFY(canSave.count() >= 1);
        QVERIFY(form.canSave()); // the name check uses the text as typed
        QVERIFY(form.save());
        const LLMConfig c =
            m_store->dbQueue().read([](DatabaseTransaction& db) { return LLMConfig::fetchAll(db); }).first();
        QCOMPARE(c.name, QString());
        QCOMPARE(c.baseUrl, std::optional<QString>("http://127.0.0.1:8787/v1"));
        QCOMPARE(c.apiKey, std::optional<QString>());
        // A provider with an address of its own needs none typed.
        form.startAdd();
        form.chooseProvider(int(LLMProvider::ollama));
        form.setProperty("baseUrl", QString());
        form.setModelId(QStringLiteral("m"));
        QVERIFY(!form.needsBaseUrl());
        QVERIFY(form.canSave());
    }

    void editRoundTripKeepsIdentityAndRoundsBounds() {
        LLMConfig original = makeConfig("Old", "Ollama", 7); // unknown provider text
        original.modelId.clear();
        original.tempMin = 0.25;
        original.maxTokens = 4096;
        original.baseUrl = QString();
        m_store->dbQueue().write([&](DatabaseTransaction& db) { original.insert(db); });

        LLMConfigForm form;
        form.setDatabase(m_handle.get());
        form.startEdit(QVariant::fromValue(original));
        QVERIFY(form.editing());
        QCOMPARE(form.provider(), LLMProvider(LLMProvider::custom));
        QCOMPARE(form.property("tempMin").toString(), QStringLiteral("0.2"));
        QCOMPARE(form.property("maxTokens").toString(), QStringLiteral("4096"));
        QVERIFY(!form.canSave()); // empty model id
        form.setModelId(QStringLiteral("new-model"));
        QVERIFY(!form.canSave()); // shown as custom, which needs an address
        form.setProperty("baseUrl", QStringLiteral("http://127.0.0.1:9/v1"));
        form.setProperty("isEnabled", false);
        QVERIFY(form.save());

        const LLMConfig c = *m_store->dbQueue().read(
            [&](DatabaseTransaction& db) { return LLMConfig::fetchOne(db, original.id); });
        QCOMPARE(c.provider, QStringLiteral("custom"));
        QCOMPARE(c.modelId, QStringLiteral("new-model"));
        QCOMPARE(c.tempMin, OptReal(0.2));
        QCOMPARE(c.maxTokens, OptInt(4096));
        QCOMPARE(c.baseUrl, std::optional<QString>("http://127.0.0.1:9/v1"));
        QVERIFY(!c.isEnabled);
        QCOMPARE(c.sortOrder, 7);
        QCOMPARE(c.createdAt, original.createdAt);
        QVERIFY(c.updatedAt > original.updatedAt);
    }

    void groupingFollowsTheCatalogue() {
        const QList<LLMConfig> configs{makeConfig("b", "custom"), makeConfig("a", "anthropic"),
                                       makeConfig("x", "Ollama"), makeConfig("c", "anthropic"),
                                       makeConfig("d", "openai")};
        ConfigurationsModel stored;
        stored.setContents(configs, {}, {});
        LLMConfigListModel rows;
        rows.setGrouped(true);
        rows.setSource(&stored);
        QStringList shown;
        for (int r = 0; r < rows.count(); ++r)
            shown << (rows.index(r).data(LLMConfigListModel::GroupStartRole).toBool() ? "# " : "") +
                         rows.config(r).provider + " " + rows.config(r).name;
        // Catalogue order of the providers, stored order inside a group; an unknown provider has no row.
        QCOMPARE(shown, (QStringList{"# openai d", "# anthropic a", "anthropic c", "# custom b"}));
        rows.setGrouped(false);
        QCOMPARE(rows.count(), 5);
        QCOMPARE(rows.config(2).name, QStringLiteral("x"));
        QCOMPARE(LLMConfigSectionModel::countText(0), QStringLiteral("0 models"));
        QCOMPARE(LLMConfigSectionModel::countText(1), QStringLiteral("1 model"));
        QCOMPARE(LLMConfigSectionModel::countText(45), QStringLiteral("45 models"));
    }

    void sectionListsToggleAndDelete() {
        const QList<LLMConfig> configs{makeConfig("Zed", "openai"), makeConfig("Mystery", "Ollama"),
                                       makeConfig("Claude", "anthropic", 1)};
        m_store->dbQueue().write([&](DatabaseTransaction& db) {
            for (const LLMConfig& c : configs)
                c.insert(db);
        });
        LLMConfigSectionModel grouped;
        grouped.setGrouped(true);
        grouped.setDatabase(m_handle.get());
        QAbstractItemModelTester tester(grouped.rows(),
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        grouped.loadConfigs();
        QCOMPARE(grouped.countText(), QStringLiteral("3 models")); // the unknown one counts
        QCOMPARE(grouped.rows()->rowCount(), 2);                   // but has no row
        QCOMPARE(grouped.rows()->config(0).name, QStringLiteral("Zed"));

        LLMConfigSectionModel flat;
        QAbstractItemModelTester flatTester(flat.rows(),
                                            QAbstractItemModelTester::FailureReportingMode::QtTest);
        flat.setDatabase(m_handle.get());
        flat.loadConfigs();
        QCOMPARE(flat.rows()->rowCount(), 3);
        const QModelIndex mystery = flat.rows()->index(0); // sortOrder 0, then name
        QCOMPARE(mystery.data(LLMConfigListModel::NameRole).toString(), QStringLiteral("Mystery"));
        QCOMPARE(mystery.data(LLMConfigListModel::ProviderNameRole).toString(), QStringLiteral("Ollama"));
        QCOMPARE(mystery.data(LLMConfigListModel::ProviderColorRole).value<QColor>(),
                 QColor::fromRgbF(0.5, 0.5, 0.5));

        // Toggling changes one row, and only through dataChanged.
        QSignalSpy changed(&grouped, &LLMConfigSectionModel::changed);
        QSignalSpy rowChanged(grouped.rows(), &QAbstractItemModel::dataChanged);
        QSignalSpy reset(grouped.rows(), &QAbstractItemModel::modelReset);
        QVERIFY(grouped.toggleEnabled(configs.at(0).id));
        QCOMPARE(changed.count(), 1);
        QCOMPARE(reset.count(), 0);
        QCOMPARE(rowChanged.count(), 1);
        QCOMPARE(rowChanged.first().first().toModelIndex().row(), 0);
        const LLMConfig toggled = *m_store->dbQueue().read(
            [&](DatabaseTransaction& db) { return LLMConfig::fetchOne(db, configs.at(0).id); });
        QVERIFY(!toggled.isEnabled);
        QVERIFY(toggled.updatedAt > configs.at(0).updatedAt);

        // Deleting the last of a provider removes its group.
        QVERIFY(grouped.deleteConfig(configs.at(2).id));
        QCOMPARE(changed.count(), 2);
        QCOMPARE(grouped.rows()->rowCount(), 1);
        QCOMPARE(grouped.countText(), QStringLiteral("2 models"));
    }

    void keyStatusFollowsTheField_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("excluded");
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("looseEnds");
        QTest::newRow("empty") << ""
                               << "" << false << "Not set" << false;
        QTest::newRow("typed, not saved") << ""
                                          << "sk-1" << false << "Not saved" << false;
        QTest::newRow("saved") << "sk-1"
                               << "sk-1" << false << "Configured" << false;
        QTest::newRow("changed after saving") << "sk-1"
                                              << "sk-2" << false << "Not saved" << false;
        QTest::newRow("emptied after saving") << "sk-1"
                                              << "" << false << "Not saved" << false;
        QTest::newRow("only spaces") << "   "
                                     << "   " << false << "Configured" << true;
        QTest::newRow("trailing line break") << "sk-1\n"
                                             << "sk-1\n"
                                             << false << "Configured" << true;
        QTest::newRow("leading tab") << "\tsk-1"
                                     << "\tsk-1" << false << "Configured" << true;
        QTest::newRow("line break inside") << "sk\r\n1"
                                           << "sk\r\n1" << false << "Configured" << true;
        QTest::newRow("excluded with key") << "sk-1"
                                           << "sk-1" << true << "Excluded" << false;
        QTest::newRow("excluded, not saved") << ""
                                             << "sk-1" << true << "Excluded" << false;
        QTest::newRow("excluded without key") << ""
                                              << "" << true << "Excluded" << false;
    }
    void keyStatusFollowsTheField() {
        QFETCH(QString, stored);
        QFETCH(QString, key);
        QFETCH(bool, excluded);
        ProviderRowModel rows(LLMProvider::hostedCases());
        QAbstractItemModelTester tester(&rows, QAbstractItemModelTester::FailureReportingMode::QtTest);
        rows.setKey(LLMProvider::groq, stored);
        rows.markSaved(LLMProvider::groq);
        rows.setKey(LLMProvider::groq, key);
        rows.setExcluded(LLMProvider::groq, excluded);
        const QModelIndex groq = rows.index(int(LLMProvider::groq));
        QTEST(groq.data(ProviderRowModel::StatusRole).toString(), "status");
        QTEST(groq.data(ProviderRowModel::KeyHasLooseEndsRole).toBool(), "looseEnds");
        QCOMPARE(rows.unsaved().contains(LLMProvider::groq), stored != key);
        QCOMPARE(rows.unsaved(true).contains(LLMProvider::groq), stored != key && !key.isEmpty());
    }

    void inlineKeysAreStoredAsTyped() {
        putSetting("openai-api-key", "old");
        putSetting("provider-excluded-mlx", "true");
        InlineAPIKeySectionModel section;
        QAbstractItemModelTester keyTester(section.keyRows(),
                                           QAbstractItemModelTester::FailureReportingMode::QtTest);
        QAbstractItemModelTester filterTester(section.filterRows(),
                                              QAbstractItemModelTester::FailureReportingMode::QtTest);
        section.setDatabase(m_handle.get());
        section.loadKeys();
        QCOMPARE(section.keyRows()->key(LLMProvider::openai), QStringLiteral("old"));
        QVERIFY(section.filterRows()->isExcluded(LLMProvider::mlx));

        QSignalSpy saved(&section, &InlineAPIKeySectionModel::saved);
        QVERIFY(!section.hasUnsavedKeys());
        section.setKey("openai", QString());
        QVERIFY(section.hasUnsavedKeys()); // "Save" would clear the stored key
        section.setKey("groq", "  gsk \n");
        QCOMPARE(setting("openai-api-key"), std::optional<QString>("old")); // editing writes nothing
        QVERIFY(section.saveKey("openai"));
        QVERIFY(section.hasUnsavedKeys());
        QVERIFY(section.saveKey("groq"));
        QVERIFY(!section.hasUnsavedKeys());
        QVERIFY(!section.saveKey("custom")); // no key for providers that need none
        QCOMPARE(saved.count(), 2);
        QCOMPARE(setting("openai-api-key"), std::optional<QString>(""));
        QCOMPARE(setting("groq-api-key"), std::optional<QString>("  gsk \n"));
        QCOMPARE(setting("custom-api-key"), std::optional<QString>());

        section.setExcluded("groq", true);
        section.setExcluded("mlx", false);
        QCOMPARE(saved.count(), 4);
        QCOMPARE(setting("provider-excluded-groq"), std::optional<QString>("true"));
        QCOMPARE(setting("provider-excluded-mlx"), std::optional<QString>("false"));
        QCOMPARE(
            section.keyRows()->index(int(LLMProvider::groq)).data(ProviderRowModel::StatusRole).toString(),
            QStringLiteral("Excluded"));

        // Leaving the section saves every unsaved key at once, reported once.
        QSignalSpy unsaved(&section, &KeyDrafts::unsavedKeysChanged);
        section.setKey("gemini", "g-1");
        section.setKey("mistral", "m-1");
        QVERIFY(section.hasUnsavedKeys());
        QVERIFY(unsaved.count() > 0);
        QVERIFY(section.saveUnsavedKeys());
        QCOMPARE(saved.count(), 5);
        QVERIFY(!section.hasUnsavedKeys());
        QCOMPARE(setting("gemini-api-key"), std::optional<QString>("g-1"));
        QCOMPARE(setting("mistral-api-key"), std::optional<QString>("m-1"));
    }

    void saveAllSkipsEmptyTextsAndWritesAllOrNothing() {
        putSetting("anthropic-api-key", "kept");
        APIKeySectionModel section;
        section.setProperty("savedDisplayMs", 50);
        section.setDatabase(m_handle.get());
        section.loadKeys();
        QSignalSpy notified(&ConfigNotifier::instance(), &ConfigNotifier::vorelConfigChanged);
        section.setKey("anthropic", QString());
        QVERIFY(!section.hasUnsavedKeys()); // "Save All" never clears a key, so there is nothing to lose
        section.setKey("openai", "sk-o");
        QVERIFY(section.hasUnsavedKeys());
        QVERIFY(section.saveKeys());
        QVERIFY(!section.hasUnsavedKeys());
        QCOMPARE(notified.count(), 1); // the rest of the application follows
        QVERIFY(section.saved());
        QCOMPARE(setting("anthropic-api-key"), std::optional<QString>("kept"));
        QCOMPARE(setting("openai-api-key"), std::optional<QString>("sk-o"));
        QCOMPARE(setting("gemini-api-key"), std::optional<QString>());
        QTRY_VERIFY(!section.saved());

        // A write that fails half-way leaves nothing behind.
        for (LLMProvider p : LLMProvider::hostedCases())
            section.setKey(p.rawValue(), "new-" + p.rawValue());
        m_store->dbQueue().write([](DatabaseTransaction& db) {
            db.execute("CREATE TRIGGER refuse BEFORE INSERT ON settings WHEN NEW.key = 'groq-api-key' "
                       "BEGIN SELECT RAISE(ABORT, 'disk is full'); END");
        });
        LogCapture out;
        QVERIFY(!section.saveKeys());
        QCOMPARE(out.take(), QList<QByteArray>{"The API keys could not be saved: disk is full"});
        QVERIFY(!section.saved());
        QVERIFY(section.hasUnsavedKeys());
        QCOMPARE(notified.count(), 1);
        QCOMPARE(setting("openai-api-key"), std::optional<QString>("sk-o"));
        QCOMPARE(setting("gemini-api-key"), std::optional<QString>());

        m_store->dbQueue().write([](DatabaseTransaction& db) { db.execute("DROP TRIGGER refuse"); });
        QVERIFY(section.saveKeys());
        const int keyRows = m_store->dbQueue().read([](DatabaseTransaction& db) {
            SQLite::Statement s = db.prepare("SELECT count(*) FROM settings WHERE key LIKE '%-api-key'");
            s.executeStep();
            return s.getColumn(0).getInt();
        });
        QCOMPARE(keyRows, 10);
    }

    // Every operation against a released store prints its line and reports nothing.
    void failuresPrintOneLine_data() {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QByteArray>("line");
        QTest::newRow("load configs")
            << "loadConfigs" << QByteArray("The model configurations could not be loaded: ");
        QTest::newRow("toggle") << "toggle"
                                << QByteArray("The model configuration could not be turned on or off: ");
        QTest::newRow("delete") << "delete" << QByteArray("The model configuration could not be deleted: ");
        QTest::newRow("add") << "add" << QByteArray("The model configuration could not be saved: ");
        QTest::newRow("edit") << "edit" << QByteArray("The model configuration could not be updated: ");
        QTest::newRow("load keys") << "loadKeys" << QByteArray("The API keys could not be loaded: ");
        QTest::newRow("save key") << "saveKey" << QByteArray("The API key could not be saved: ");
        QTest::newRow("exclusion") << "exclusion"
                                   << QByteArray("The choice of providers to compare could not be saved: ");
        QTest::newRow("save all") << "saveAll" << QByteArray("The API keys could not be saved: ");
    }
    void failuresPrintOneLine() {
        QFETCH(QString, operation);
        QFETCH(QByteArray, line);
        const LLMConfig config = makeConfig("GPT", "openai");
        m_store->dbQueue().write([&](DatabaseTransaction& db) { config.insert(db); });
        LLMConfigSectionModel list;
        list.setDatabase(m_handle.get());
        list.loadConfigs();
        InlineAPIKeySectionModel keys;
        keys.setDatabase(m_handle.get());
        keys.setKey("openai", "sk-secret-value");
        APIKeySectionModel window;
        window.setDatabase(m_handle.get());
        window.setKey("openai", "sk-secret-value");
        LLMConfigForm form;
        form.setDatabase(m_handle.get());
        if (operation == "edit")
            form.startEdit(list.config(config.id));
        else
            form.startAdd();
        form.setName("typed");
        form.setModelId("typed-model");
        QSignalSpy reports(&list, &LLMConfigSectionModel::changed);
        QSignalSpy keyReports(&keys, &InlineAPIKeySectionModel::saved);
        QSignalSpy formSaved(&form, &LLMConfigForm::saved);

        m_store.reset(); // released, as by a reset
        LogCapture out;
        if (operation == "loadConfigs")
            list.loadConfigs();
        else if (operation == "toggle")
            QVERIFY(!list.toggleEnabled(config.id));
        else if (operation == "delete")
            QVERIFY(!list.deleteConfig(config.id));
        else if (operation == "add" || operation == "edit")
            QVERIFY(!form.save());
        else if (operation == "loadKeys")
            keys.loadKeys();
        else if (operation == "saveKey")
            QVERIFY(!keys.saveKey("openai"));
        else if (operation == "exclusion")
            keys.setExcluded("ollama", true);
        else if (operation == "saveAll")
            QVERIFY(!window.saveKeys());
        QCOMPARE(out.take(), QList<QByteArray>{line + "the database is closed"});
        QCOMPARE(reports.count() + keyReports.count() + formSaved.count(), 0);
        QCOMPARE(list.rows()->rowCount(), 1); // what was shown stays
        QCOMPARE(keys.keyRows()->key(LLMProvider::openai), QStringLiteral("sk-secret-value"));
        QCOMPARE(form.name(), QStringLiteral("typed"));
        QCOMPARE(keys.filterRows()->isExcluded(LLMProvider::ollama), operation == "exclusion");
    }

private:
    void putSetting(const QString& key, const QString& value) {
        m_store->dbQueue().write([&](DatabaseTransaction& db) { AppSetting::setValue(value, key, db); });
    }
    std::optional<QString> setting(const QString& key) {
        return m_store->dbQueue().read(
            [&](DatabaseTransaction& db) { return AppSetting::getValue(key, db); });
    }

    std::unique_ptr<TempDataDir> m_dataDir;
    std::shared_ptr<AppDatabase> m_store;
    std::unique_ptr<DatabaseHandle> m_handle;
};

QTEST_GUILESS_MAIN(TestSettingsModels)
#include "SettingsModelsTest.moc"
