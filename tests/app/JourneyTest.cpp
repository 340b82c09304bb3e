// A new user's whole path through the real window, offscreen, against one loopback server that answers
// as a custom chat-completions endpoint and as an Anthropic endpoint. What is checked is what the user
// sees: texts on screen, files on disk, and the requests the server received.
#include "HistorySeed.h"
#include "JourneyFixture.h"
#include "MockProvider.h"
#include "PrivateRuntimeDir.h"
#include "PrivateSessionBus.h"
#include "app/cards/AnswerComparison.h"
#include "app/cards/ComparisonCardStripModel.h"
#include "app/cards/StripFocus.h"
#include "app/settings/LLMConfigForm.h"
#include "app/shell/MainViewModel.h"
#include "store/AppSetting.h"
#include "store/Cost.h"
#include "store/DatabaseQueue.h"

#include <QAccessible>
#include <QApplication>
#include <QQuickStyle>
#include <QtQuickTest/quicktest.h>
#include <QtTest>

using namespace Journey;

namespace {

const QString kPrompt = QStringLiteral("Which sort is faster?");
const QString kContext = QStringLiteral("Journey notes: lists of ten million integers.\n");
const QByteArray kOverloaded = R"({"error":{"message":"beta is overloaded"}})";
const QString kAnthropicKey = QStringLiteral("sk-ant-journey");

QStringList shownTexts(QQuickItem* root);
bool chartsMade(QQuickItem* root);

// The card strip draws only the cards in view, so it is read as a person reads it: each card scrolled
// into view in turn, from the first to the last, then the strip put back where it was.
QStringList stripTexts(QQuickItem* scroller) {
    QStringList texts;
    QQuickItem* row = scroller->findChild<QQuickItem*>(QStringLiteral("cardRow"));
    // A card that has just come in front moves the others once the row is laid out again.
    if (!row || !QQuickTest::qWaitForPolish(row))
        return texts;
    QList<QQuickItem*> cards;
    for (QQuickItem* child : row->childItems())
        if (child->objectName().startsWith(QLatin1String("card_")))
            cards << child;
    std::sort(cards.begin(), cards.end(), [](QQuickItem* a, QQuickItem* b) { return a->x() < b->x(); });
    const double before = scroller->property("contentX").toDouble();
    const double last = std::max(0.0, row->width() - scroller->width());
    for (QQuickItem* card : cards) {
        scroller->setProperty("contentX", std::clamp(card->x() - 12, 0.0, last));
        // A card is built once it comes into view, and its charts over the next frames. One that never
        // shows its texts leaves them out, and the comparison of the texts that follows names what is
        // missing.
        static_cast<void>(
            QTest::qWaitFor([card] { return chartsMade(card) && !shownTexts(card).isEmpty(); }, 3000));
        texts << shownTexts(card);
    }
    scroller->setProperty("contentX", before);
    return texts;
}

// The texts of the visible text items below `root`, in item order; answers rendered as Markdown included.
QStringList shownTexts(QQuickItem* root) {
    QStringList texts;
    if (!root || !root->isVisible())
        return texts;
    if (root->objectName() == QLatin1String("cardScroller"))
        return stripTexts(root);
    if (root->inherits("QQuickText") || root->inherits("QQuickTextEdit"))
        texts << root->property("text").toString();
    for (QQuickItem* child : root->childItems())
        texts << shownTexts(child);
    return texts;
}

// The analysis cards make their charts across several frames; their texts count once they are made.
bool chartsMade(QQuickItem* root) {
    if (!root)
        return true;
    if (root->objectName() == QLatin1String("chartHolder") && root->property("status").toInt() != 1)
        return false;
    const QList<QQuickItem*> children = root->childItems();
    return std::all_of(children.cbegin(), children.cend(), chartsMade);
}

bool showsText(QQuickItem* root, const QString& text) {
    return shownTexts(root).contains(text);
}

bool showsTextContaining(QQuickItem* root, const QString& part) {
    const QStringList texts = shownTexts(root);
    return std::any_of(texts.cbegin(), texts.cend(), [&](const QString& t) { return t.contains(part); });
}

QString readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

QString spokenName(QQuickItem* item) {
    QAccessibleInterface* a = item ? QAccessible::queryAccessibleInterface(item) : nullptr;
    return a ? a->text(QAccessible::Name) : QStringLiteral("no interface");
}

// VOREL_JOURNEY_SHOTS=<folder> keeps a picture of each stage for a person to look at.
void shoot(QQuickWindow* window, const QString& name) {
    const QString folder = qEnvironmentVariable("VOREL_JOURNEY_SHOTS");
    if (folder.isEmpty())
        return;
    QVERIFY(QQuickTest::qWaitForPolish(window));
    QTest::qWait(100);
    QVERIFY(window->grabWindow().save(folder + "/" + name + ".png"));
}

// The window's size for the journey: VOREL_JOURNEY_SHOTS_SIZE (e.g. 1024x726) when given, so the pictures
// can be looked at on a small laptop screen and a large one.
QSize journeySize() {
    const QStringList size = qEnvironmentVariable("VOREL_JOURNEY_SHOTS_SIZE").split('x');
    if (size.size() == 2 && size[0].toInt() > 0 && size[1].toInt() > 0)
        return {size[0].toInt(), size[1].toInt()};
    return {1300, 860};
}

// The item of that name in the item tree below `root` (the harness finds the first in the window).
QQuickItem* itemBelow(QQuickItem* root, const QString& name) {
    if (!root || root->objectName() == name)
        return root;
    for (QQuickItem* child : root->childItems())
        if (QQuickItem* found = itemBelow(child, name))
            return found;
    return nullptr;
}

int historyRowCount(const AppHarness& h) {
    return h.item("historyList") ? h.item("historyList")->property("count").toInt() : -1;
}

} // namespace

