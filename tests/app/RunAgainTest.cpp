#include "AppHarness.h"
#include "LoopbackServer.h"
#include "QmlScene.h"
#include "TempDataDir.h"
#include "app/cards/ComparisonCardStripModel.h"
#include "app/cards/RunAgainController.h"
#include "app/history/HistoryViewModel.h"
#include "engine/ComparisonSummary.h"
#include "engine/LiveResult.h"
#include "invoke/LLMService.h"
#include "store/AppDatabase.h"
#include "store/ComparisonResult.h"
#include "store/ComparisonRun.h"
#include "store/LLMConfig.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUuid>
#include <QtTest>

using Status = LiveResult::Status;

namespace {

const QDateTime kRunTime(QDate(2026, 12, 13), QTime(9, 0), Qt::UTC);

QByteArray chatReply(const QString& text) {
    return QJsonDocument(
               QJsonObject{
                   {"choices", QJsonArray{QJsonObject{{"message", QJsonObject{{"content", text}}}}}},
                   {"usage", QJsonObject{{"prompt_tokens", 12}, {"completion_tokens", 34}}},
               })
        .toJson(QJsonDocument::Compact);
}

const QString judgeReply = QStringLiteral("Model A now answers best.\n\n```scores\n"
                                          "{\"dimensions\": [\"Accuracy\", \"Clarity\"], \"models\": "
                                          "{\"Model A\": [9, 8], \"Model B\": [6, 7]}}\n```\n");

LLMConfig config(const QString& id, const QString& baseUrl) {
    LLMConfig c;
    c.id = id;
    c.name = QStringLiteral("Model ") + id;
    c.provider = QStringLiteral("custom");
    c.modelId = QStringLiteral("model-") + id.toLower();
    c.baseUrl = baseUrl;
    c.temperature = 0.5;
    c.createdAt = kRunTime;
    c.updatedAt = kRunTime;
    return c;
}

ComparisonResult stored(const ComparisonRun& run, const LLMConfig& c, std::optional<QString> text,
                        std::optional<QString> error, int secondsAfter, bool summary = false) {
    ComparisonResult r;
    r.id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    r.runId = run.id;
    r.configId = c.id;
    r.configName = c.name;
    r.provider = c.provider;
    r.modelId = c.modelId;
    r.temperature = c.temperature;
    r.responseText = std::move(text);
    r.errorText = std::move(error);
    r.latencyMs = 900;
    r.createdAt = run.createdAt.addSecs(secondsAfter);
    r.isSummary = summary;
    return r;
}

// A finished run in a real store file: model A failed, model B answered, judge J summarised; the three
// configurations answer from a loopback server, and the cards show the run as the Results screen does.
struct Fixture {
    TempDataDir data;
    std::shared_ptr<AppDatabase> db = std::make_shared<AppDatabase>(AppDatabase::databasePath());
    LoopbackServer server;
    ComparisonRun run{QStringLiteral("0C1D2E3F-0000-4000-8000-000000000027"), QStringLiteral("Be brief."),
                      QStringLiteral("Explain ownership."), std::nullopt, kRunTime};
    LLMConfig a = config(QStringLiteral("A"), server.baseUrl());
    LLMConfig b = config(QStringLiteral("B"), server.baseUrl());
    LLMConfig judge = config(QStringLiteral("J"), server.baseUrl());
    QList<ComparisonResult> records;
    LiveResultModel entries;
    RunAgainController controller;

    explicit Fixture(bool withJudge) {
        records = {stored(run, a, std::nullopt, QStringLiteral("HTTP 429: rate limited"), 1),
                   stored(run, b, QStringLiteral("Ownership moves values."), std::nullopt, 2)};
        if (withJudge)
            records << stored(run, judge, judgeReply, std::nullopt, 3, true);
        db->dbQueue().write([&](DatabaseTransaction& t) {
            for (const LLMConfig& c : {a, b, judge})
                c.insert(t);
            run.insert(t);
            for (const ComparisonResult& r : std::as_const(records))
                r.insert(t);
        });
        // Live entries as the engine leaves them: known by their configuration's id.
        QList<LiveResult> live = LiveResult::hydrate(records);
        for (LiveResult& e : live)
            e.id = e.isSummary ? QStringLiteral("summarizer-J") : (e.configName == a.name ? a.id : b.id);
        entries.setEntries(live);
        controller.setEntries(&entries);
        controller.setRun(run);
        controller.setDatabase(db);
        controller.setService(std::make_shared<LLMService>());
        server.setHandler([this](const RecordedRequest& request) {
            const QString model = QJsonDocument::fromJson(request.body).object().value("model").toString();
            return ScriptedResponse::json(
                200,
                chatReply(model == judge.modelId ? judgeReply : QStringLiteral("Fresh answer of ") + model));
        });
    }

