#include "engine/ComparisonEngine.h"
#include "engine/ComparisonSummary.h"

#include "AwaitTask.h"
#include "LoopbackServer.h"
#include "TempDataDir.h"
#include "invoke/LLMService.h"
#include "invoke/MLXInferenceService.h"
#include "store/AppDatabase.h"
#include "store/ComparisonResult.h"
#include <QAbstractItemModelTester>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQmlExpression>
#include <QSignalSpy>
#include <QTest>

using Status = LiveResult::Status;
Q_DECLARE_METATYPE(QualityScores)

namespace {

const QString judgeReply = QStringLiteral("Hosted A is best.\n\n```scores\n"
                                          "{\"dimensions\": [\"Accuracy\", \"Clarity\"], \"models\": "
                                          "{\"Ollama 2\": [6, 7], \"Hosted A\": [9, 8.5]}}\n```\n");

LLMConfig makeConfig(const QString& id, const QString& provider, const QString& modelId,
                     const QString& baseUrl, double temperature = 0.7) {
    LLMConfig c;
    c.id = id;
    c.name = id;
    c.provider = provider;
    c.modelId = modelId;
    c.baseUrl = baseUrl;
    c.apiKey = QStringLiteral("test-key");
    c.temperature = temperature;
    return c;
}

QByteArray chatReply(const QString& text, int in, int out) {
    return QJsonDocument(
               QJsonObject{
                   {"choices", QJsonArray{QJsonObject{{"message", QJsonObject{{"content", text}}}}}},
                   {"usage", QJsonObject{{"prompt_tokens", in}, {"completion_tokens", out}}},
               })
        .toJson(QJsonDocument::Compact);
}

QByteArray anthropicReply(const QString& text, int in, int out) {
    return QJsonDocument(QJsonObject{
                             {"content", QJsonArray{QJsonObject{{"type", "text"}, {"text", text}}}},
                             {"usage", QJsonObject{{"input_tokens", in}, {"output_tokens", out}}},
                         })
        .toJson(QJsonDocument::Compact);
}

QJsonObject bodyOf(const RecordedRequest& request) {
    return QJsonDocument::fromJson(request.body).object();
}

// Reads the store the way the history screen does.
QList<ComparisonResult> storedResults(AppDatabase& db, const QString& runId) {
    return db.dbQueue().read([&](DatabaseTransaction& d) { return ComparisonResult::forRun(d, runId); });
}

std::optional<ComparisonRun> storedRun(AppDatabase& db, const QString& runId) {
    return db.dbQueue().read([&](DatabaseTransaction& d) { return ComparisonRun::fetchOne(d, runId); });
}

const ComparisonResult* findByConfig(const QList<ComparisonResult>& results, const QString& configId) {
    for (const ComparisonResult& r : results)
        if (r.configId == configId)
            return &r;
    return nullptr;
}

// Everything a run of the engine touches: a store file, a loopback provider, the service and the engine.
struct Fixture {
    TempDataDir data;
    std::shared_ptr<AppDatabase> db = std::make_shared<AppDatabase>(AppDatabase::databasePath());
    LoopbackServer server;
    MLXInferenceService mlx;
    std::unique_ptr<ComparisonEngine> engine =
        std::make_unique<ComparisonEngine>(std::make_shared<LLMService>(&mlx), db);
    QStringList log; // "req:<model>" as requests arrive, "done:<model>" as entries finish
    QList<RunState> states;

    Fixture() {
        QObject::connect(engine.get(), &ComparisonEngine::runStateChanged, engine.get(),
                         [this] { states << engine->runState(); });
        QObject::connect(engine->liveResultsModel(), &QAbstractItemModel::dataChanged, engine.get(),
                         [this](const QModelIndex& index, const QModelIndex&, const QList<int>& roles) {
                             const LiveResult& e = engine->liveResults().at(index.row());
                             if (roles.contains(LiveResultModel::StatusRole) &&
                                 (e.status == Status::completed || e.status == Status::failed))
                                 log << "done:" + e.modelId;
                         });
    }

    // Answers by model: chat replies after `delays` milliseconds, a 500 for "h3", the judge's reply.
    void serveModels(const QHash<QString, int>& delays) {
        server.setHandler([this, delays](const RecordedRequest& request) {
            const QString model = bodyOf(request).value("model").toString();
            log << "req:" + model;
            ScriptedResponse response;
            if (model == "claude-judge")
                response = ScriptedResponse::json(200, anthropicReply(judgeReply, 300, 120));
            else if (model == "h3")
                response = ScriptedResponse::json(500, "{\"error\": \"overheated\"}");
            else
                response = ScriptedResponse::json(200, chatReply("Answer of " + model, 11, 22));
            response.delayMs = delays.value(model);
            return response;
        });
    }
};

} // namespace