class TestJourney : public QObject {
    Q_OBJECT

public:
    explicit TestJourney(const PrivateSessionBus& bus) : m_bus(bus) {}

private slots:
    void init() { QTest::failOnWarning(QRegularExpression(QStringLiteral(".*"))); }

    void newUserComparesThreeModelsAndKeepsTheRun() {
        AppHarness h;
        FakeFileManager fileManager(m_bus.address());
        QVERIFY(fileManager.isRegistered());
        LoopbackServer server;
        server.setHandler([](const RecordedRequest& request) {
            const QString model = bodyOf(request).value("model").toString();
            if (request.path.endsWith("/messages")) {
                if (request.body.contains("```scores"))
                    return ScriptedResponse::json(
                        200, judgeReply({"Loopback Alpha", "Loopback Beta", "Loopback Claude"}));
                return ScriptedResponse::json(200, anthropicReply("Answer of " + model));
            }
            if (model == "beta")
                return ScriptedResponse::json(500, kOverloaded);
            return ScriptedResponse::json(200, chatReply("Answer of " + model + ", with **emphasis**"));
        });
        const QString v1 = server.baseUrl() + "/v1";

        QVERIFY(!QFileInfo::exists(h.dataDir().appDir()));
        CHECKED(h.load());
        QTRY_VERIFY(h.shows("composeView"));
        h.window()->resize(journeySize());
        // Two things the screens cannot make: an Anthropic configuration on another host (its form has no
        // base URL) and an older run, so that "listed first" means something.
        const LLMConfig claude = makeConfig("Loopback Claude", "anthropic", "claude-loop", v1, 600);
        const ComparisonRun older = HistorySeed::run("An older question", QDateTime(QDate(2020, 1, 2), {}));
        insertConfig(*h.app()->store(), claude);
        HistorySeed::store(*h.app()->store(), {older}, {});

        // Settings: the Anthropic key, then two custom endpoints through the add dialog.
        CHECKED(h.click("tabSettings"));
        QTRY_VERIFY(h.shows("keyField_anthropic"));
        QCOMPARE(spokenName(h.item("keyStatusANT")), QStringLiteral("Anthropic key missing"));
        CHECKED(typeInto(h, "keyField_anthropic", kAnthropicKey));
        QTest::keyClick(h.window(), Qt::Key_Return);
        QTRY_COMPARE(spokenName(h.item("keyStatusANT")), QStringLiteral("Anthropic key set"));
        CHECKED(h.click("settingsSectionModels"));
        QTRY_COMPARE(h.find("configCount")->property("text").toString(), QStringLiteral("46 models"));
        for (const auto& [name, modelId] :
             {std::pair{"Loopback Alpha", "alpha"}, {"Loopback Beta", "beta"}}) {
            CHECKED(h.click("addModelButton"));
            QObject* add = h.find("addLLMConfigDialog");
            QTRY_VERIFY(add->property("opened").toBool());
            add->property("form").value<LLMConfigForm*>()->chooseProvider(int(LLMProvider::custom));
            CHECKED(typeInto(h, "addNameField", name));
            CHECKED(typeInto(h, "addModelIdField", modelId));
            CHECKED(typeInto(h, "addBaseUrlField", v1));
            CHECKED(h.click("addSaveButton"));
            QTRY_VERIFY(!add->property("visible").toBool());
        }
        QTRY_COMPARE(h.find("configCount")->property("text").toString(), QStringLiteral("48 models"));

        // Compose: the prompt typed, the context loaded from a file (the file dialog hands its choice to
        // loadFile), three models and the judge picked, then run.
        CHECKED(h.click("tabCompose"));
        auto* compose = h.find("composeView")->property("model").value<ComposeViewModel*>();
        QVERIFY(compose);
        CHECKED(typeInto(h, "userPromptEditorArea", kPrompt));
        CHECKED(h.click("contextToggle"));
        QTRY_VERIFY(h.shows("loadFileButton"));
        QTemporaryDir files;
        const QString notes = files.filePath("notes.txt");
        {
            QFile file(notes);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(kContext.toUtf8());
        }
        QVERIFY(compose->loadFile(QUrl::fromLocalFile(notes)));
        QTRY_COMPARE(h.find("contextCount")->property("text").toString(),
                     QString::number(kContext.size()) + " chars");
        QCOMPARE(h.find("contextEditorArea")->property("text").toString(), kContext);

        CHECKED(typeInto(h, "pickerFilter", "loopback"));
        QTRY_COMPARE(compose->picker()->rowCount(), 3);
        for (int row = 0; row < 3; ++row)
            CHECKED(h.click("modelRow-" +
                            compose->picker()->index(row).data(ModelPickerModel::ConfigIdRole).toString()));
        QTRY_COMPARE(h.find("runSummaryLead")->property("text").toString(),
                     QStringLiteral("3 models selected"));
        QVERIFY(judgeRow(compose, "Loopback Claude") >= 0);
        compose->chooseJudge(judgeRow(compose, "Loopback Claude"));
        QTRY_COMPARE(h.find("judgePicker")->property("currentText").toString(),
                     QStringLiteral("Loopback Claude"));
        CHECKED(shoot(h.window(), "compose"));
        CHECKED(h.click("runButton"));

        // Results: progress, the analysis cards, the judge, and one failing model with its error.
        QTRY_VERIFY(h.shows("resultsView"));
        QTRY_VERIFY(!compose->isRunning());
        QQuickItem* results = h.item("resultsView");
        QTRY_VERIFY(showsText(results, "4/4 completed")); // the judge counts once it has finished
        QTRY_VERIFY(showsText(results, "Quality Comparison"));
        for (const QString text :
             {"Response Metrics", "Response Divergence", "Loopback Alpha", "Loopback Beta", "Loopback Claude",
              "Done", "Failed", "alpha", "beta", "claude-loop"})
            QVERIFY2(showsText(results, text), qPrintable(text));
        QVERIFY(showsTextContaining(results, "Answer of alpha"));
        QVERIFY(showsTextContaining(results, "Answer of claude-loop"));
        QVERIFY(showsTextContaining(results, "The first answer is the most thorough."));
        QVERIFY(showsText(results, "HTTP 500: " + QString::fromUtf8(kOverloaded)));
        QVERIFY(!showsTextContaining(results, "```scores"));
        QTRY_VERIFY(chartsMade(h.item("cardStrip")));
        const QStringList resultTexts = shownTexts(h.item("cardStrip"));
        CHECKED(shoot(h.window(), "results"));

        // What the server was asked: both custom models and the Anthropic one in their own dialects with
        // the prompt and the context, then the judge with the answers.
        QCOMPARE(server.requests().size(), 4);
        QStringList asked;
        for (const RecordedRequest& r : server.requests()) {
            asked << QString::fromLatin1(r.method + " " + r.path) + " " + bodyOf(r).value("model").toString();
            QVERIFY(r.body.contains("Which sort is faster?"));
            if (!r.body.contains("```scores")) // the judge is given the answers, not the context
                QVERIFY(r.body.contains("Journey notes: lists of ten million integers."));
            if (r.path.endsWith("/messages"))
                QCOMPARE(r.header("x-api-key"), kAnthropicKey.toUtf8());
            else
                QVERIFY(!r.hasHeader("x-api-key"));
        }
        const QStringList modelCalls = asked.mid(0, 3);
        QCOMPARE(QSet<QString>(modelCalls.begin(), modelCalls.end()),
                 (QSet<QString>{"POST /v1/chat/completions alpha", "POST /v1/chat/completions beta",
                                "POST /v1/messages claude-loop"}));
        QCOMPARE(asked.last(), QStringLiteral("POST /v1/messages claude-loop"));
        const QByteArray judged = server.requests().last().body;
        QVERIFY(judged.contains("```scores"));
        QVERIFY(judged.contains("Answer of alpha"));
        QVERIFY(judged.contains("Answer of claude-loop"));

        // "Export MD" writes the report under reports/ and names the file on screen.
        CHECKED(h.click("exportButton"));
        QTRY_VERIFY(h.shows("saveConfirmation"));
        const QDir reports(QDir(h.dataDir().appDir()).filePath("reports"));
        const QStringList written = reports.entryList({"vorel-comparison-*.md"}, QDir::Files);
        QCOMPARE(written.size(), 1);
        QVERIFY(showsText(results, "Saved to " + written.first()));
        const QString report = readFile(reports.filePath(written.first()));
        QVERIFY(report.contains(kPrompt));
        for (const QString row : {"| Loopback Alpha | Custom | 0.7 |", "| Loopback Beta | Custom | 0.7 |",
                                  "| Loopback Claude | Anthropic | 0.7 |"})
            QVERIFY2(report.contains(row), qPrintable(report));
        QVERIFY(report.contains("HTTP 500"));
        QVERIFY(report.contains("Loopback Claude (Summary)"));

        // History: the run comes first, opens with the same cards, and exports from the stored rows.
        CHECKED(h.click("tabHistory"));
        QTRY_COMPARE(historyRowCount(h), 2);
        QTRY_VERIFY(h.item("historyRow0") && h.item("historyRow1"));
        QVERIFY(showsText(h.item("historyRow0"), kPrompt));
        QVERIFY(showsText(h.item("historyRow1"), "An older question"));
        CHECKED(h.click("historyRow0"));
        QTRY_VERIFY(h.shows("historyDetail"));
        QCOMPARE(h.find("historyUserPrompt")->property("text").toString(), kPrompt);
        QQuickItem* historyStrip = h.item("historyCardStrip");
        QTRY_VERIFY(showsText(historyStrip, "Quality Comparison"));
        for (const QString text : {"Response Metrics", "Response Divergence", "Loopback Alpha",
                                   "Loopback Beta", "Loopback Claude", "Failed"})
            QVERIFY2(showsText(historyStrip, text), qPrintable(text));
        QVERIFY(showsText(historyStrip, "HTTP 500: " + QString::fromUtf8(kOverloaded)));
        QVERIFY(showsTextContaining(historyStrip, "Answer of alpha"));
        QTRY_VERIFY(chartsMade(historyStrip));
        QCOMPARE(shownTexts(historyStrip).size(), resultTexts.size());
        CHECKED(shoot(h.window(), "history"));

        CHECKED(h.click("historyExportButton"));
        QTRY_COMPARE(fileManager.shownItems.size(), 1);
        const QString exported = QUrl(fileManager.shownItems.first().value(0)).toLocalFile();
        QCOMPARE(QFileInfo(exported).absolutePath(), reports.absolutePath());
        const QString stored = readFile(exported);
        QVERIFY(stored.contains("| Loopback Beta | Custom |"));
        QVERIFY(stored.contains("HTTP 500"));
        QVERIFY(stored.contains("| Loopback Claude (Summary) |")); // the judge named as its card names it

        // The cards' width is chosen by the strip's buttons and remembered in the store's settings.
        QQuickItem* wide = itemBelow(h.item("historyCardStrip"), "cardSizeWide");
        QVERIFY(wide && wide->isVisible());
        QTest::mouseClick(h.window(), Qt::LeftButton, {},
                          wide->mapToScene(QPointF(wide->width() / 2, wide->height() / 2)).toPoint());
        const auto cardSize = [&h] {
            auto* strip = h.find("historyCardStrip");
            auto* cards = strip ? strip->property("cards").value<ComparisonCardStripModel*>() : nullptr;
            return cards ? cards->cardSize() : ComparisonCardStripModel::CardSize::Regular;
        };
        QCOMPARE(cardSize(), ComparisonCardStripModel::CardSize::Wide);
        QCOMPARE(h.app()->store()->dbQueue().read([](DatabaseTransaction& db) {
            return AppSetting::getValue(ComparisonCardStripModel::cardSizeKey, db);
        }),
                 std::optional<QString>("Wide"));

        // Troubleshooting: nothing to restore on a first start; a reset empties History and a restore of
        // the snapshot it kept brings the run back.
        AlertPresenter* alert = h.app()->alert();
        h.trigger("restoreLatestBackupAction");
        QTRY_VERIFY(h.shows("alertMessage"));
        QCOMPARE(h.find("alertMessage")->property("text").toString(), QStringLiteral("No backups found"));
        CHECKED(h.click("alertButton0"));
        QVERIFY(!alert->active());

        h.trigger("resetDatabaseAction");
        QTRY_VERIFY(h.shows("alertButton1"));
        QCOMPARE(h.find("alertMessage")->property("text").toString(),
                 QStringLiteral("Reset Vorel database?"));
        QCOMPARE(h.find("alertButton1")->property("text").toString(), QStringLiteral("Reset"));
        CHECKED(h.click("alertButton1"));
        QTRY_VERIFY(h.shows("mainView") && h.app()->store());
        CHECKED(h.click("tabHistory"));
        QTRY_VERIFY(h.shows("historyEmptyState"));
        QTRY_COMPARE(spokenName(h.item("keyStatusANT")), QStringLiteral("Anthropic key missing"));

        h.trigger("restoreLatestBackupAction");
        QTRY_VERIFY(h.shows("alertButton1"));
        QVERIFY(h.find("alertMessage")
                    ->property("text")
                    .toString()
                    .startsWith("Restore from vorel.db.before-reset-"));
        QCOMPARE(h.find("alertButton1")->property("text").toString(), QStringLiteral("Restore"));
        CHECKED(h.click("alertButton1"));
        QTRY_VERIFY(h.shows("mainView") && h.app()->store());
        CHECKED(h.click("tabCompose"));
        CHECKED(h.click("tabHistory"));
        QTRY_COMPARE(historyRowCount(h), 2);
        QTRY_VERIFY(h.item("historyRow0") && showsText(h.item("historyRow0"), kPrompt));
        QTRY_COMPARE(spokenName(h.item("keyStatusANT")), QStringLiteral("Anthropic key set"));
        // A strip made afresh opens with the remembered width.
        CHECKED(h.click("historyRow0"));
        QTRY_VERIFY(h.shows("historyCardStrip"));
        QCOMPARE(cardSize(), ComparisonCardStripModel::CardSize::Wide);
    }

