#include "ComposeFixture.h"
#include "LogCapture.h"

#include "AwaitTask.h"
#include "engine/RunSetup.h"
#include <QAbstractItemModelTester>
#include <QDesktopServices>
#include <QQmlEngine>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// A store in a temporary folder, a loopback provider and the compose screen's view model over them.
struct Fixture {
    TempDataDir data;
    std::shared_ptr<AppDatabase> db = std::make_shared<AppDatabase>(AppDatabase::databasePath());
    DatabaseHandle handle{db};
    LoopbackServer server;
    MLXInferenceService mlx;
    ComposeViewModel compose;

    Fixture() {
        compose.setMlxInference(&mlx);
        server.setHandler(answerByModel);
    }
    QString v1() const { return server.baseUrl() + QStringLiteral("/v1"); }
    LLMConfig add(const QString& name, const QString& provider, const QString& modelId,
                  const QString& baseUrl = {}) {
        const LLMConfig c = makeConfig(name, provider, modelId, baseUrl, nextOrder++);
        insertConfig(*db, c);
        return c;
    }
    void open() { compose.setDatabase(&handle); }
    void reload() { compose.loadConfigs(); }
    ModelPickerModel& picker() { return *compose.picker(); }
    int rowOf(const QString& id) {
        for (int r = 0; r < picker().rowCount(); ++r)
            if (picker().index(r).data(ModelPickerModel::ConfigIdRole).toString() == id)
                return r;
        return -1;
    }
    QVariant role(const QString& id, ModelPickerModel::Role role) {
        return picker().index(rowOf(id)).data(role);
    }
    // Runs and waits until the run record is set.
    bool runToEnd() {
        QSignalSpy finished(&compose, &ComposeViewModel::runFinished);
        compose.executeComparison();
        return finished.wait(10000);
    }
    QList<QByteArray> requestedModels() const {
        QList<QByteArray> models;
        for (const RecordedRequest& r : server.requests())
            models << bodyOf(r).value("model").toString().toUtf8();
        return models;
    }

    int nextOrder = 0;
};

// The key a run sends for the configuration.
QString apiKeyOf(AppDatabase& db, const QString& id) {
    for (const LLMConfig& c : db.dbQueue().read(RunSetup::loadCatalogue).configs)
        if (c.id == id)
            return c.apiKey ? *c.apiKey : QStringLiteral("<absent>");
    return QStringLiteral("<not loaded>");
}

int judgeRowOf(ComposeViewModel& compose, const QString& name) {
    const JudgeOptionModel* options = compose.judgeOptions();
    for (int r = 0; r < options->count(); ++r)
        if (options->config(r).name == name)
            return r;
    return -1;
}

} // namespace

class TestCompose : public QObject {
    Q_OBJECT

public slots:
    void receiveUrl(const QUrl& url) { m_openedUrls << url; }

private slots:
    void runsTakeKeysFromTheSettingsListsKeepThemAsStored() {
        Fixture f;
        const LLMConfig openai = f.add("GPT", "openai", "gpt-4o");
        LLMConfig own = makeConfig("Own key", "anthropic", "claude-x", {}, 50);
        own.apiKey = "own-key";
        insertConfig(*f.db, own);
        LLMConfig emptyOwn = makeConfig("Empty own key", "groq", "llama", {}, 51);
        emptyOwn.apiKey = "";
        insertConfig(*f.db, emptyOwn);
        LLMConfig local = makeConfig("Local", "ollama", "llama3", {}, 52);
        local.apiKey = "";
        insertConfig(*f.db, local);
        LLMConfig unknown = makeConfig("Unknown", "acme", "a1", {}, 53);
        unknown.apiKey = "";
        insertConfig(*f.db, unknown);
        LLMConfig disabled = makeConfig("Off", "openai", "gpt-off", {}, 54);
        disabled.isEnabled = false;
        insertConfig(*f.db, disabled);
        putSetting(*f.db, "openai-api-key", "sk-openai");
        putSetting(*f.db, "groq-api-key", "");
        putSetting(*f.db, "provider-excluded-mistral", "true");
        f.open();

        QCOMPARE(f.compose.configs().size(), 5); // the disabled one is not loaded
        QCOMPARE(apiKeyOf(*f.db, openai.id), "sk-openai");
        QCOMPARE(apiKeyOf(*f.db, own.id), "own-key");
        QCOMPARE(apiKeyOf(*f.db, emptyOwn.id), ""); // a stored empty key is still a stored key
        QCOMPARE(apiKeyOf(*f.db, local.id), "<absent>");
        QCOMPARE(apiKeyOf(*f.db, unknown.id), ""); // left alone
        // The lists hold the configurations as stored: a provider's key never lands in one, so a change
        // written back from a list (turning a model off) cannot copy the key into the configuration.
        for (const LLMConfig& c : f.compose.configs())
            if (c.id == openai.id)
                QVERIFY(!c.apiKey);
        QCOMPARE(f.picker().source()->providersWithKeys(), QSet<LLMProvider>{LLMProvider::openai});
        QCOMPARE(f.picker().source()->excludedProviders(), QSet<LLMProvider>{LLMProvider::mistral});
    }