class TestEngine : public QObject {
    Q_OBJECT

private slots:
    // Each finished answer is priced with its configuration's prices at the time of the run, live and in
    // the store; failures and unpriced models have no cost, local ones cost nothing.
    void eachAnswerCarriesItsCost() {
        Fixture f;
        f.serveModels({});
        const QString base = f.server.baseUrl();
        LLMConfig priced = makeConfig("Priced", "openai", "h1", base);
        priced.inputPriceMicros = 2'500'000; // $2.50 and $10 per million tokens
        priced.outputPriceMicros = 10'000'000;
        LLMConfig failing = makeConfig("Failing", "openai", "h3", base);
        failing.inputPriceMicros = failing.outputPriceMicros = 1'000'000;
        LLMConfig judge = makeConfig("Judge", "anthropic", "claude-judge", base);
        judge.inputPriceMicros = 1'000'000;
        judge.outputPriceMicros = 5'000'000;
        const QList<LLMConfig> configs{priced, makeConfig("Unpriced", "openai", "h2", base), failing,
                                       makeConfig("Local", "ollama", "llama", base)};

        const auto outcome =
            awaitTask(f.engine->run(std::nullopt, "Hi", std::nullopt, configs, judge, std::nullopt));
        QVERIFY(outcome.finished && !outcome.error);

        // 11 x $2.50 + 22 x $10 per million is 247.5 micro-dollars, rounded up; the judge 300 x $1 + 120 x
        // $5.
        const QHash<QString, std::optional<qint64>> expected = {{"Priced", 248},
                                                                {"Unpriced", std::nullopt},
                                                                {"Failing", std::nullopt},
                                                                {"Local", 0},
                                                                {"Judge", 900}};
        for (const LiveResult& e : f.engine->liveResults()) {
            const QString name = e.isSummary ? QStringLiteral("Judge") : e.configName;
            QCOMPARE(e.costMicros, expected.value(name));
        }
        const int pricedRow = f.engine->liveResultsModel()->indexOf("Priced");
        QCOMPARE(f.engine->liveResultsModel()->data(f.engine->liveResultsModel()->index(pricedRow),
                                                    LiveResultModel::CostMicrosRole),
                 QVariant(qint64(248)));
        const QList<ComparisonResult> stored = storedResults(*f.db, outcome.value->id);
        QCOMPARE(stored.size(), 5);
        for (const ComparisonResult& r : stored)
            QCOMPARE(r.costMicros, expected.value(r.configName));
    }