    // An answer cut at the token limit, from the mock provider: flagged on its card while the run is
    // shown, in the report, and in History once the application has been started again on the same file.
    void cutAnswerIsFlaggedLiveInTheReportAndInHistory() {
        LoopbackServer server;
        MockProvider mock(0);
        server.setHandler([&mock](const RecordedRequest& request) { return mock.respond(request); });
        const QString v1 = server.baseUrl() + "/v1";
        QByteArray database;
        {
            AppHarness h;
            CHECKED(h.load());
            QTRY_VERIFY(h.shows("composeView"));
            h.window()->resize(journeySize());
            insertConfig(*h.app()->store(), makeConfig("Mock Cut", "custom", "cut-off:latest", v1, 600));
            insertConfig(*h.app()->store(), makeConfig("Mock Whole", "custom", "qwen2.5:7b", v1, 601));
            auto* compose = h.find("composeView")->property("model").value<ComposeViewModel*>();
            QVERIFY(compose);
            compose->setConfigVersion(compose->configVersion() + 1);
            compose->setSummarizerEnabled(false);
            CHECKED(typeInto(h, "userPromptEditorArea", kPrompt));
            CHECKED(typeInto(h, "pickerFilter", "mock"));
            QTRY_COMPARE(compose->picker()->rowCount(), 2);
            for (int row = 0; row < 2; ++row)
                CHECKED(
                    h.click("modelRow-" +
                            compose->picker()->index(row).data(ModelPickerModel::ConfigIdRole).toString()));
            CHECKED(h.click("runButton"));
            QTRY_VERIFY(h.shows("resultsView"));
            QTRY_VERIFY(!compose->isRunning());
            const QStringList live = shownTexts(h.item("cardStrip"));
            QCOMPARE(live.count("Cut off"), 1);
            QVERIFY(live.contains("Mock Cut") && live.contains("Mock Whole"));
            if (QQuickItem* scroller = h.item("cardScroller")) { // the model cards in view for the picture
                QQuickItem* row = scroller->findChild<QQuickItem*>(QStringLiteral("cardRow"));
                scroller->setProperty("contentX",
                                      row ? std::max(0.0, row->width() - scroller->width()) : 0.0);
            }
            CHECKED(shoot(h.window(), "cut-off"));

            CHECKED(h.click("exportButton"));
            QTRY_VERIFY(h.shows("saveConfirmation"));
            const QDir reports(QDir(h.dataDir().appDir()).filePath("reports"));
            const QStringList written = reports.entryList({"vorel-comparison-*.md"}, QDir::Files);
            QCOMPARE(written.size(), 1);
            const QString report = readFile(reports.filePath(written.first()));
            QVERIFY2(report.contains("### Mock Cut (Custom) (cut off at the token limit)"),
                     qPrintable(report));
            QVERIFY(!report.contains("### Mock Whole (Custom) ("));

            // The open store keeps its last writes in its log: the copy is taken the store's way.
            const std::optional<QString> taken =
                AppDatabase::snapshot(QStringLiteral("restart"), h.databasePath());
            QVERIFY(taken);
            QFile file(*taken);
            QVERIFY(file.open(QIODevice::ReadOnly));
            database = file.readAll();
        }

        AppHarness again;
        {
            QDir().mkpath(QFileInfo(again.databasePath()).absolutePath());
            QFile file(again.databasePath());
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(database);
        }
        CHECKED(again.load());
        QTRY_VERIFY(again.shows("composeView"));
        again.window()->resize(journeySize());
        CHECKED(again.click("tabHistory"));
        QTRY_VERIFY(again.item("historyRow0"));
        CHECKED(again.click("historyRow0"));
        QTRY_VERIFY(again.shows("historyDetail"));
        QQuickItem* historyStrip = again.item("historyCardStrip");
        QTRY_VERIFY(showsText(historyStrip, "Mock Cut"));
        QCOMPARE(shownTexts(historyStrip).count("Cut off"), 1);
    }