    void reloadDropsSelectionsThatCannotRunAnyMore() {
        Fixture f;
        const LLMConfig gpt = f.add("GPT", "openai", "gpt-4o");
        const LLMConfig mis = f.add("Mistral", "mistral", "mistral-large");
        const LLMConfig custom = f.add("Custom", "custom", "c1", f.v1());
        putSetting(*f.db, "openai-api-key", "sk-1");
        putSetting(*f.db, "mistral-api-key", "sk-2");
        f.open();
        f.picker().selectAll();
        QCOMPARE(f.compose.selectedConfigIds(), (QSet<QString>{gpt.id, mis.id, custom.id}));

        // The store announces what it wrote; nobody has to ask the screen to read again.
        putSetting(*f.db, "openai-api-key", "");
        putSetting(*f.db, "provider-excluded-mistral", "true");
        QCOMPARE(f.compose.selectedConfigIds(), QSet<QString>{custom.id});
        QCOMPARE(f.role(gpt.id, ModelPickerModel::UnrunnableReasonRole).toString(), "no API key");
        QCOMPARE(f.role(mis.id, ModelPickerModel::UnrunnableReasonRole).toString(), "provider excluded");
    }

    void storeFailureKeepsTheListsAndReportsOnce_data() {
        QTest::addColumn<QString>("table");
        QTest::newRow("configurations") << "llmConfig";
        QTest::newRow("settings") << "settings";
    }

    void storeFailureKeepsTheListsAndReportsOnce() {
        QFETCH(QString, table);
        Fixture f;
        const LLMConfig c = f.add("Custom", "custom", "c1", f.v1());
        f.open();
        f.picker().toggle(0);
        f.db->dbQueue().write(
            [&](DatabaseTransaction& d) { d.execute("DROP TABLE " + table.toStdString()); });
        LogCapture capture;
        f.reload();
        const QList<QByteArray> printed = capture.take();
        QCOMPARE(printed.size(), 1);
        QVERIFY2(printed[0].startsWith("The model configurations could not be loaded: ") &&
                     printed[0].contains("no such table"),
                 printed[0]);
        QCOMPARE(f.compose.configs().size(), 1);
        QCOMPARE(f.compose.selectedConfigIds(), QSet<QString>{c.id});
        QCOMPARE(f.picker().rowCount(), 1);
    }

    void defaultJudge_data() {
        QTest::addColumn<QStringList>("providers");
        QTest::addColumn<QStringList>("modelIds");
        QTest::addColumn<QStringList>("keys"); // providers with a stored key
        QTest::addColumn<int>("expected");     // index of the default judge, -1 for none

        const QStringList all{"openai", "anthropic", "openrouter", "groq"};
        QTest::newRow("opus first among anthropic")
            << QStringList{"openai", "anthropic", "anthropic", "anthropic"}
            << QStringList{"gpt-4o", "claude-opus-4-6", "claude-sonnet", "claude-haiku"} << all << 1;
        QTest::newRow("opus anywhere beats anthropic")
            << QStringList{"anthropic", "openrouter"} << QStringList{"claude-sonnet", "x/claude-opus"} << all
            << 1;
        QTest::newRow("first anthropic")
            << QStringList{"openai", "anthropic", "anthropic"}
            << QStringList{"gpt-4o", "claude-sonnet", "claude-haiku"} << all << 1;
        QTest::newRow("first configuration")
            << QStringList{"groq", "openai"} << QStringList{"llama", "gpt-4o"} << all << 0;
        QTest::newRow("nothing loaded") << QStringList{} << QStringList{} << all << -1;
        // Only a configuration that can run is ever picked by itself.
        QTest::newRow("opus without a key is passed over")
            << QStringList{"anthropic", "openai"} << QStringList{"claude-opus-4-6", "gpt-4o"}
            << QStringList{"openai"} << 1;
        QTest::newRow("the first that can run") << QStringList{"groq", "openai", "custom"}
                                                << QStringList{"llama", "gpt-4o", "c"} << QStringList{} << 2;
        QTest::newRow("a custom endpoint without address cannot")
            << QStringList{"custom-no-address", "openai"} << QStringList{"c", "gpt-4o"}
            << QStringList{"openai"} << 1;
        QTest::newRow("reasoning models do not judge")
            << QStringList{"openai", "openai"} << QStringList{"o3-mini", "gpt-4o"} << all << 1;
        QTest::newRow("none can run") << QStringList{"anthropic", "openai"}
                                      << QStringList{"claude-opus-4-6", "gpt-4o"} << QStringList{} << -1;
    }

    void defaultJudge() {
        QFETCH(QStringList, providers);
        QFETCH(QStringList, modelIds);
        QFETCH(QStringList, keys);
        QFETCH(int, expected);
        Fixture f;
        QStringList ids;
        for (int i = 0; i < providers.size(); ++i) {
            const bool custom = providers[i].startsWith("custom");
            ids << f.add("M" + QString::number(i), custom ? "custom" : providers[i], modelIds[i],
                         providers[i] == "custom" ? f.v1() : QString())
                       .id;
        }
        for (const QString& provider : keys)
            putSetting(*f.db, provider + "-api-key", "k");
        f.open();
        QCOMPARE(f.compose.summarizerConfigId(), expected < 0 ? QString() : ids[expected]);
        QCOMPARE(f.compose.judgeIndex() >= 0, expected >= 0);
        QCOMPARE(f.compose.judgeProblem().isEmpty(), expected >= 0 || providers.isEmpty());
    }

    // The default follows what can run; a key added later brings the preferred judge in, while a
    // judge the user chose stays chosen.
    void defaultJudgeFollowsKeysUntilTheUserChooses() {
        Fixture f;
        const LLMConfig custom = f.add("Local", "custom", "c", f.v1());
        const LLMConfig opus = f.add("Opus", "anthropic", "claude-opus-4-6");
        f.open();
        QCOMPARE(f.compose.summarizerConfigId(), custom.id);
        putSetting(*f.db, "anthropic-api-key", "k");
        f.reload();
        QCOMPARE(f.compose.summarizerConfigId(), opus.id);
        f.compose.chooseJudge(judgeRowOf(f.compose, "Local"));
        QCOMPARE(f.compose.summarizerConfigId(), custom.id);
        f.reload();
        QCOMPARE(f.compose.summarizerConfigId(), custom.id);
    }