    const LiveResult& entry(const QString& id) const { return entries.entries().at(entries.indexOf(id)); }
    QList<ComparisonResult> storedResults() {
        return db->dbQueue().read(
            [this](DatabaseTransaction& t) { return ComparisonResult::forRun(t, run.id); });
    }
};

} // namespace

// Run Again and Judge Again: one model asked once more for a finished run, its stored result replaced,
// the judge offered again; and the requests that are refused, each with its reason.
class RunAgainTest : public QObject {
    Q_OBJECT

private slots:
    void init() { QTest::failOnWarning(QRegularExpression(QStringLiteral(".*"))); }

    void runAgainReplacesTheStoredResult() {
        Fixture f(false);
        ComparisonCardStripModel strip;
        strip.setResults(&f.entries);
        const auto widthOf = [&strip](const QString& key) {
            for (int row = 0; row < strip.rowCount(); ++row)
                if (strip.index(row).data(ComparisonCardStripModel::CardIdRole).toString() == key)
                    return strip.index(row).data(ComparisonCardStripModel::CardWidthRole).toInt();
            return -1;
        };
        // One answer only: the divergence card can only say it needs two.
        QCOMPARE(widthOf("divergence"), ComparisonCardStripModel::placeholderWidth);
        QVERIFY(f.controller.offers("result:A"));
        QCOMPARE(f.controller.refusal("result:A"), QString());

        QVERIFY(f.controller.runAgain("result:A"));
        QCOMPARE(f.entry("A").status, Status::running);
        QVERIFY(!f.entry("A").errorText);
        // A second press while it runs asks nothing more.
        QVERIFY(!f.controller.runAgain("result:A"));
        QCOMPARE(f.controller.notice(), "Model A was not run again: it is running again");
        QTRY_COMPARE(f.entry("A").status, Status::completed);
        QCOMPARE(f.entry("A").responseText, "Fresh answer of model-a");
        QCOMPARE(f.entry("A").outputTokens, 34);
        QVERIFY(!f.entry("A").errorText);
        QCOMPARE(f.server.requests().size(), 1);
        const QJsonObject body = QJsonDocument::fromJson(f.server.requests().at(0).body).object();
        QCOMPARE(body.value("messages").toArray().last().toObject().value("content").toString(),
                 "Explain ownership.");
        // The divergence now compares two answers.
        QCOMPARE(widthOf("divergence"), ComparisonCardStripModel::divergenceWidth);

        // One result per configuration: the failure is gone, the answer stands in its place.
        QTRY_VERIFY(f.storedResults().size() == 2);
        const QList<ComparisonResult> after = f.storedResults();
        QCOMPARE(after.at(0).configId, "A");
        QCOMPARE(after.at(0).responseText, "Fresh answer of model-a");
        QVERIFY(!after.at(0).errorText);
        QCOMPARE(after.at(0).createdAt, f.records.at(0).createdAt);
        QCOMPARE(after.at(1).id, f.records.at(1).id);
        QVERIFY(!f.controller.judgeAgainOffered()); // no judge in this run
    }

    void judgeIsOfferedAgainAfterAnAnswerChanged() {
        Fixture f(true);
        QVERIFY(!f.controller.judgeAgainOffered());
        QVERIFY(f.controller.runAgain("result:B"));
        QTRY_COMPARE(f.entry("B").status, Status::completed);
        QTRY_VERIFY(f.controller.judgeAgainOffered());
        QVERIFY(f.controller.canJudgeAgain());

        QVERIFY(f.controller.judgeAgain());
        QVERIFY(!f.controller.judgeAgainOffered());
        QCOMPARE(f.entry("summarizer-J").status, Status::running);
        QVERIFY(!f.entry("summarizer-J").qualityScores);
        QTRY_COMPARE(f.entry("summarizer-J").status, Status::completed);
        // The judge read the answers as they are now, and its new scores are shown.
        const QString prompt = QJsonDocument::fromJson(f.server.requests().last().body)
                                   .object()
                                   .value("messages")
                                   .toArray()
                                   .last()
                                   .toObject()
                                   .value("content")
                                   .toString();
        QVERIFY2(prompt.contains("Fresh answer of model-b"), qPrintable(prompt));
        QVERIFY(!prompt.contains("Ownership moves values."));
        QCOMPARE(f.entry("summarizer-J").responseText, "Model A now answers best.");
        QVERIFY(f.entry("summarizer-J").qualityScores);

        QTRY_VERIFY(f.storedResults().size() == 3);
        int summaries = 0;
        for (const ComparisonResult& r : f.storedResults())
            summaries += r.isSummary ? 1 : 0;
        QCOMPARE(summaries, 1);
    }