    // The judge asked with names hidden and in both orders, against the mock provider, whose judge favours
    // the answer it reads first: the judge card says how far the orders agree and that the judge is of the
    // same family as one of the answers, shows each order's scores on demand, and names the answers,
    // never the labels. The report carries the same, and after a restart History shows the same card.
    void judgeInBothOrdersShowsAgreementAndHistoryKeepsIt() {
        LoopbackServer server;
        MockProvider mock(0, MockProvider::Streaming{0, 0}); // streamed answers come whole
        server.setHandler([&mock](const RecordedRequest& request) { return mock.respond(request); });
        const QString v1 = server.baseUrl() + "/v1";
        const LLMConfig judge = makeConfig("Referee Qwen", "custom", "qwen2.5:14b", v1, 603);
        QByteArray database;
        QString agreement;
        QStringList judgeTexts;
        // The judge card comes first of the answer cards (ids differ live and in History).
        const auto judgeCard = [](const AppHarness& h, const QString& strip) -> QQuickItem* {
            QQuickItem* row = itemBelow(h.item(strip), "cardRow");
            QQuickItem* first = nullptr;
            for (QQuickItem* card : row ? row->childItems() : QList<QQuickItem*>())
                if (card->objectName().startsWith(QLatin1String("card_result:")) &&
                    (!first || card->x() < first->x()))
                    first = card;
            return first;
        };
        // The strip scrolled so that the judge card stands at its left edge, for the pictures.
        const auto showJudgeCard = [&](const AppHarness& h, const QString& strip) {
            QQuickItem* scroller = itemBelow(h.item(strip), "cardScroller");
            QQuickItem* card = judgeCard(h, strip);
            if (scroller && card)
                scroller->setProperty("contentX", std::max(0.0, card->x() - 12));
        };
        {
            AppHarness h;
            CHECKED(h.load());
            QTRY_VERIFY(h.shows("composeView"));
            h.window()->resize(journeySize());
            insertConfig(*h.app()->store(), makeConfig("Mock Qwen", "custom", "qwen2.5:7b", v1, 600));
            insertConfig(*h.app()->store(), makeConfig("Mock Llama", "custom", "llama3.1:8b", v1, 601));
            insertConfig(*h.app()->store(), makeConfig("Mock Mistral", "custom", "mistral:7b", v1, 602));
            insertConfig(*h.app()->store(), judge);
            auto* compose = h.find("composeView")->property("model").value<ComposeViewModel*>();
            QVERIFY(compose);
            compose->setConfigVersion(compose->configVersion() + 1);
            QVERIFY(!compose->judgeHidesNames() && !compose->judgeTwice()); // off for a new store
            compose->chooseJudge(judgeRow(compose, "Referee Qwen"));
            CHECKED(h.click("judgeHideNamesCheck"));
            CHECKED(h.click("judgeTwiceCheck"));
            QTRY_VERIFY(compose->judgeHidesNames() && compose->judgeTwice());
            QCOMPARE(spokenName(h.item("judgeTwiceCheck")), QStringLiteral("Judge twice, in reversed order"));
            CHECKED(typeInto(h, "userPromptEditorArea", kPrompt));
            CHECKED(typeInto(h, "pickerFilter", "mock"));
            QTRY_COMPARE(compose->picker()->rowCount(), 3);
            for (int row = 0; row < 3; ++row)
                CHECKED(
                    h.click("modelRow-" +
                            compose->picker()->index(row).data(ModelPickerModel::ConfigIdRole).toString()));
            CHECKED(shoot(h.window(), "judge-options"));
            CHECKED(h.click("runButton"));
            QTRY_VERIFY(h.shows("resultsView"));
            QTRY_VERIFY(!compose->isRunning());

            // Two judge calls, neither naming an answer.
            int judgeCalls = 0;
            for (const RecordedRequest& r : server.requests()) {
                if (!r.body.contains("```scores"))
                    continue;
                ++judgeCalls;
                QVERIFY(r.body.contains("### Response C"));
                // The mock's answers sign with their model id; the headings and the scores example never name
                // one.
                QVERIFY(!r.body.contains("Mock Llama") && !r.body.contains("(llama3.1:8b)"));
            }
            QCOMPARE(judgeCalls, 2);

            agreement = compose->engine()->liveResults().last().judgeFindings.agreement;
            QVERIFY2(agreement.startsWith("Both orders agree on ") && agreement.contains(" of 3 ranks"),
                     qPrintable(agreement));
            QQuickItem* strip = h.item("cardStrip");
            QTRY_VERIFY(showsText(strip, agreement));
            QVERIFY(showsText(strip, "The judge is also one of the judged models"));
            QVERIFY(!showsTextContaining(strip, "Response A"));
            const std::optional<QString> verdict = compose->engine()->liveResults().last().responseText;
            QVERIFY(verdict && verdict->contains("**Mock Llama**") && !verdict->contains("Response "));
            judgeTexts = shownTexts(judgeCard(h, "cardStrip"));
            CHECKED(shoot(h.window(), "judge-radar"));
            showJudgeCard(h, "cardStrip");
            // Every card has the panel; the judge card's is the one that shows.
            QQuickItem* passesButton = nullptr;
            QTRY_VERIFY((passesButton = itemBelow(judgeCard(h, "cardStrip"), "judgePassesButton")) &&
                        passesButton->isVisible());
            QTest::mouseClick(
                h.window(), Qt::LeftButton, {},
                passesButton->mapToScene(QPointF(passesButton->width() / 2, passesButton->height() / 2))
                    .toPoint());
            QTRY_VERIFY(itemBelow(judgeCard(h, "cardStrip"), "judgePassTable")->isVisible());
            QVERIFY(showsText(judgeCard(h, "cardStrip"), "Each cell: order sent / reversed order"));
            CHECKED(shoot(h.window(), "judge-card"));

            CHECKED(h.click("exportButton"));
            QTRY_VERIFY(h.shows("saveConfirmation"));
            const QDir reports(QDir(h.dataDir().appDir()).filePath("reports"));
            const QStringList written = reports.entryList({"vorel-comparison-*.md"}, QDir::Files);
            QCOMPARE(written.size(), 1);
            const QString report = readFile(reports.filePath(written.first()));
            for (const QString& part :
                 {agreement, QString("#### Scores (mean of both orders)"), QString("#### Scores, order sent"),
                  QString("#### Scores, reversed order")})
                QVERIFY2(report.contains(part), qPrintable(part));

            const std::optional<QString> taken =
                AppDatabase::snapshot(QStringLiteral("restart"), h.databasePath());
            QVERIFY(taken);
            QFile file(*taken);
            QVERIFY(file.open(QIODevice::ReadOnly));
            database = file.readAll();
        }

        AppHarness again;
        {
            QDir().mkpath(QFileInfo(again.databasePath()).absolutePath());
            QFile file(again.databasePath());
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(database);
        }
        CHECKED(again.load());
        QTRY_VERIFY(again.shows("composeView"));
        again.window()->resize(journeySize());
        auto* compose = again.find("composeView")->property("model").value<ComposeViewModel*>();
        QTRY_VERIFY(compose && compose->judgeHidesNames() && compose->judgeTwice()); // remembered
        CHECKED(again.click("tabHistory"));
        QTRY_VERIFY(again.item("historyRow0"));
        CHECKED(again.click("historyRow0"));
        QTRY_VERIFY(again.shows("historyDetail"));
        QQuickItem* historyStrip = again.item("historyCardStrip");
        QTRY_VERIFY(showsText(historyStrip, agreement));
        QVERIFY(showsText(historyStrip, "The judge is also one of the judged models"));
        QVERIFY(!showsTextContaining(historyStrip, "Response A"));
        QCOMPARE(shownTexts(judgeCard(again, "historyCardStrip")), judgeTexts);
        showJudgeCard(again, "historyCardStrip");
        CHECKED(shoot(again.window(), "judge-history"));
    }