    void judgeChoiceSurvivesItsConfigurationBeingDisabled() {
        Fixture f;
        const LLMConfig a = f.add("A", "anthropic", "claude-opus-4-6");
        const LLMConfig b = f.add("B", "openai", "gpt-4o");
        f.open();
        f.compose.chooseJudge(judgeRowOf(f.compose, "B"));
        QCOMPARE(f.compose.summarizerConfigId(), b.id);
        LLMConfig off = b;
        off.isEnabled = false;
        f.db->dbQueue().write([&](DatabaseTransaction& d) { off.update(d); });
        f.reload();
        QCOMPARE(f.compose.summarizerConfigId(), b.id);
        QCOMPARE(f.compose.judgeIndex(), -1);
        Q_UNUSED(a);
    }

    void judgePickerOffersNoReasoningModels() {
        Fixture f;
        f.add("Mini", "openai", "o3-mini");
        f.add("Grok R", "grok", "grok-3-mini-reasoning");
        f.add("GPT", "openai", "gpt-4o");
        f.add("Claude", "anthropic", "claude-sonnet");
        JudgeOptionModel* options = f.compose.judgeOptions();
        QAbstractItemModelTester tester(options, QAbstractItemModelTester::FailureReportingMode::QtTest);
        f.open();
        QStringList names;
        for (int r = 0; r < options->rowCount(); ++r)
            names << options->index(r).data(JudgeOptionModel::NameRole).toString();
        QCOMPARE(names, (QStringList{"GPT", "Claude"}));
    }

    void runButtonEnabling_data() {
        QTest::addColumn<QString>("prompt");
        QTest::addColumn<bool>("select");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("empty") << "" << true << false;
        QTest::newRow("spaces and tabs") << "  \t \t" << true << false;
        QTest::newRow("line feeds") << "\n\n" << true << false;
        QTest::newRow("line breaks and spaces") << " \r\n \t\n " << true << false;
        QTest::newRow("text") << " hi " << true << true;
        QTest::newRow("nothing selected") << "hi" << false << false;
    }

    void runButtonEnabling() {
        QFETCH(QString, prompt);
        QFETCH(bool, select);
        QFETCH(bool, enabled);
        Fixture f;
        f.add("Custom", "custom", "c1", f.v1());
        f.open();
        if (select)
            f.picker().toggle(0);
        f.compose.setUserPrompt(prompt);
        QCOMPARE(f.compose.canRun(), enabled);
        // A run that cannot start sends and stores nothing, however it is asked for.
        f.compose.executeComparison();
        if (enabled) {
            QVERIFY(f.compose.engine());
            QTRY_VERIFY(!f.compose.isRunning());
        } else {
            QCOMPARE(f.compose.engine(), nullptr);
            const int runs = f.db->dbQueue().read(
                [](DatabaseTransaction& db) { return int(ComparisonRun::allOrdered(db).size()); });
            QCOMPARE(runs, 0);
            QVERIFY(f.server.requests().isEmpty());
        }
    }

    void pickerGroupsAndMarksRows() {
        Fixture f;
        const LLMConfig custom = f.add("Custom", "custom", "c1", f.v1());
        const LLMConfig ownKey = f.add("Own", "groq", "llama");
        const LLMConfig gpt = f.add("GPT", "openai", "gpt-4o");
        const LLMConfig unknown = f.add("Unknown", "acme", "a1");
        const LLMConfig mis = f.add("Mistral", "mistral", "m1");
        const LLMConfig ollama = f.add("Llama", "ollama", "llama3");
        const LLMConfig gpt2 = f.add("GPT 2", "openai", "gpt-4.1");
        LLMConfig withOwn = ownKey;
        withOwn.apiKey = "own";
        f.db->dbQueue().write([&](DatabaseTransaction& d) { withOwn.update(d); });
        putSetting(*f.db, "openai-api-key", "sk");
        putSetting(*f.db, "mistral-api-key", "sk");
        putSetting(*f.db, "provider-excluded-mistral", "true");
        f.open();
        QAbstractItemModelTester tester(f.compose.picker(),
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);

        QStringList rows;
        for (int r = 0; r < f.picker().rowCount(); ++r) {
            const QModelIndex i = f.picker().index(r);
            rows << QStringLiteral("%1%2|%3|%4")
                        .arg(i.data(ModelPickerModel::FirstInSectionRole).toBool() ? "# " : "")
                        .arg(i.data(ModelPickerModel::NameRole).toString(),
                             i.data(ModelPickerModel::UnrunnableReasonRole).toString(),
                             i.data(ModelPickerModel::KeyPageRole).toString().isEmpty() ? "-" : "key page");
        }
        // Catalogue order, stored order within a provider, unknown providers left out.
        QCOMPARE(rows, (QStringList{"# GPT||key page", "GPT 2||key page", "# Own|no API key|key page",
                                    "# Mistral|provider excluded|key page", "# Llama||-", "# Custom||-"}));
        QCOMPARE(f.role(gpt.id, ModelPickerModel::TemperatureTextRole).toString(), "T: 0.7");
        QCOMPARE(f.role(gpt.id, ModelPickerModel::AccessibleNameRole).toString(), "GPT, gpt-4o");

        f.picker().toggle(f.rowOf(mis.id));
        f.picker().toggle(f.rowOf(ownKey.id));
        QVERIFY(f.compose.selectedConfigIds().isEmpty());
        f.picker().selectAll();
        QCOMPARE(f.compose.selectedConfigIds(), (QSet<QString>{gpt.id, gpt2.id, ollama.id, custom.id}));
        f.picker().selectNone();
        QVERIFY(f.compose.selectedConfigIds().isEmpty());
        Q_UNUSED(unknown);

        // "Get API Key" opens the provider's page; a section without one opens nothing.
        QDesktopServices::setUrlHandler("https", this, "receiveUrl");
        f.picker().openKeyPage(f.rowOf(ownKey.id));
        f.picker().openKeyPage(f.rowOf(custom.id));
        QDesktopServices::unsetUrlHandler("https");
        QCOMPARE(m_openedUrls, QList<QUrl>{*LLMProvider(LLMProvider::groq).apiKeyURL()});
    }