    void refusals_data() {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("card");
        QTest::addColumn<QString>("reason");
        QTest::newRow("run still going") << "going"
                                         << "result:A"
                                         << "the comparison is still running";
        QTest::newRow("configuration deleted") << "deleted"
                                               << "result:A"
                                               << "its configuration was deleted";
        QTest::newRow("configuration turned off") << "disabled"
                                                  << "result:A"
                                                  << "its configuration is turned off in Settings";
        QTest::newRow("the judge's card") << ""
                                          << "result:summarizer-J"
                                          << "only a model's answer can be asked again";
    }

    void refusals() {
        QFETCH(QString, setup);
        QFETCH(QString, card);
        QFETCH(QString, reason);
        Fixture f(true);
        if (setup == "going")
            f.controller.setRunGoing(true);
        // Changed behind the screen's back: the press reads the settings again and refuses.
        QVERIFY(f.controller.offers("result:A"));
        f.db->dbQueue().write([&](DatabaseTransaction& t) {
            if (setup == "deleted")
                LLMConfig::deleteOne(t, f.a.id);
            if (setup == "disabled") {
                LLMConfig off = f.a;
                off.isEnabled = false;
                off.update(t);
            }
        });
        QVERIFY(!f.controller.runAgain(card));
        QVERIFY2(f.controller.notice().endsWith(reason), qPrintable(f.controller.notice()));
        QVERIFY(f.server.requests().isEmpty());
        const QList<ComparisonResult> kept = f.storedResults();
        QCOMPARE(kept.size(), f.records.size());
        for (qsizetype i = 0; i < kept.size(); ++i)
            QCOMPARE(kept[i].id, f.records[i].id);
        QCOMPARE(f.entry("A").status, Status::failed);
        // Once the screen looks again, a deleted configuration's card no longer offers Run Again.
        f.controller.setRunGoing(false);
        QCOMPARE(f.controller.offers("result:A"), setup != "deleted");
    }

    // History's run view: Run Again shows on a card whose configuration is still there, runs against the
    // store file, and the card and the report follow.
    void historyRunsAStoredAnswerAgain() {
        AppHarness h;
        h.load();
        if (QTest::currentTestFailed())
            return;
        QTRY_VERIFY(h.shows("mainView"));
        LoopbackServer server;
        server.setHandler([](const RecordedRequest&) {
            return ScriptedResponse::json(200, chatReply(QStringLiteral("A better answer")));
        });
        const LLMConfig kept = config(QStringLiteral("KEPT"), server.baseUrl());
        const LLMConfig gone = config(QStringLiteral("GONE"), server.baseUrl());
        const ComparisonRun run{QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper(), std::nullopt,
                                QStringLiteral("Explain ownership."), std::nullopt,
                                QDateTime::currentDateTimeUtc()};
        const QList<ComparisonResult> records{
            stored(run, kept, std::nullopt, QStringLiteral("HTTP 500"), 1),
            stored(run, gone, QStringLiteral("An answer from a deleted configuration"), std::nullopt, 2)};
        h.app()->store()->dbQueue().write([&](DatabaseTransaction& t) {
            kept.insert(t);
            run.insert(t);
            for (const ComparisonResult& r : records)
                r.insert(t);
        });
        h.click(QStringLiteral("tabHistory"));
        QTRY_VERIFY(h.shows("historyView"));
        auto* history = h.find("historyView")->property("model").value<HistoryViewModel*>();
        QTRY_VERIFY(history->hasRuns());
        history->setSelectedRunId(run.id);
        QQuickItem* strip = h.item("historyCardStrip");
        auto* cards = strip->property("cards").value<ComparisonCardStripModel*>();
        QTRY_VERIFY(cards->rowCount() > 0);
        cards->revealCard(cards->rowCount() - 2);
        QQuickItem* keptCard = nullptr;
        QTRY_VERIFY((keptCard = QmlScene::find(strip, "card_result:" + records[0].id)));
        QQuickItem* goneCard = QmlScene::find(strip, "card_result:" + records[1].id);
        QQuickItem* button = QmlScene::find(keptCard, "runAgainButton");
        QTRY_VERIFY(button && button->isVisible() && button->isEnabled());
        QVERIFY(!QmlScene::find(goneCard, "runAgainButton")->isVisible());

        QMetaObject::invokeMethod(button, "clicked");
        QTRY_COMPARE(QmlScene::find(keptCard, "responseMarkdown")->property("source").toString(),
                     "A better answer");
        QCOMPARE(server.requests().size(), 1);
        QList<ComparisonResult> after;
        QTRY_VERIFY((after = h.app()->store()->dbQueue().read([&](DatabaseTransaction& t) {
                        return ComparisonResult::forRun(t, run.id);
                    })).size() == 2 &&
                    after.at(0).responseText == "A better answer");
        QCOMPARE(after.at(1).id, records.at(1).id);
        // The report is made from the replaced rows.
        QTRY_VERIFY(history->selectedResults().at(0).responseText == "A better answer");
    }
};

int runRunAgainTest(int argc, char** argv) {
    RunAgainTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "RunAgainTest.moc"