    // A run through the mock provider with priced, unpriced and local models and a priced judge: each card
    // shows what its answer cost, the header the run's total, the metrics a Cost chart, the report the cost
    // column and total; after a restart on the same file History shows the run's total, the figure over the
    // shown runs and the same costs on the cards.
    void costsShowEverywhereAndSurviveARestart() {
        LoopbackServer server;
        MockProvider mock(0, MockProvider::Streaming{0, 0}); // streamed answers come whole
        server.setHandler([&mock](const RecordedRequest& request) { return mock.respond(request); });
        const QString v1 = server.baseUrl() + "/v1";
        const auto priced = [&](const QString& name, const QString& modelId, qint64 in, qint64 out,
                                int order) {
            LLMConfig c = makeConfig(name, "custom", modelId, v1, order);
            c.inputPriceMicros = in;
            c.outputPriceMicros = out;
            return c;
        };
        const QList<LLMConfig> configs{priced("Mock Dear", "qwen2.5:7b", 2'500'000, 10'000'000, 600),
                                       priced("Mock Cheap", "mistral-nemo:latest", 150'000, 600'000, 601),
                                       makeConfig("Mock Unpriced", "custom", "phi4:14b", v1, 602),
                                       makeConfig("Mock Local", "ollama", "llama3.2:latest", v1, 603)};
        const LLMConfig judge = priced("Mock Judge", "qwen2.5:7b", 1'000'000, 5'000'000, 604);
        QByteArray database;
        QStringList cardCosts;
        QString total;
        {
            AppHarness h;
            CHECKED(h.load());
            QTRY_VERIFY(h.shows("composeView"));
            h.window()->resize(journeySize());
            for (const LLMConfig& c : configs)
                insertConfig(*h.app()->store(), c);
            insertConfig(*h.app()->store(), judge);
            auto* compose = h.find("composeView")->property("model").value<ComposeViewModel*>();
            QVERIFY(compose);
            compose->setConfigVersion(compose->configVersion() + 1);
            CHECKED(typeInto(h, "userPromptEditorArea", kPrompt));
            CHECKED(typeInto(h, "pickerFilter", "mock"));
            QTRY_COMPARE(compose->picker()->rowCount(), 5);
            for (int row = 0; row < 5; ++row) {
                const QModelIndex index = compose->picker()->index(row);
                if (index.data(ModelPickerModel::NameRole).toString() != judge.name)
                    CHECKED(h.click("modelRow-" + index.data(ModelPickerModel::ConfigIdRole).toString()));
            }
            compose->setSummarizerEnabled(true);
            QVERIFY(judgeRow(compose, judge.name) >= 0);
            compose->chooseJudge(judgeRow(compose, judge.name));
            CHECKED(h.click("runButton"));
            QTRY_VERIFY(h.shows("resultsView"));
            QTRY_VERIFY(!compose->isRunning());

            // What each answer cost by the rule, from the tokens the mock reported.
            Cost::Total sum;
            for (const LiveResult& e : compose->engine()->liveResults()) {
                const LLMConfig& c =
                    e.isSummary ? judge
                                : *std::find_if(configs.begin(), configs.end(),
                                                [&](const LLMConfig& x) { return x.name == e.configName; });
                QVERIFY2(e.status == LiveResult::Status::completed, qPrintable(e.configName));
                const auto expected = Cost::ofAnswer(c.provider, c.inputPriceMicros, c.outputPriceMicros,
                                                     e.inputTokens, e.outputTokens);
                QCOMPARE(e.costMicros, expected);
                const Cost::Figure figure{expected, e.tokensEstimated, Cost::isLocal(c.provider)};
                sum.add(figure);
                if (!Cost::text(figure).isEmpty())
                    cardCosts << Cost::text(figure);
            }
            QCOMPARE(cardCosts.size(), 4); // two priced, the local one and the judge
            QVERIFY(cardCosts.contains("free"));
            total = Cost::totalText(sum);
            QVERIFY(total.endsWith(" + 1 unknown"));
            QTRY_COMPARE(h.find("totalCostText")->property("text").toString(), "Total " + total);
            QTRY_VERIFY(chartsMade(h.item("cardStrip")));
            const QStringList live = shownTexts(h.item("cardStrip"));
            for (const QString& cost : cardCosts)
                QVERIFY2(live.contains(cost), qPrintable(cost + " in " + live.join(" | ")));
            // The metrics card draws its sixth chart, Cost, from the three answers with a known cost.
            h.find("cardScroller")->setProperty("contentX", 0.0); // the metrics card leads the strip
            QTRY_VERIFY(itemBelow(h.item("cardStrip"), "chart_5"));
            CHECKED(shoot(h.window(), "costs-results"));

            CHECKED(h.click("exportButton"));
            QTRY_VERIFY(h.shows("saveConfirmation"));
            const QDir reports(QDir(h.dataDir().appDir()).filePath("reports"));
            const QStringList written = reports.entryList({"vorel-comparison-*.md"}, QDir::Files);
            QCOMPARE(written.size(), 1);
            const QString report = readFile(reports.filePath(written.first()));
            QVERIFY2(report.contains("| Tokens (in/out) | Cost | Status |"), qPrintable(report));
            QVERIFY(report.contains("**Total cost:** " + total + "\n"));
            QVERIFY(report.contains("| free | OK |"));

            const std::optional<QString> taken =
                AppDatabase::snapshot(QStringLiteral("restart"), h.databasePath());
            QVERIFY(taken);
            QFile file(*taken);
            QVERIFY(file.open(QIODevice::ReadOnly));
            database = file.readAll();
        }

        AppHarness again;
        {
            QDir().mkpath(QFileInfo(again.databasePath()).absolutePath());
            QFile file(again.databasePath());
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(database);
        }
        CHECKED(again.load());
        QTRY_VERIFY(again.shows("composeView"));
        again.window()->resize(journeySize());
        CHECKED(again.click("tabHistory"));
        QTRY_VERIFY(again.item("historyRow0"));
        QVERIFY(showsTextContaining(again.item("historyRow0"), "4 models \u00b7 " + total));
        QTRY_COMPARE(again.find("historyShownCost")->property("text").toString(),
                     "Total " + total + " over 1 run");
        CHECKED(again.click("historyRow0"));
        QTRY_VERIFY(again.shows("historyDetail"));
        QQuickItem* historyStrip = again.item("historyCardStrip");
        QTRY_VERIFY(showsText(historyStrip, "Mock Dear"));
        QTRY_VERIFY(chartsMade(historyStrip));
        const QStringList stored = shownTexts(historyStrip);
        for (const QString& cost : cardCosts)
            QVERIFY2(stored.contains(cost), qPrintable(cost));
        again.find("cardScroller")->setProperty("contentX", 0.0);
        QTRY_VERIFY(itemBelow(historyStrip, "chart_5"));
        CHECKED(shoot(again.window(), "costs-history"));
    }