    void hostedTogetherLocalInTurnJudgeLast() {
        Fixture f;
        QAbstractItemModelTester tester(f.engine->liveResultsModel(),
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        const QString base = f.server.baseUrl();
        f.serveModels({{"h1", 300}, {"h2", 100}, {"h3", 200}, {"o1", 150}, {"o2", 50}, {"claude-judge", 50}});

        // Collects the fields announced as changed for each row: a view that follows the announcements
        // must see every field that ends up different, however the changes are grouped.
        QHash<int, QSet<int>> changes;
        connect(f.engine->liveResultsModel(), &QAbstractItemModel::dataChanged, this,
                [&](const QModelIndex& index, const QModelIndex& last, const QList<int>& roles) {
                    for (int row = index.row(); row <= last.row(); ++row)
                        changes[row] += QSet<int>(roles.begin(), roles.end());
                });

        const QList<LLMConfig> configs{
            makeConfig("Ollama 1", "ollama", "o1", base),
            makeConfig("Hosted A", "openai", "h1", base, 2.5), // stored unclamped
            makeConfig("Hosted B", "groq", "h2", base, 0.3),
            makeConfig("Ollama 2", "ollama", "o2", base),
            makeConfig("Hosted C", "mistral", "h3", base),
        };
        const LLMConfig judge = makeConfig("Judge", "anthropic", "claude-judge", base, 0.4);
        const std::optional<QString> systemPrompt = QStringLiteral("Be exact.");

        const auto outcome = awaitTask(
            f.engine->run(systemPrompt, "Q", QStringLiteral("abc"), configs, judge, QString("Be fair.")));
        QVERIFY(outcome.finished);
        QVERIFY(!outcome.error);
        const ComparisonRun run = *outcome.value;

        // Progress passes through every count.
        QList<RunState> expectedStates;
        for (int k = 0; k <= 6; ++k)
            expectedStates << RunState::running(k, 6);
        expectedStates << RunState::done();
        QCOMPARE(f.states, expectedStates);
        QCOMPARE(f.engine->runState(), RunState::done());

        // Hosted calls all start before any answer; they finish in the order of their delays.
        const auto at = [&](const QString& entry) { return f.log.indexOf(entry); };
        QCOMPARE(QSet<QString>(f.log.begin(), f.log.begin() + 3),
                 (QSet<QString>{"req:h1", "req:h2", "req:h3"}));
        QVERIFY2(at("done:h2") < at("done:h3") && at("done:h3") < at("done:h1"), qPrintable(f.log.join(' ')));
        // Local calls only after the hosted phase, one at a time, in their order; the judge last.
        QVERIFY2(at("req:o1") > at("done:h1"), qPrintable(f.log.join(' ')));
        QVERIFY2(at("req:o2") > at("done:o1"), qPrintable(f.log.join(' ')));
        QVERIFY2(at("req:claude-judge") > at("done:o2"), qPrintable(f.log.join(' ')));
        QCOMPARE(f.server.requests().size(), 6);

        // Every invocation gets the context-wrapped message and the system prompt.
        for (const RecordedRequest& request : f.server.requests().mid(0, 5)) {
            const QJsonArray messages = bodyOf(request).value("messages").toArray();
            QCOMPARE(messages.size(), 2);
            QCOMPARE(messages[0].toObject().value("content").toString(), QString("Be exact."));
            QCOMPARE(messages[1].toObject().value("content").toString(),
                     QString("<context>\nabc\n</context>\n\nQ"));
        }

        // Live entries in the given order, the judge last.
        const QList<LiveResult>& live = f.engine->liveResults();
        QCOMPARE(live.size(), 6);
        QStringList ids;
        for (const LiveResult& e : live)
            ids << e.id;
        QCOMPARE(ids, (QStringList{"Ollama 1", "Hosted A", "Hosted B", "Ollama 2", "Hosted C",
                                   "summarizer-Judge"}));
        for (int row : {0, 1, 2, 3}) {
            QCOMPARE(live[row].status, Status::completed);
            QCOMPARE(live[row].responseText, std::optional<QString>("Answer of " + live[row].modelId));
            QCOMPARE(live[row].inputTokens, std::optional<qint64>(11));
            QCOMPARE(live[row].outputTokens, std::optional<qint64>(22));
            QSet<int> roles{LiveResultModel::StatusRole, LiveResultModel::ResponseTextRole,
                            LiveResultModel::LatencyMsRole, LiveResultModel::InputTokensRole,
                            LiveResultModel::OutputTokensRole};
            // A local answer's cost is known, nothing; the hosted ones here have no prices.
            if (live[row].provider == "ollama")
                roles << LiveResultModel::CostMicrosRole;
            QCOMPARE(changes[row], roles);
        }
        QVERIFY(*live[1].latencyMs >= 300);
        const LiveResult& failed = live[4];
        QCOMPARE(failed.status, Status::failed);
        QCOMPARE(failed.errorText, std::optional<QString>("HTTP 500: {\"error\": \"overheated\"}"));
        // "<context>\nabc\n</context>\n\nQ" is 27 characters, "Be exact." 9: 36 / 4.
        QCOMPARE(failed.inputTokens, std::optional<qint64>(9));
        QCOMPARE(failed.outputTokens, std::optional<qint64>());
        QCOMPARE(changes[4], (QSet<int>{LiveResultModel::StatusRole, LiveResultModel::ErrorTextRole,
                                        LiveResultModel::LatencyMsRole, LiveResultModel::InputTokensRole}));

        const LiveResult& summary = live[5];
        QCOMPARE(summary.configName, QString("Judge (Summary)"));
        QVERIFY(summary.isSummary);
        QCOMPARE(summary.status, Status::completed);
        QCOMPARE(summary.responseText, std::optional<QString>("Hosted A is best."));
        const QualityScores expectedScores{{"Accuracy", "Clarity"},
                                           {{"Hosted A", {9, 8.5}}, {"Ollama 2", {6, 7}}}};
        QCOMPARE(summary.qualityScores, std::optional<QualityScores>(expectedScores));
        QCOMPARE(changes[5],
                 (QSet<int>{LiveResultModel::StatusRole, LiveResultModel::ResponseTextRole,
                            LiveResultModel::LatencyMsRole, LiveResultModel::InputTokensRole,
                            LiveResultModel::OutputTokensRole, LiveResultModel::QualityScoresRole}));

        // The judge saw every other entry as it ended, the prompt without context, and no system prompt.
        QList<ComparisonSummary::Participant> participants;
        for (const LiveResult& e : live.mid(0, 5))
            participants << ComparisonSummary::Participant{e.configName,  e.modelId,   e.responseText,
                                                           e.errorText,   e.latencyMs, e.inputTokens,
                                                           e.outputTokens};
        const QJsonObject judgeBody = bodyOf(f.server.requests().last());
        QCOMPARE(f.server.requests().last().path, QByteArray("/messages"));
        QVERIFY(!judgeBody.contains("system"));
        const QJsonArray judgeMessages = judgeBody.value("messages").toArray();
        QCOMPARE(judgeMessages.size(), 1);
        const QString prompt = judgeMessages[0].toObject().value("content").toString();
        QCOMPARE(prompt,
                 ComparisonSummary::buildSummaryPrompt(participants, "Q", systemPrompt, QString("Be fair.")));
        QVERIFY(prompt.contains("### Hosted C (h3)\n- Latency: "));
        QVERIFY(!prompt.contains("abc"));

        // The store holds the run and six results.
        QCOMPARE(run.userPrompt, QString("Q"));
        QCOMPARE(run.context, std::optional<QString>("abc"));
        const std::optional<ComparisonRun> stored = storedRun(*f.db, run.id);
        QVERIFY(stored);
        QCOMPARE(stored->systemPrompt, systemPrompt);
        QCOMPARE(stored->userPrompt, QString("Q"));
        QCOMPARE(stored->context, std::optional<QString>("abc"));
        const QList<ComparisonResult> results = storedResults(*f.db, run.id);
        QCOMPARE(results.size(), 6);
        for (const LiveResult& e : live.mid(0, 5)) {
            const ComparisonResult* r = findByConfig(results, e.id);
            QVERIFY2(r, qPrintable(e.id));
            const LLMConfig& config = configs[live.indexOf(e)];
            QCOMPARE(r->configName, config.name);
            QCOMPARE(r->provider, config.provider);
            QCOMPARE(r->modelId, config.modelId);
            QCOMPARE(r->temperature, config.temperature);
            QCOMPARE(r->responseText, e.responseText);
            QCOMPARE(r->errorText, e.errorText);
            QCOMPARE(r->latencyMs, e.latencyMs);
            QCOMPARE(r->inputTokens, e.inputTokens);
            QCOMPARE(r->outputTokens, e.outputTokens);
            QVERIFY(!r->isSummary);
        }
        const ComparisonResult* judgeRecord = findByConfig(results, "Judge");
        QVERIFY(judgeRecord);
        QCOMPARE(judgeRecord->configName, QString("Judge"));
        QCOMPARE(judgeRecord->temperature, 0.4);
        QCOMPARE(judgeRecord->responseText, std::optional<QString>(judgeReply)); // raw, block included
        QCOMPARE(judgeRecord->inputTokens, std::optional<qint64>(300));
        QCOMPARE(judgeRecord->outputTokens, std::optional<qint64>(120));
        QCOMPARE(judgeRecord->latencyMs, summary.latencyMs);
        QVERIFY(judgeRecord->isSummary);

        // History rebuilds the same entries from the store (ids and order aside).
        const QList<LiveResult> rebuilt = LiveResult::hydrate(results);
        const auto rebuiltJudge =
            std::find_if(rebuilt.begin(), rebuilt.end(), [](const LiveResult& e) { return e.isSummary; });
        QVERIFY(rebuiltJudge != rebuilt.end());
        QCOMPARE(rebuiltJudge->responseText, summary.responseText);
        QCOMPARE(rebuiltJudge->qualityScores, summary.qualityScores);
    }

    // Many configurations on one host must not queue behind a per-host connection limit.
    void manyHostedCallsToOneHostAreAllInFlight() {
        Fixture f;
        QList<LLMConfig> configs;
        QHash<QString, int> delays;
        for (int i = 0; i < 12; ++i) {
            const QString model = QStringLiteral("m%1").arg(i);
            configs << makeConfig(model.toUpper(), "openrouter", model, f.server.baseUrl());
            delays.insert(model, 300);
        }
        f.serveModels(delays);
        const auto outcome =
            awaitTask(f.engine->run(std::nullopt, "Q", std::nullopt, configs, std::nullopt, std::nullopt));
        QVERIFY(outcome.finished && !outcome.error);
        QCOMPARE(f.log.size(), 24);
        for (int i = 0; i < 12; ++i)
            QVERIFY2(f.log[i].startsWith("req:"), qPrintable(f.log.join(' ')));
        QCOMPARE(f.states.size(), 14);
    }

    void everyConfigurationFails() {
        Fixture f;
        f.server.setHandler([](const RecordedRequest&) { return ScriptedResponse::json(404, "gone"); });
        // User message: 10 characters (20 code units); system prompt: 6 characters (4 of them two code units
        // each). 16 / 4 = 4.
        const QString userPrompt = QString::fromUtf8("e\xCC\x81").repeated(10);
        const QString systemPrompt = QString::fromUtf8("\xF0\x9F\x98\x80\xF0\x9F\x98\x80"
                                                       "ab"
                                                       "\xF0\x9F\x98\x80\xF0\x9F\x98\x80");
        const QList<LLMConfig> configs{
            makeConfig("Local MLX", "mlx", "mlx-model", f.server.baseUrl()),
            makeConfig("Hosted", "openai", "gpt", f.server.baseUrl()),
            makeConfig("Nowhere", "ollama", "llama", "http://127.0.0.1:1"),
        };
        const LLMConfig judge = makeConfig("Judge", "anthropic", "claude-judge", f.server.baseUrl());

        const auto outcome =
            awaitTask(f.engine->run(systemPrompt, userPrompt, std::nullopt, configs, judge, std::nullopt));
        QVERIFY(outcome.finished && !outcome.error);
        QCOMPARE(f.engine->runState(), RunState::done());
        QCOMPARE(f.states.size(), 6); // running 0..4, done

        const QList<LiveResult>& live = f.engine->liveResults();
        QCOMPARE(live[0].errorText,
                 std::optional<QString>(MLXInferenceError::notAvailable().errorDescription()));
        QCOMPARE(live[1].errorText, std::optional<QString>("HTTP 404: gone"));
        QVERIFY(live[2].errorText && !live[2].errorText->isEmpty());
        for (const LiveResult& e : live.mid(0, 3)) {
            QCOMPARE(e.status, Status::failed);
            QCOMPARE(e.inputTokens, std::optional<qint64>(4));
            QCOMPARE(e.outputTokens, std::optional<qint64>());
            QVERIFY(e.latencyMs);
        }
        // The judge still runs; its failure carries no token estimate.
        QCOMPARE(live[3].status, Status::failed);
        QCOMPARE(live[3].inputTokens, std::optional<qint64>());
        QCOMPARE(live[3].errorText, std::optional<QString>("HTTP 404: gone"));
        // No request was made for the MLX entry.
        QCOMPARE(f.server.requests().size(), 2);

        const QList<ComparisonResult> results = storedResults(*f.db, outcome.value->id);
        QCOMPARE(results.size(), 4);
        const ComparisonResult* judgeRecord = findByConfig(results, "Judge");
        QVERIFY(judgeRecord && judgeRecord->isSummary);
        QCOMPARE(judgeRecord->inputTokens, std::optional<qint64>());
        QCOMPARE(judgeRecord->responseText, std::optional<QString>());
        QCOMPARE(findByConfig(results, "Hosted")->inputTokens, std::optional<qint64>(4));
    }

    void releasedStoreIsNeverWrittenAgain() {
        Fixture f;
        const QString base = f.server.baseUrl();
        f.serveModels({{"h1", 200}, {"o1", 0}});
        const QList<LLMConfig> configs{makeConfig("Hosted A", "openai", "h1", base),
                                       makeConfig("Ollama 1", "ollama", "o1", base)};

        auto task = f.engine->run(std::nullopt, "Q", std::nullopt, configs, std::nullopt, std::nullopt);
        QTRY_COMPARE(f.server.requests().size(), 1);
        // What the restore command does: release the store, put another file in its place, open that.
        const QString path = f.db->path();
        f.db.reset();
        AppDatabase::removeLiveFile(path);
        auto replacement = std::make_shared<AppDatabase>(path);

        const auto outcome = awaitTask(std::move(task));
        QVERIFY(outcome.finished && !outcome.error);
        QCOMPARE(f.engine->runState(), RunState::done());
        QCOMPARE(f.engine->liveResults()[0].status, Status::completed);
        QCOMPARE(f.engine->liveResults()[1].status, Status::completed);
        QVERIFY(!storedRun(*replacement, outcome.value->id));
        QCOMPARE(storedResults(*replacement, outcome.value->id).size(), 0);
    }

    // The compose screen drops its engine when the next run starts or the store is reopened; the run it
    // was showing still finishes and stores its results.
    void engineDroppedMidRun() {
        Fixture f;
        const QString base = f.server.baseUrl();
        f.serveModels({{"h1", 300}, {"h2", 30}, {"o1", 0}, {"claude-judge", 0}});
        const QList<LLMConfig> configs{makeConfig("Hosted A", "openai", "h1", base),
                                       makeConfig("Hosted B", "openai", "h2", base),
                                       makeConfig("Ollama 1", "ollama", "o1", base)};
        const LLMConfig judge = makeConfig("Judge", "anthropic", "claude-judge", base);

        auto task = f.engine->run(std::nullopt, "Q", std::nullopt, configs, judge, std::nullopt);
        // Drop the engine once the quick hosted answer is in and the slow one is still pending.
        QTRY_VERIFY(f.log.contains("done:h2"));
        QPointer<LiveResultModel> model = f.engine->liveResultsModel();
        f.engine.reset();
        QVERIFY(!model);

        const auto outcome = awaitTask(std::move(task));
        QVERIFY(outcome.finished && !outcome.error);
        QCOMPARE(f.server.requests().size(), 4);
        const QString prompt = bodyOf(f.server.requests().last())
                                   .value("messages")
                                   .toArray()[0]
                                   .toObject()
                                   .value("content")
                                   .toString();
        QVERIFY(prompt.contains("- Response:\nAnswer of h1"));
        QVERIFY(prompt.contains("- Response:\nAnswer of o1"));
        const QList<ComparisonResult> results = storedResults(*f.db, outcome.value->id);
        QCOMPARE(results.size(), 4);
        QVERIFY(findByConfig(results, "Judge")->isSummary);
    }

    void resetDetachesTheRunInFlight() {
        Fixture f;
        const QString base = f.server.baseUrl();
        f.serveModels({{"h1", 200}});
        auto task = f.engine->run(std::nullopt, "Q", std::nullopt,
                                  {makeConfig("Hosted A", "openai", "h1", base)}, std::nullopt, std::nullopt);
        QTRY_COMPARE(f.server.requests().size(), 1);
        f.engine->reset();
        QCOMPARE(f.engine->runState(), RunState::idle());
        QCOMPARE(f.engine->liveResults().size(), 0);

        const auto outcome = awaitTask(std::move(task));
        QVERIFY(outcome.finished && !outcome.error);
        // The state stays where the reset put it, and the answer is still stored.
        QCOMPARE(f.engine->runState(), RunState::idle());
        QCOMPARE(f.states.last(), RunState::idle());
        QCOMPARE(f.engine->liveResults().size(), 0);
        QCOMPARE(storedResults(*f.db, outcome.value->id).size(), 1);
    }

    // A second run takes over the live state; the first one finishes unseen.
    void laterRunTakesOver() {
        Fixture f;
        const QString base = f.server.baseUrl();
        f.serveModels({{"h1", 250}, {"h2", 10}});
        auto first =
            f.engine->run(std::nullopt, "first", std::nullopt, {makeConfig("Hosted A", "openai", "h1", base)},
                          std::nullopt, std::nullopt);
        QTRY_COMPARE(f.server.requests().size(), 1);
        auto second =
            f.engine->run(std::nullopt, "second", std::nullopt,
                          {makeConfig("Hosted B", "openai", "h2", base)}, std::nullopt, std::nullopt);
        const auto secondOutcome = awaitTask(std::move(second));
        const auto firstOutcome = awaitTask(std::move(first));
        QVERIFY(firstOutcome.finished && secondOutcome.finished);
        QCOMPARE(f.engine->runState(), RunState::done());
        QCOMPARE(f.engine->liveResults().size(), 1);
        QCOMPARE(f.engine->liveResults()[0].responseText, std::optional<QString>("Answer of h2"));
        QCOMPARE(f.states,
                 (QList<RunState>{RunState::running(0, 1), RunState::running(1, 1), RunState::done()}));
        QCOMPARE(storedResults(*f.db, firstOutcome.value->id).size(), 1);
        QCOMPARE(storedResults(*f.db, secondOutcome.value->id).size(), 1);
    }

    // The record exists from the first moment of the run, so the screens show the run under its own
    // prompt and date while the models are still answering.
    void recordIsKnownFromTheStart() {
        Fixture f;
        const QString base = f.server.baseUrl();
        f.serveModels({{"h1", 200}});
        QVERIFY(!f.engine->currentRecord());
        auto first =
            f.engine->run(std::nullopt, "first", std::nullopt, {makeConfig("Hosted A", "openai", "h1", base)},
                          std::nullopt, std::nullopt);
        QVERIFY(f.engine->currentRecord());
        QCOMPARE(f.engine->currentRecord()->userPrompt, QString("first"));
        QVERIFY(storedRun(*f.db, f.engine->currentRecord()->id)); // stored before any answer
        const auto firstOutcome = awaitTask(std::move(first));
        QCOMPARE(firstOutcome.value->id, f.engine->currentRecord()->id);

        auto second =
            f.engine->run(QString("sys"), "second", std::nullopt,
                          {makeConfig("Hosted A", "openai", "h1", base)}, std::nullopt, std::nullopt);
        QCOMPARE(f.engine->currentRecord()->userPrompt, QString("second"));
        QVERIFY(f.engine->currentRecord()->id != firstOutcome.value->id);
        QVERIFY(awaitTask(std::move(second)).finished);
        f.engine->reset();
        QVERIFY(!f.engine->currentRecord());
    }

    // Stop: what is in flight is aborted, what has not started never starts (the judge included), and
    // every such entry ends "Stopped", live and stored; the answers that came stay.
    void stopCancelsWhatIsStillRunning() {
        Fixture f;
        const QString base = f.server.baseUrl();
        f.serveModels({{"h1", 10}, {"h2", 60'000}, {"o1", 10}});
        const LLMConfig judge = makeConfig("Judge", "anthropic", "claude-judge", base);
        auto task = f.engine->run(std::nullopt, "Q", std::nullopt,
                                  {makeConfig("Hosted A", "openai", "h1", base),
                                   makeConfig("Hosted B", "openai", "h2", base),
                                   makeConfig("Ollama 1", "ollama", "o1", base)},
                                  judge, std::nullopt);
        QTRY_COMPARE(f.engine->liveResults().at(0).status, Status::completed);
        QCOMPARE(f.engine->liveResults().at(1).status, Status::running);
        f.engine->stop();
        const auto outcome = awaitTask(std::move(task));
        QVERIFY(outcome.finished && !outcome.error);

        const QList<LiveResult>& live = f.engine->liveResults();
        QCOMPARE(live.at(0).responseText, std::optional<QString>("Answer of h1"));
        for (int row : {1, 2, 3}) {
            QCOMPARE(live.at(row).status, Status::failed);
            QCOMPARE(live.at(row).errorText, std::optional(LiveResult::stoppedText()));
            QVERIFY(live.at(row).isStopped());
        }
        QCOMPARE(f.engine->runState(), RunState::done());
        QCOMPARE(f.states.at(f.states.size() - 2), RunState::running(4, 4));
        // Neither the local model (it would have come after the hosted ones) nor the judge was asked.
        QCOMPARE(f.log.filter("req:").size(), 2);

        const QList<ComparisonResult> stored = storedResults(*f.db, outcome.value->id);
        QCOMPARE(stored.size(), 4);
        QCOMPARE(findByConfig(stored, "Hosted A")->responseText, std::optional<QString>("Answer of h1"));
        for (const char* id : {"Hosted B", "Ollama 1", "Judge"})
            QCOMPARE(findByConfig(stored, id)->errorText, std::optional(LiveResult::stoppedText()));
        QVERIFY(findByConfig(stored, "Judge")->isSummary);
    }

    // A hosted configuration without a key is not sent: its entry says what is missing.
    void missingKeyIsSaidAndNothingIsSent() {
        Fixture f;
        const QString base = f.server.baseUrl();
        f.serveModels({});
        LLMConfig judge = makeConfig("Judge", "anthropic", "claude-judge", base);
        judge.apiKey.reset();
        LLMConfig blank = makeConfig("Blank", "openai", "h2", base);
        blank.apiKey = QString("  ");
        LLMConfig custom = makeConfig("Custom", "custom", "c1", base); // needs no key
        custom.apiKey.reset();
        auto task =
            f.engine->run(std::nullopt, "Q", std::nullopt,
                          {makeConfig("Hosted A", "openai", "h1", base), blank, custom}, judge, std::nullopt);
        QVERIFY(awaitTask(std::move(task)).finished);
        const QList<LiveResult>& live = f.engine->liveResults();
        QCOMPARE(live.at(1).errorText, std::optional<QString>("No API key for OpenAI"));
        QCOMPARE(live.at(2).status, Status::completed);
        QCOMPARE(live.at(3).errorText, std::optional<QString>("No API key for Anthropic"));
        QStringList requested = f.log.filter("req:");
        requested.sort();
        QCOMPARE(requested, (QStringList{"req:c1", "req:h1"}));
    }

    // A streamed answer grows on its card while it arrives, in a few coalesced steps rather than one per
    // piece; then it is whole, timed, and stored with its figures. A stream cut half-way leaves no half
    // answer behind, on the card or in the store.
    void streamedAnswersGrowAndAreTimed() {
        Fixture f;
        LLMService::Options options;
        options.stream = true;
        f.engine = std::make_unique<ComparisonEngine>(std::make_shared<LLMService>(&f.mlx, options), f.db);
        QList<QByteArray> pieces;
        QString whole;
        for (int i = 0; i < 12; ++i) {
            const QString word = QStringLiteral("word%1 ").arg(i);
            whole += word;
            pieces << "data: {\"choices\":[{\"delta\":{\"content\":\"" + word.toUtf8() + "\"}}]}\n\n";
        }
        pieces << "data: {\"choices\":[{\"delta\":{},\"finish_reason\":\"stop\"}],"
                  "\"usage\":{\"prompt_tokens\":5,\"completion_tokens\":12}}\n\n"
               << "data: [DONE]\n\n";
        f.server.setHandler([&](const RecordedRequest& request) {
            const QString model = bodyOf(request).value("model").toString();
            return ScriptedResponse::eventStream(model == "cut" ? pieces.mid(0, 5) : pieces, 60,
                                                 model == "cut" ? ScriptedResponse::Delivery::streamCut
                                                                : ScriptedResponse::Delivery::stream);
        });

        QStringList partial; // the text of "whole" each time the views heard of it while it was running
        connect(f.engine->liveResultsModel(), &QAbstractItemModel::dataChanged, this,
                [&](const QModelIndex& index, const QModelIndex&, const QList<int>& roles) {
                    const LiveResult& e = f.engine->liveResults().at(index.row());
                    if (e.modelId == "whole" && roles.contains(LiveResultModel::ResponseTextRole) &&
                        e.status == Status::running) {
                        partial << e.responseText.value_or(QString());
                    }
                });
        const QString base = f.server.baseUrl();
        const auto outcome = awaitTask(
            f.engine->run(std::nullopt, "Tell me", std::nullopt,
                          {makeConfig("A", "openai", "whole", base), makeConfig("B", "openai", "cut", base)},
                          std::nullopt, std::nullopt));
        QVERIFY(outcome.value);

        // Grown in steps, each a prefix of the whole, fewer steps than pieces.
        QVERIFY2(partial.size() >= 2, qPrintable(QString::number(partial.size())));
        QVERIFY(partial.size() < 12);
        QVERIFY(partial.first().size() < whole.size());
        for (qsizetype i = 0; i < partial.size(); ++i) {
            QVERIFY(whole.startsWith(partial[i]));
            if (i > 0)
                QVERIFY(partial[i].size() > partial[i - 1].size());
        }

        const LiveResult& done = f.engine->liveResults().at(0);
        QCOMPARE(done.status, Status::completed);
        QCOMPARE(done.responseText.value_or(QString()), whole);
        QVERIFY(done.timeToFirstTokenMs.has_value());
        QVERIFY(done.tokensPerSecond.has_value());
        QVERIFY(!done.tokensEstimated);
        const LiveResult& cut = f.engine->liveResults().at(1);
        QCOMPARE(cut.status, Status::failed);
        QVERIFY(!cut.responseText);
        QCOMPARE(cut.errorText.value_or(QString()),
                 QStringLiteral("The connection was closed before the reply was complete."));

        const QList<ComparisonResult> stored = storedResults(*f.db, outcome.value->id);
        const ComparisonResult* a = findByConfig(stored, "A");
        const ComparisonResult* b = findByConfig(stored, "B");
        QVERIFY(a && b);
        QCOMPARE(a->responseText.value_or(QString()), whole);
        QCOMPARE(a->timeToFirstTokenMs, done.timeToFirstTokenMs);
        QCOMPARE(a->tokensPerSecond, done.tokensPerSecond);
        QCOMPARE(a->outputTokens, std::optional<qint64>(12));
        QVERIFY(!b->responseText && !b->timeToFirstTokenMs && !b->tokensPerSecond);
        // History reads the figures back.
        const QList<LiveResult> hydrated = LiveResult::hydrate(stored);
        QCOMPARE(hydrated.at(a - stored.constData()).timeToFirstTokenMs, done.timeToFirstTokenMs);
    }

    void runStateAndEntriesReadableFromQml() {
        Fixture f;
        f.serveModels({});
        QQmlEngine qml;
        qml.rootContext()->setContextProperty("comparison", f.engine.get());
        const auto eval = [&](const QString& expression) {
            QQmlExpression e(qml.rootContext(), nullptr, expression);
            const QVariant value = e.evaluate();
            if (e.hasError())
                qWarning() << e.error().toString();
            return value;
        };
        QCOMPARE(eval("comparison.runState.isIdle").toBool(), true);

        const LLMConfig config = makeConfig("Hosted A", "openai", "h1", f.server.baseUrl());
        auto task = f.engine->run(std::nullopt, "Q", std::nullopt, {config}, std::nullopt, std::nullopt);
        QCOMPARE(eval("comparison.runState.isRunning").toBool(), true);
        QCOMPARE(eval("comparison.runState.completed").toInt(), 0);
        QCOMPARE(eval("comparison.runState.total").toInt(), 1);
        QCOMPARE(eval("comparison.liveResults.count").toInt(), 1);
        QCOMPARE(eval("comparison.liveResults.get(0).status").toString(), QString("running"));
        QCOMPARE(eval("comparison.liveResults.get(0).latencyMs === undefined").toBool(), true);
        QVERIFY(awaitTask(std::move(task)).finished);
        QCOMPARE(eval("comparison.runState.isDone").toBool(), true);
        QCOMPARE(eval("comparison.liveResults.get(0).responseText").toString(), QString("Answer of h1"));
        QCOMPARE(eval("comparison.liveResults.get(0).outputTokens").toInt(), 22);
    }

    // The radar takes the scores back from QML: what the model hands out, and the same object written
    // in QML, decode to the scores that went in; anything else is no scores.
    // The judge asked in both orders, with names hidden or shown: both calls are in flight together, the
    // labels of each order map back to the right answers, and the stored record rebuilds the same entry.
    void judgeInBothOrders_data() {
        QTest::addColumn<bool>("hideNames");
        QTest::addColumn<bool>("reversedFails");
        QTest::addColumn<QString>("agreement");
        QTest::addColumn<QString>("note");
        QTest::addColumn<QualityScores>("scores");
        QTest::addColumn<qint64>("inputTokens");
        QTest::newRow("names hidden, both orders answer")
            << true << false << "Both orders agree on 0 of 2 ranks; largest difference 3 points"
            << ""
            << QualityScores{{"Accuracy", "Clarity"}, {{"Hosted 1", {7.5, 7.5}}, {"Hosted 2", {6.5, 6.5}}}}
            << qint64(600);
        QTest::newRow("names shown, the reversed order fails")
            << false << true << ""
            << "The reversed order failed (HTTP 500: {\"error\": \"busy\"}); the verdict stands on the other "
               "order alone."
            << QualityScores{{"Accuracy", "Clarity"}, {{"Hosted 1", {9, 9}}, {"Hosted 2", {5, 5}}}}
            << qint64(300);
    }
    void judgeInBothOrders() {
        QFETCH(bool, hideNames);
        QFETCH(bool, reversedFails);
        QFETCH(QString, agreement);
        QFETCH(QString, note);
        QFETCH(QualityScores, scores);
        QFETCH(qint64, inputTokens);
        Fixture f;
        const QString base = f.server.baseUrl();
        // This judge favours whatever it reads first: 9 for the first answer, 5 for the second, and in
        // reverse order 8 and 6. It writes the labels it was shown, or the names.
        f.server.setHandler([&](const RecordedRequest& request) {
            const QJsonObject body = bodyOf(request);
            const QString model = body.value("model").toString();
            if (model != "claude-judge")
                return ScriptedResponse::json(200, chatReply("Answer of " + model, 11, 22));
            const QString prompt = body.value("messages").toArray()[0].toObject().value("content").toString();
            const bool reversed = prompt.indexOf("Answer of h2") < prompt.indexOf("Answer of h1");
            const bool labelled = prompt.contains("### Response A\n");
            const QString first = labelled ? "Response A" : reversed ? "Hosted 2" : "Hosted 1";
            const QString second = labelled ? "Response B" : reversed ? "Hosted 1" : "Hosted 2";
            ScriptedResponse response =
                reversed && reversedFails
                    ? ScriptedResponse::json(500, "{\"error\": \"busy\"}")
                    : ScriptedResponse::json(
                          200, anthropicReply(QString("%1 is better than %2.\n\n```scores\n{\"dimensions\": "
                                                      "[\"Accuracy\", \"Clarity\"], \"models\": {\"%1\": "
                                                      "[%3, %3], \"%2\": [%4, %4]}}\n```")
                                                  .arg(first, second)
                                                  .arg(reversed ? 8 : 9)
                                                  .arg(reversed ? 6 : 5),
                                              300, 120));
            // Held until both orders have asked: a judge that asked one after the other never gets here.
            response.delivery = ScriptedResponse::Delivery::held;
            return response;
        });
        const QList<LLMConfig> configs{makeConfig("Hosted 1", "openai", "h1", base),
                                       makeConfig("Hosted 2", "openai", "h2", base)};
        const LLMConfig judge = makeConfig("Judge", "anthropic", "claude-judge", base);
        auto task = f.engine->run(std::nullopt, "Q", std::nullopt, configs, judge, std::nullopt,
                                  JudgeVerdict::Options{hideNames, true});
        QTRY_COMPARE(f.server.requests().size(), 4);
        f.server.releaseHeld();
        const auto outcome = awaitTask(std::move(task));
        QVERIFY(outcome.finished && !outcome.error);

        const LiveResult& live = f.engine->liveResults().last();
        QCOMPARE(live.status, Status::completed);
        QCOMPARE(live.responseText, std::optional<QString>("Hosted 1 is better than Hosted 2."));
        QCOMPARE(live.qualityScores, std::optional<QualityScores>(scores));
        QCOMPARE(live.judgeFindings.agreement, agreement);
        QCOMPARE(live.judgeFindings.note, note);
        QCOMPARE(live.judgeFindings.passes.size(), 2);
        QVERIFY(!live.judgeFindings.judgeIsJudged);
        // Both calls are paid for.
        QCOMPARE(live.inputTokens, std::optional<qint64>(inputTokens));

        // The prompts: neither shows a name or model id when names are hidden.
        for (const RecordedRequest& request : f.server.requests().mid(2)) {
            const QString prompt =
                bodyOf(request).value("messages").toArray()[0].toObject().value("content").toString();
            QCOMPARE(prompt.contains("Hosted 1") || prompt.contains("(h1)"), !hideNames);
        }

        // History rebuilds the same judge entry from the stored record.
        const QList<ComparisonResult> stored = storedResults(*f.db, outcome.value->id);
        QCOMPARE(stored.size(), 3);
        const QList<LiveResult> rebuilt = LiveResult::hydrate(stored);
        const auto judgeEntry =
            std::find_if(rebuilt.cbegin(), rebuilt.cend(), [](const LiveResult& e) { return e.isSummary; });
        QVERIFY(judgeEntry != rebuilt.cend());
        QCOMPARE(judgeEntry->responseText, live.responseText);
        QCOMPARE(judgeEntry->qualityScores, live.qualityScores);
        QCOMPARE(judgeEntry->judgeFindings, live.judgeFindings);
    }

    // A judge of the same provider and family as an answer says so, whatever the options.
    void judgeOfTheSameFamilyIsFlagged() {
        Fixture f;
        const QString base = f.server.baseUrl();
        f.serveModels({});
        const QList<LLMConfig> configs{makeConfig("Hosted A", "openai", "h1", base),
                                       makeConfig("Claude", "anthropic", "claude-other", base)};
        const LLMConfig judge = makeConfig("Judge", "anthropic", "claude-judge", base);
        const auto outcome =
            awaitTask(f.engine->run(std::nullopt, "Q", std::nullopt, configs, judge, std::nullopt));
        QVERIFY(outcome.finished && !outcome.error);
        QVERIFY(f.engine->liveResults().last().judgeFindings.judgeIsJudged);
        QVERIFY(!f.engine->liveResults().first().judgeFindings.judgeIsJudged);
        const QList<LiveResult> rebuilt = LiveResult::hydrate(storedResults(*f.db, outcome.value->id));
        QVERIFY(std::any_of(rebuilt.cbegin(), rebuilt.cend(), [](const LiveResult& e) {
            return e.isSummary && e.judgeFindings.judgeIsJudged;
        }));
    }

    void qualityScoresRoundTripThroughQml() {
        const QualityScores scores{{"Accuracy", "Depth"}, {{"A", {8, 6.5}}, {"B", {5, 9}}}};
        const QVariant handedOut = LiveResultModel::qualityScoresVariant(scores);
        QCOMPARE(LiveResultModel::qualityScoresFromVariant(handedOut), std::optional(scores));

        QQmlEngine qml;
        qml.rootContext()->setContextProperty("handedOut", handedOut);
        const auto fromQml = [&](const QString& expression) {
            QQmlExpression e(qml.rootContext(), nullptr, expression);
            const QVariant value = e.evaluate();
            if (e.hasError())
                qWarning() << e.error().toString();
            return LiveResultModel::qualityScoresFromVariant(value);
        };
        QCOMPARE(fromQml("handedOut"), std::optional(scores));
        QCOMPARE(fromQml("({dimensions: ['Accuracy', 'Depth'], models: [{name: 'A', scores: [8, 6.5]},"
                         " {name: 'B', scores: [5, 9]}]})"),
                 std::optional(scores));
        const std::optional<QualityScores> none;
        QCOMPARE(fromQml("undefined"), none);
        QCOMPARE(fromQml("({dimensions: ['Accuracy']})"), none);
        QCOMPARE(LiveResultModel::qualityScoresFromVariant(QVariant()), none);
    }
};

QTEST_GUILESS_MAIN(TestEngine)
#include "EngineTest.moc"