    void summaryAndFooter_data() {
        QTest::addColumn<QStringList>("selected");
        QTest::addColumn<bool>("sweep");
        QTest::addColumn<bool>("thinking");
        QTest::addColumn<QString>("lead");
        QTest::addColumn<QString>("total");
        QTest::addColumn<QString>("footer");
        QTest::newRow("none") << QStringList{} << true << true << ""
                              << ""
                              << "No models selected";
        QTest::newRow("one") << QStringList{"plain"} << false << false << "1 model selected"
                             << ""
                             << "1 total run";
        QTest::newRow("two") << QStringList{"plain", "claude"} << false << false << "2 models selected"
                             << ""
                             << "2 total runs";
        QTest::newRow("sweep one unbounded")
            << QStringList{"plain"} << true << false << "1 model + 4 variants = "
            << "5 runs"
            << "5 total runs";
        QTest::newRow("sweep within bounds")
            << QStringList{"bounded"} << true << false << "1 model + 2 variants = "
            << "3 runs"
            << "3 total runs";
        QTest::newRow("sweep leaves reasoning alone")
            << QStringList{"reasoning"} << true << false << "1 model selected"
            << ""
            << "1 total run";
        QTest::newRow("thinking") << QStringList{"claude", "plain"} << false << true
                                  << "2 models + 1 variant = "
                                  << "3 runs"
                                  << "3 total runs";
    }

    void summaryAndFooter() {
        QFETCH(QStringList, selected);
        QFETCH(bool, sweep);
        QFETCH(bool, thinking);
        QFETCH(QString, lead);
        QFETCH(QString, total);
        QFETCH(QString, footer);
        Fixture f;
        QHash<QString, QString> ids;
        ids["plain"] = f.add("plain", "custom", "c1", f.v1()).id;
        ids["claude"] = f.add("claude", "anthropic", "claude-sonnet", f.v1()).id;
        ids["reasoning"] = f.add("reasoning", "custom", "o3-mini", f.v1()).id;
        LLMConfig bounded = makeConfig("bounded", "custom", "c2", f.v1(), 9);
        bounded.tempMin = 0.2;
        bounded.tempMax = 1.0;
        insertConfig(*f.db, bounded);
        ids["bounded"] = bounded.id;
        putSetting(*f.db, "anthropic-api-key", "sk");
        f.open();
        for (const QString& name : selected)
            f.picker().toggle(f.rowOf(ids[name]));
        f.picker().setTempSweepEnabled(sweep);
        f.picker().setThinkingEnabled(thinking);
        QCOMPARE(f.picker().summaryLead(), lead);
        QCOMPARE(f.picker().summaryTotal(), total);
        QCOMPARE(f.picker().footerText(), footer);
    }