    // Twelve answers from the mock provider read three ways: the strip at its narrow width, where a
    // 1600-pixel window holds at least four model cards, one card alone with a step to the next, and two
    // answers side by side with the words only one has tinted.
    void twelveAnswersReadNarrowAloneAndSideBySide() {
        LoopbackServer server;
        MockProvider mock(0, MockProvider::Streaming{0, 0}); // streamed answers come whole
        server.setHandler([&mock](const RecordedRequest& request) { return mock.respond(request); });
        const QString v1 = server.baseUrl() + "/v1";
        const QStringList models{"llama3.2:latest", "qwen2.5:7b",  "mistral-nemo:latest", "phi4:14b",
                                 "gemma2:9b",       "deepseek-r1", "command-r",           "granite3:8b",
                                 "olmo2:13b",       "falcon3:10b", "solar:10.7b",         "yi:34b"};
        AppHarness h;
        CHECKED(h.load());
        QTRY_VERIFY(h.shows("composeView"));
        const QString size = qEnvironmentVariable("VOREL_JOURNEY_SHOTS_SIZE");
        h.window()->resize(size.isEmpty() ? QSize(1600, 1000) : journeySize());
        for (int i = 0; i < models.size(); ++i)
            insertConfig(*h.app()->store(), makeConfig("Mock " + models[i].section(':', 0, 0), "custom",
                                                       models[i], v1, 600 + i));
        auto* compose = h.find("composeView")->property("model").value<ComposeViewModel*>();
        QVERIFY(compose);
        compose->setConfigVersion(compose->configVersion() + 1);
        CHECKED(typeInto(h, "userPromptEditorArea", kPrompt));
        CHECKED(typeInto(h, "pickerFilter", "mock"));
        QTRY_COMPARE(compose->picker()->rowCount(), int(models.size()));
        for (int row = 0; row < int(models.size()); ++row)
            CHECKED(h.click("modelRow-" +
                            compose->picker()->index(row).data(ModelPickerModel::ConfigIdRole).toString()));
        CHECKED(h.click("runButton"));
        QTRY_VERIFY(h.shows("resultsView"));
        QTRY_VERIFY(!compose->isRunning());

        QObject* strip = h.find("cardStrip");
        auto* cards = strip->property("cards").value<ComparisonCardStripModel*>();
        QList<int> answers;
        for (int row = 0; row < cards->rowCount(); ++row)
            if (cards->kind(row) == ComparisonCardStripModel::Kind::Result &&
                !cards->index(row).data(ComparisonCardStripModel::IsSummaryRole).toBool())
                answers << row;
        QCOMPARE(answers.size(), models.size());
        CHECKED(h.click("cardSizeNarrow"));
        // The last model cards, whole in view.
        CHECKED(h.click("scrollToEndButton"));
        QTest::qWait(400);
        if (size.isEmpty()) {
            const QRectF view =
                h.item("cardScroller")->mapRectToScene(h.item("cardScroller")->boundingRect());
            int whole = 0;
            const std::function<void(QQuickItem*)> count = [&](QQuickItem* item) {
                if (item->objectName().startsWith("card_result:") && item->isVisible() &&
                    view.contains(item->mapRectToScene(item->boundingRect())))
                    ++whole;
                for (QQuickItem* child : item->childItems())
                    count(child);
            };
            count(h.window()->contentItem());
            QVERIFY2(whole >= 4, qPrintable(QString::number(whole)));
        }
        CHECKED(shoot(h.window(), "reading-narrow"));

        auto* reader = strip->property("reader").value<StripFocus*>();
        reader->open(answers[2]);
        QTRY_VERIFY(h.shows("focusedCardView"));
        QVERIFY(!h.shows("scrollTogetherToggle")); // the strip's, with the strip out of sight
        CHECKED(h.click("focusNextButton"));
        QTRY_COMPARE(reader->row(), answers[3]);
        CHECKED(shoot(h.window(), "reading-focus"));
        QTest::keyClick(h.window(), Qt::Key_Escape);
        QTRY_VERIFY(!h.shows("focusedCardView"));
        QVERIFY(h.shows("scrollTogetherToggle"));

        auto* comparison = strip->property("comparison").value<AnswerComparison*>();
        comparison->open(answers[0], answers[1]);
        QTRY_VERIFY(h.shows("answerComparisonView"));
        QTRY_VERIFY(comparison->differencesReady());
        QVERIFY(comparison->differences().deletedWords > 0 && comparison->differences().insertedWords > 0);
        QVERIFY(!h.shows("scrollTogetherToggle")); // one "Scroll together" only: the comparison's
        CHECKED(shoot(h.window(), "reading-compare"));
    }

private:
    const PrivateSessionBus& m_bus;
};

int main(int argc, char** argv) {
    // The bus first: Qt binds the session bus once per process.
    PrivateSessionBus bus;
    PrivateRuntimeDir runtime;
    QApplication app(argc, argv);
    QQuickStyle::setStyle(QStringLiteral("Fusion"));
    TestJourney test(bus);
    return QTest::qExec(&test, argc, argv);
}

#include "JourneyTest.moc"