    void toggleChangesOneRowAndBadgesFollowTheSelection() {
        Fixture f;
        const LLMConfig claude = f.add("Claude", "anthropic", "claude-sonnet", f.v1());
        const LLMConfig claude2 = f.add("Claude 2", "anthropic", "claude-haiku", f.v1());
        const LLMConfig plain = f.add("Plain", "custom", "c1", f.v1());
        putSetting(*f.db, "anthropic-api-key", "sk");
        f.open();
        QAbstractItemModelTester tester(f.compose.picker(),
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        f.picker().setTempSweepEnabled(true);
        f.picker().setThinkingEnabled(true);

        QSignalSpy changed(f.compose.picker(), &QAbstractItemModel::dataChanged);
        QSignalSpy reset(f.compose.picker(), &QAbstractItemModel::modelReset);
        f.picker().toggle(f.rowOf(claude.id));
        QCOMPARE(changed.size(), 1);
        QCOMPARE(changed[0][0].toModelIndex().row(), f.rowOf(claude.id));
        QCOMPARE(changed[0][1].toModelIndex().row(), f.rowOf(claude.id));
        QCOMPARE(reset.size(), 0);

        f.picker().toggle(f.rowOf(plain.id));
        QCOMPARE(f.role(claude.id, ModelPickerModel::SweepBadgeRole).toString(), "5T");
        QCOMPARE(f.role(claude.id, ModelPickerModel::ThinkingBadgeRole).toBool(), true);
        QCOMPARE(f.role(plain.id, ModelPickerModel::SweepBadgeRole).toString(), "5T");
        QCOMPARE(f.role(plain.id, ModelPickerModel::ThinkingBadgeRole).toBool(), false);
        // Unselected rows show no badges.
        QCOMPARE(f.role(claude2.id, ModelPickerModel::SweepBadgeRole).toString(), "");
        QCOMPARE(f.role(claude2.id, ModelPickerModel::ThinkingBadgeRole).toBool(), false);
    }

    void filterNarrowsRows_data() {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<QStringList>("selectAll"); // selection after Select All
        QTest::newRow("none") << "" << QStringList{"GPT", "Claude", "Local"}
                              << QStringList{"GPT", "Claude", "Local"};
        QTest::newRow("name, any case") << "claUDE" << QStringList{"Claude"} << QStringList{"Claude", "GPT"};
        QTest::newRow("model id") << "LLAMA3" << QStringList{"Local"} << QStringList{"GPT", "Local"};
        QTest::newRow("provider name") << "openai" << QStringList{"GPT"} << QStringList{"GPT"};
        QTest::newRow("nothing") << "zzz" << QStringList{} << QStringList{"GPT"};
    }

    void filterNarrowsRows() {
        QFETCH(QString, filter);
        QFETCH(QStringList, shown);
        QFETCH(QStringList, selectAll);
        Fixture f;
        QHash<QString, QString> names;
        for (const LLMConfig& c : {f.add("GPT", "openai", "gpt-4o"), f.add("Claude", "anthropic", "claude"),
                                   f.add("Local", "ollama", "llama3")})
            names[c.id] = c.name;
        putSetting(*f.db, "openai-api-key", "sk");
        putSetting(*f.db, "anthropic-api-key", "sk");
        f.open();
        f.picker().toggle(0); // GPT, selected before the filter
        f.picker().setFilterText(filter);
        QStringList rows;
        for (int r = 0; r < f.picker().rowCount(); ++r)
            rows << f.picker().index(r).data(ModelPickerModel::NameRole).toString();
        QCOMPARE(rows, shown);
        f.picker().selectAll();
        QStringList selected;
        for (const LLMConfig& c : f.picker().selectedRunnableConfigs())
            selected << c.name;
        std::sort(selected.begin(), selected.end());
        std::sort(selectAll.begin(), selectAll.end());
        QCOMPARE(selected, selectAll);
    }

    void loadFile_data() {
        QTest::addColumn<QByteArray>("contents");
        QTest::addColumn<bool>("replaces");
        QTest::addColumn<QString>("notice"); // the reason shown, empty when loaded
        const QString binary = "is not UTF-8 text";
        QTest::newRow("utf-8") << QByteArray("naïve 🙂\nline") << true << "";
        QTest::newRow("empty file") << QByteArray() << true << "";
        QTest::newRow("latin-1") << QByteArray("na\xefve") << false << binary;
        QTest::newRow("cut sequence") << QByteArray("ok \xf0\x9f") << false << binary;
        QTest::newRow("binary that decodes") << QByteArray("\x7f"
                                                           "ELF\x02\x01\x00\x00",
                                                           8)
                                             << false << binary;
        QTest::newRow("just over 10 MB")
            << QByteArray(ComposeViewModel::maxContextFileBytes + 1, 'a') << false << "is larger than 10 MB";
        QTest::newRow("exactly 10 MB")
            << QByteArray(ComposeViewModel::maxContextFileBytes, 'a') << true << "";
    }

    void loadFile() {
        QFETCH(QByteArray, contents);
        QFETCH(bool, replaces);
        QFETCH(QString, notice);
        QTemporaryDir dir;
        QFile file(dir.filePath("context.txt"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(contents);
        file.close();
        ComposeViewModel compose;
        compose.setContextText("before");
        QSignalSpy noticed(&compose, &ComposeViewModel::contextNoticeChanged);
        QCOMPARE(compose.loadFile(QUrl::fromLocalFile(file.fileName())), replaces);
        QCOMPARE(compose.contextText(), replaces ? QString::fromUtf8(contents) : QStringLiteral("before"));
        // A refusal says so on the screen, naming the file.
        QCOMPARE(compose.contextNotice(),
                 notice.isEmpty() ? QString()
                                  : "\u201Ccontext.txt\u201D " + notice + "; nothing was loaded.");
        QCOMPARE(noticed.count(), notice.isEmpty() ? 0 : 1);
        QVERIFY(!compose.loadFile(QUrl::fromLocalFile(dir.filePath("missing.txt"))));
        QVERIFY(compose.contextNotice().startsWith("\u201Cmissing.txt\u201D cannot be read: "));
        // Once the context is changed the notice has done its work.
        compose.setContextText("typed");
        QCOMPARE(compose.contextNotice(), QString());
    }

    void contextCountsUserPerceivedCharacters() {
        ComposeViewModel compose;
        compose.setContextText(QStringLiteral("e\u0301👍🏽a"));
        QCOMPARE(compose.contextCharCount(), 3);
    }

    void runSendsThePromptsAsTyped() {
        Fixture f;
        f.add("C1", "custom", "c1", f.v1());
        f.open();
        f.picker().selectAll();
        f.compose.setSummarizerEnabled(false);
        f.compose.setUserPrompt("  Why?  ");
        f.compose.setContextText(" some context ");
        f.compose.setShowContextField(false); // hidden, still sent
        QVERIFY(f.runToEnd());
        QCOMPARE(f.server.requests().size(), 1);
        const QJsonArray messages = bodyOf(f.server.requests()[0]).value("messages").toArray();
        QCOMPARE(messages.size(), 1); // an empty system prompt sends none
        QCOMPARE(messages[0].toObject().value("content").toString(),
                 "<context>\n some context \n</context>\n\n  Why?  ");
        QCOMPARE(f.compose.currentRun()->userPrompt, "  Why?  ");
        QCOMPARE(f.compose.currentRun()->systemPrompt, std::nullopt);

        f.compose.setSystemPrompt(" Be brief. ");
        f.compose.setContextText("");
        f.server.clearRequests();
        QVERIFY(f.runToEnd());
        const QJsonArray second = bodyOf(f.server.requests()[0]).value("messages").toArray();
        QCOMPARE(second.size(), 2);
        QCOMPARE(second[0].toObject().value("content").toString(), " Be brief. ");
        QCOMPARE(second[1].toObject().value("content").toString(), "  Why?  ");
        QCOMPARE(f.compose.currentRun()->context, std::nullopt);
    }

    void judgeRunsOnlyWhenSwitchedOnAndLoaded_data() {
        QTest::addColumn<bool>("summarizerEnabled");
        QTest::addColumn<bool>("disableJudge");
        QTest::addColumn<bool>("judged");
        QTest::newRow("on") << true << false << true;
        QTest::newRow("switched off") << false << false << false;
        QTest::newRow("disabled since") << true << true << false;
    }

    void judgeRunsOnlyWhenSwitchedOnAndLoaded() {
        QFETCH(bool, summarizerEnabled);
        QFETCH(bool, disableJudge);
        QFETCH(bool, judged);
        Fixture f;
        f.add("C1", "custom", "c1", f.v1());
        LLMConfig judge = f.add("Judge", "custom", "judge-model", f.v1());
        f.open();
        f.picker().toggle(f.rowOf(f.compose.configs().first().id));
        f.compose.setSummarizerConfigId(judge.id);
        f.compose.setSummarizerEnabled(summarizerEnabled);
        if (disableJudge) {
            judge.isEnabled = false;
            f.db->dbQueue().write([&](DatabaseTransaction& d) { judge.update(d); });
            f.reload();
        }
        f.compose.setUserPrompt("Q");
        QVERIFY(f.runToEnd());
        QCOMPARE(f.requestedModels().contains("judge-model"), judged);
        QCOMPARE(f.compose.engine()->liveResults().size(), judged ? 2 : 1);
    }

    // Every run shows its cards from its first moment, under its own record (prompt and date), never
    // under the previous run's; Back during a run asks first.
    void resultsShowFromTheStartUnderTheirOwnRun() {
        Fixture f;
        f.add("C1", "custom", "c1", f.v1());
        f.add("C2", "custom", "c2", f.v1());
        f.open();
        f.picker().selectAll();
        f.compose.setUserPrompt("first");
        f.compose.setSummarizerEnabled(false);
        f.server.setHandler([](const RecordedRequest&) {
            ScriptedResponse r = ScriptedResponse::json(200, chatReply("ok"));
            r.delivery = ScriptedResponse::Delivery::held;
            return r;
        });

        QSignalSpy finished(&f.compose, &ComposeViewModel::runFinished);
        f.compose.executeComparison();
        QVERIFY(f.compose.isRunning());
        QCOMPARE(f.compose.progressText(), "Running 0/2...");
        QVERIFY(!f.compose.canRun());
        f.compose.executeComparison(); // a second press while running starts nothing
        ResultsViewModel* results = f.compose.results();
        QVERIFY(results); // the cards show at once, not when every model has answered
        QCOMPARE(results->run().userPrompt, "first");
        QCOMPARE(results->liveResults(), f.compose.engine()->liveResultsModel());
        QVERIFY(results->isRunning());
        QTRY_COMPARE(f.server.requests().size(), 2);
        f.server.releaseHeld();
        QVERIFY(finished.wait(5000));
        QCOMPARE(f.server.requests().size(), 2);
        QVERIFY(!f.compose.isRunning());
        QVERIFY(!results->isRunning());
        QCOMPARE(f.compose.progressText(), "");
        QCOMPARE(results->completedCount(), 2);
        const ComparisonRun first = results->run();

        // A later run shows its entries at once, under its own record.
        f.compose.setUserPrompt("second");
        f.compose.executeComparison();
        QCOMPARE(f.compose.results(), results);
        QCOMPARE(results->liveResults(), f.compose.engine()->liveResultsModel());
        QCOMPARE(results->run().userPrompt, "second");
        QVERIFY(results->run().id != first.id);
        QVERIFY(results->run().createdAt >= first.createdAt);
        QVERIFY(results->reportText().contains("```\nsecond\n```"));
        QCOMPARE(results->completedCount(), 0);
        QTRY_COMPARE(f.server.requests().size(), 4);

        // Back while it runs asks; staying changes nothing, leaving it running goes back.
        QSignalSpy leave(results, &ResultsViewModel::leave);
        connect(results, &ResultsViewModel::leave, &f.compose, &ComposeViewModel::back);
        results->requestBack();
        QVERIFY(results->confirmingLeave());
        QCOMPARE(leave.size(), 0);
        results->answerLeave(ResultsViewModel::Stay);
        QVERIFY(!results->confirmingLeave());
        QCOMPARE(f.compose.results(), results);
        results->requestBack();
        results->answerLeave(ResultsViewModel::LeaveRunning);
        QCOMPARE(leave.size(), 1);
        QCOMPARE(f.compose.results(), nullptr);
        QVERIFY(f.compose.engine()->runState().isIdle());
        QCOMPARE(f.compose.engine()->liveResults().size(), 0);

        // The run left behind finishes unseen and still records itself; the next run brings the results
        // back at once.
        f.server.releaseHeld();
        QVERIFY(finished.wait(5000));
        QCOMPARE(f.compose.currentRun()->userPrompt, "second");
        QCOMPARE(f.compose.results(), nullptr);
        f.server.setHandler(answerByModel);
        f.compose.setUserPrompt("third");
        f.compose.executeComparison();
        QVERIFY(f.compose.results());
        QCOMPARE(f.compose.results()->run().userPrompt, "third");
        QVERIFY(finished.wait(5000));
        QCOMPARE(f.compose.results()->run().userPrompt, "third");
    }

    // Stop ends what still runs: the answer that came stays and is stored, the rest say "Stopped" and are
    // stored so; the counter ends at N/N. Stop and Go Back stops and leaves.
    void stopKeepsWhatCameAndStopsTheRest() {
        Fixture f;
        f.add("C1", "custom", "c1", f.v1());
        f.add("C2", "custom", "c2", f.v1());
        f.add("C3", "custom", "c3", f.v1());
        f.open();
        f.picker().selectAll();
        f.compose.setUserPrompt("Q");
        f.compose.setSummarizerEnabled(false);
        f.server.setHandler([](const RecordedRequest& request) {
            ScriptedResponse r = ScriptedResponse::json(200, chatReply("ok"));
            if (bodyOf(request).value("model").toString() != "c1")
                r.delivery = ScriptedResponse::Delivery::held;
            return r;
        });
        QSignalSpy finished(&f.compose, &ComposeViewModel::runFinished);
        f.compose.executeComparison();
        ResultsViewModel* results = f.compose.results();
        QVERIFY(results);
        QTRY_COMPARE(results->completedCount(), 1);
        results->stop();
        QVERIFY(finished.wait(5000));
        QCOMPARE(results->completedCount(), 3);
        QCOMPARE(results->totalCount(), 3);
        const QList<LiveResult>& live = f.compose.engine()->liveResults();
        QCOMPARE(live.at(0).responseText, std::optional<QString>("ok"));
        QVERIFY(live.at(1).isStopped());
        QVERIFY(live.at(2).isStopped());
        const QList<ComparisonResult> stored = f.db->dbQueue().read([&](DatabaseTransaction& db) {
            return ComparisonResult::forRun(db, f.compose.currentRun()->id);
        });
        QCOMPARE(stored.size(), 3);
        int stopped = 0;
        for (const ComparisonResult& r : stored)
            stopped += r.errorText == LiveResult::stoppedText();
        QCOMPARE(stopped, 2);

        // Stop and Go Back, asked during the next run.
        f.compose.executeComparison();
        results = f.compose.results();
        QTRY_COMPARE(results->completedCount(), 1);
        QSignalSpy leave(results, &ResultsViewModel::leave);
        results->requestBack();
        results->answerLeave(ResultsViewModel::StopAndLeave);
        QCOMPARE(leave.size(), 1);
        QVERIFY(finished.wait(5000));
        QCOMPARE(f.compose.currentRun()->userPrompt, "Q");
        QVERIFY(f.compose.engine()->liveResults().at(2).isStopped());
    }

    // Nothing the picker calls unrunnable is ever sent a request: not a model, not the judge. The
    // loopback server stands in for every provider, so any request at all would show.
    void configurationsThatCannotRunAreNeverAsked_data() {
        QTest::addColumn<QString>("judgeProvider");
        QTest::addColumn<bool>("judgeHasAddress");
        QTest::addColumn<bool>("chosenByUser");
        QTest::addColumn<QString>("problem");
        QTest::newRow("anthropic without key, chosen")
            << "anthropic" << true << true << "No API key for Anthropic";
        QTest::newRow("custom without address, chosen")
            << "custom" << false << true << "No base address for Judge";
        QTest::newRow("excluded provider, chosen") << "groq-excluded" << true << true << "Groq is excluded";
        QTest::newRow("anthropic without key, by default") << "anthropic" << true << false << "";
    }

    void configurationsThatCannotRunAreNeverAsked() {
        QFETCH(QString, judgeProvider);
        QFETCH(bool, judgeHasAddress);
        QFETCH(bool, chosenByUser);
        QFETCH(QString, problem);
        Fixture f;
        const bool excluded = judgeProvider.endsWith("-excluded");
        const QString provider = judgeProvider.section('-', 0, 0);
        // Every configuration points at the loopback server, so a request sent by mistake is seen.
        const LLMConfig model = f.add("Model", "custom", "model-1", f.v1());
        const LLMConfig judge =
            f.add("Judge", provider, "claude-opus-4-6", judgeHasAddress ? f.v1() : QString());
        const LLMConfig bare = f.add("Bare", "custom", "bare-1"); // a custom endpoint saved without address
        if (provider == "groq")
            putSetting(*f.db, "groq-api-key", "k");
        if (excluded)
            putSetting(*f.db, "provider-excluded-groq", "true");
        f.open();
        QCOMPARE(f.role(bare.id, ModelPickerModel::UnrunnableReasonRole).toString(), "no base address");
        f.picker().selectAll();
        f.picker().toggle(f.rowOf(bare.id)); // refused: it cannot run
        QCOMPARE(f.compose.selectedConfigIds(), QSet<QString>{model.id});
        if (chosenByUser) {
            f.compose.chooseJudge(judgeRowOf(f.compose, "Judge"));
            QCOMPARE(f.compose.summarizerConfigId(), judge.id);
            // Listed after those that can run, with its reason.
            JudgeOptionModel* options = f.compose.judgeOptions();
            QCOMPARE(options->config(0).name, "Model");
            QVERIFY(!options->index(f.compose.judgeIndex())
                         .data(JudgeOptionModel::UnrunnableReasonRole)
                         .toString()
                         .isEmpty());
        } else {
            QCOMPARE(f.compose.summarizerConfigId(), model.id); // the one that can run
        }
        QCOMPARE(f.compose.judgeProblem(), problem);
        f.compose.setSummarizerEnabled(false);
        QCOMPARE(f.compose.judgeProblem(), QString()); // no judge wanted, nothing to say
        f.compose.setSummarizerEnabled(true);
        f.compose.setUserPrompt("Q");
        QVERIFY(f.runToEnd());
        // The model, then the judge only when one could run (by default, the model itself).
        const QList<QByteArray> expected =
            chosenByUser ? QList<QByteArray>{"model-1"} : QList<QByteArray>{"model-1", "model-1"};
        QCOMPARE(f.requestedModels(), expected);
        QCOMPARE(f.compose.engine()->liveResults().size(), chosenByUser ? 1 : 2);
    }

    void judgeListOffersWhatCanRunFirstInThePickersOrder() {
        Fixture f;
        f.add("Sonnet", "anthropic", "claude-sonnet");
        f.add("Local B", "custom", "b", f.v1());
        f.add("GPT", "openai", "gpt-4o");
        f.add("Mini", "openai", "o3-mini");
        f.add("Llama", "groq", "llama");
        f.add("Local A", "custom", "a", f.v1());
        f.add("Opus", "anthropic", "claude-opus-4-6");
        putSetting(*f.db, "openai-api-key", "k");
        putSetting(*f.db, "groq-api-key", "k");
        f.open();
        QStringList names;
        QStringList reasons;
        JudgeOptionModel* options = f.compose.judgeOptions();
        for (int r = 0; r < options->count(); ++r) {
            names << options->index(r).data(JudgeOptionModel::NameRole).toString();
            reasons << options->index(r).data(JudgeOptionModel::UnrunnableReasonRole).toString();
        }
        // Providers in catalogue order (OpenAI, Anthropic, ..., Groq, ..., Custom), stored order inside.
        QCOMPARE(names, (QStringList{"GPT", "Llama", "Local B", "Local A", "Sonnet", "Opus"}));
        QCOMPARE(reasons, (QStringList{"", "", "", "", "no API key", "no API key"}));
    }

    // The judge, the "Summarize & Compare" switch and the selection are there again after a restart.
    void choicesAreRememberedAcrossStarts() {
        Fixture f;
        const LLMConfig a = f.add("A", "custom", "a", f.v1());
        const LLMConfig b = f.add("B", "custom", "b", f.v1());
        const LLMConfig c = f.add("C", "openai", "gpt-4o");
        putSetting(*f.db, "openai-api-key", "k");
        f.open();
        QCOMPARE(f.compose.summarizerConfigId(), a.id); // the default, not a choice
        f.picker().toggle(f.rowOf(b.id));
        f.picker().toggle(f.rowOf(c.id));
        f.compose.chooseJudge(judgeRowOf(f.compose, "B"));
        f.compose.setSummarizerEnabled(false);
        // The judge's two options are off for a new store.
        QVERIFY(!f.compose.judgeHidesNames() && !f.compose.judgeTwice());
        f.compose.setJudgeTwice(true);

        ComposeViewModel next;
        next.setDatabase(&f.handle);
        QCOMPARE(next.selectedConfigIds(), (QSet<QString>{b.id, c.id}));
        QCOMPARE(next.summarizerConfigId(), b.id);
        QVERIFY(!next.summarizerEnabled());
        QVERIFY(!next.judgeHidesNames() && next.judgeTwice());
        next.setJudgeHidesNames(true);
        next.setJudgeTwice(false);

        // What cannot run any more is not selected again; the chosen judge stays and says why it fails.
        putSetting(*f.db, "openai-api-key", "");
        f.compose.setSummarizerEnabled(true);
        ComposeViewModel third;
        third.setDatabase(&f.handle);
        QCOMPARE(third.selectedConfigIds(), QSet<QString>{b.id});
        QVERIFY(third.summarizerEnabled());
        QCOMPARE(third.summarizerConfigId(), b.id);
        QCOMPARE(third.judgeProblem(), QString());
        QVERIFY(third.judgeHidesNames() && !third.judgeTwice());
    }

    // The file dialog Qt draws itself is made of QML modules a system may lack; a missing one is named
    // instead of opening the dialog.
    void missingQmlModuleIsNamed() {
        QQmlEngine engine;
        QCOMPARE(ComposeViewModel::missingQmlModule(engine, ComposeViewModel::fileDialogModules()),
                 QString());
        QCOMPARE(ComposeViewModel::missingQmlModule(engine, {"QtQuick", "Vorel.Nowhere.Module", "QtQml"}),
                 "Vorel.Nowhere.Module");
    }

    void strayCharactersInAKeyFailOnlyThatModel_data() {
        QTest::addColumn<QString>("key");
        QTest::newRow("spaces") << "  sk-good  ";
        QTest::newRow("line break") << "sk-good\n";
    }

    void strayCharactersInAKeyFailOnlyThatModel() {
        QFETCH(QString, key);
        Fixture f;
        f.add("GPT", "openai", "gpt-4o", f.v1());
        f.add("C1", "custom", "c1", f.v1());
        putSetting(*f.db, "openai-api-key", key);
        f.server.setHandler([](const RecordedRequest& r) {
            if (r.path.endsWith("/chat/completions") && bodyOf(r).value("model") == "gpt-4o" &&
                r.header("Authorization") != "Bearer sk-good")
                return ScriptedResponse::json(401, "{\"error\": \"bad key\"}");
            return answerByModel(r);
        });
        f.open();
        f.picker().selectAll();
        QCOMPARE(f.compose.selectedConfigIds().size(), 2);
        f.compose.setSummarizerEnabled(false);
        f.compose.setUserPrompt("Q");
        QVERIFY(f.runToEnd());
        const QList<LiveResult>& entries = f.compose.engine()->liveResults();
        QCOMPARE(entries[0].status, LiveResult::Status::failed);
        QVERIFY(entries[0].errorText && !entries[0].errorText->isEmpty());
        QVERIFY(!entries[0].errorText->contains("sk-good"));
        QCOMPARE(entries[1].status, LiveResult::Status::completed);
    }

private:
    QList<QUrl> m_openedUrls;
};

QTEST_MAIN(TestCompose)
#include "ComposeTest.moc"
