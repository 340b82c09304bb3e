#include "QmlScene.h"
#include "ResultFixtures.h"
#include "TempDataDir.h"
#include "app/cards/ComparisonCardStripModel.h"
#include "app/results/ResultsViewModel.h"

#include "analysis/MarkdownRenderer.h"

#include <QAbstractItemModelTester>
#include <QAccessible>
#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QLocale>
#include <QQmlProperty>
#include <QtTest>

using namespace ResultFixtures;
using Status = LiveResult::Status;

namespace {

const QString stripQml = QStringLiteral("ComparisonCardStrip {}");

QQuickItem* card(const QmlScene& scene, const QString& key) {
    return scene.item(QStringLiteral("card_") + key);
}

QQuickItem* inCard(const QmlScene& scene, const QString& key, const QString& name) {
    return QmlScene::find(card(scene, key), name);
}

QObject* scroller(const QmlScene& scene) {
    return scene.item(QStringLiteral("cardScroller"));
}

double contentX(const QmlScene& scene) {
    return scroller(scene)->property("contentX").toDouble();
}

QString accessibleName(QQuickItem* item) {
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(item);
    return a ? a->text(QAccessible::Name) : QStringLiteral("<no interface>");
}

void saveShot(const QmlScene& scene, const QString& name) {
#ifdef VOREL_SHOTS_DIR
    QDir().mkpath(QStringLiteral(VOREL_SHOTS_DIR));
    scene.grab().save(QStringLiteral(VOREL_SHOTS_DIR "/") + name);
#else
    Q_UNUSED(scene);
    Q_UNUSED(name);
#endif
}

} // namespace

// The strip and the Results screen in real QML, offscreen, driven by clicks and the entries' model.
class ResultsScreenTest : public QObject {
    Q_OBJECT

private slots:
    void init() { QTest::failOnWarning(QRegularExpression(QStringLiteral(".*"))); }

    void stripLaysTheCardsOutInOrder() {
        LiveResultModel results;
        QAbstractItemModelTester tester(&results, QAbstractItemModelTester::FailureReportingMode::QtTest);
        results.setEntries(judgedRun());
        QmlScene scene;
        QVERIFY2(scene.load(stripQml, {{"results", QVariant::fromValue(&results)}}, {3200, 700}),
                 qPrintable(scene.errors()));
        const QList<std::pair<QString, int>> expected{{"radar", 480},
                                                      {"metrics", 420},
                                                      {"divergence", 460},
                                                      {"result:summarizer-judge", 520},
                                                      {"result:Claude-id", 400},
                                                      {"result:GPT-4o-id", 400},
                                                      {"result:Mistral Large-id", 400},
                                                      {"result:Llama 3-id", 400}};
        double x = 12;
        for (const auto& [key, width] : expected) {
            QQuickItem* c = card(scene, key);
            QVERIFY2(c, qPrintable(key));
            QCOMPARE(c->x(), x);
            QCOMPARE(c->width(), double(width));
            x += width + 12;
        }
        QVERIFY(inCard(scene, "radar", "radarChartView"));
        QTRY_VERIFY(card(scene, "metrics")->findChild<QObject*>("metricsModel"));
        QTRY_VERIFY(card(scene, "divergence")->findChild<QObject*>("divergenceModel"));
        saveShot(scene, "strip_judged_run.png");
    }

    void cardShowsItsStatus_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("badge");
        QTest::addColumn<QString>("body"); // objectName of the body item
        QTest::addColumn<QString>("bodyText");
        QTest::addColumn<QString>("tokens"); // empty: no figure shown
        QTest::addColumn<bool>("copy");
        QTest::newRow("completed") << "result:Claude-id"
                                   << "Done"
                                   << "responseMarkdown"
                                   << ""
                                   << "120/480 tok" << true;
        QTest::newRow("failed") << "result:Mistral Large-id"
                                << "Failed"
                                << "errorText"
                                << "HTTP 429: rate limited, retry later"
                                << "~37 in tok" << false;
        QTest::newRow("running") << "result:Llama 3-id"
                                 << "Running"
                                 << "runningText"
                                 << "Running..."
                                 << "" << false;
        QTest::newRow("pending") << "result:Qwen-id"
                                 << "Pending"
                                 << "bodyMessage"
                                 << "Waiting..."
                                 << "" << false;
        QTest::newRow("no text") << "result:Empty-id"
                                 << "Done"
                                 << "bodyMessage"
                                 << "No response"
                                 << "" << false;
        QTest::newRow("judge") << "result:summarizer-judge"
                               << "Done"
                               << "responseMarkdown"
                               << ""
                               << "900/210 tok" << true;
    }

    void cardShowsItsStatus() {
        QFETCH(QString, key);
        QFETCH(QString, badge);
        QFETCH(QString, body);
        QFETCH(QString, bodyText);
        QFETCH(QString, tokens);
        QFETCH(bool, copy);
        LiveResultModel results;
        QAbstractItemModelTester tester(&results, QAbstractItemModelTester::FailureReportingMode::QtTest);
        results.setEntries(judgedRun() + QList{entry("Qwen"), entry("Empty", Status::completed)});
        QmlScene scene;
        QVERIFY2(scene.load(stripQml, {{"results", QVariant::fromValue(&results)}}, {4800, 700}),
                 qPrintable(scene.errors()));

        QCOMPARE(inCard(scene, key, "statusBadgeText")->property("text").toString(), badge);
        QQuickItem* shown = inCard(scene, key, body);
        QVERIFY2(shown && shown->isVisible(), qPrintable(body));
        if (!bodyText.isEmpty())
            QCOMPARE(shown->property("text").toString(), bodyText);
        QQuickItem* tokenText = inCard(scene, key, "tokenText");
        QCOMPARE(tokenText->isVisible(), !tokens.isEmpty());
        QCOMPARE(tokenText->property("text").toString(), tokens);
        QCOMPARE(inCard(scene, key, "copyButton")->isEnabled(), copy);
        // Every card has a Copy; a listener hears whose answer it copies.
        const QString name = inCard(scene, key, "configNameText")->property("text").toString();
        QCOMPARE(accessibleName(inCard(scene, key, "copyButton")), "Copy " + name + " response");
    }

    void failedCardLooksLikeAnError() {
        LiveResultModel results;
        QAbstractItemModelTester tester(&results, QAbstractItemModelTester::FailureReportingMode::QtTest);
        results.setEntries({failed("A", "boom"), answered("B", "x", 10, 1, 2, "my-proxy")});
        QmlScene scene;
        QVERIFY2(scene.load(stripQml, {{"results", QVariant::fromValue(&results)}}),
                 qPrintable(scene.errors()));
        QQuickItem* error = inCard(scene, "result:A-id", "errorText");
        QCOMPARE(error->property("color").value<QColor>(), QColor("#ff3b30"));
        QCOMPARE(error->property("font").value<QFont>().family(), "DejaVu Sans Mono");
        // The estimate in the secondary colour (as the model id), a real count in the primary one (as the
        // name).
        const auto colour = [&](const QString& key, const QString& name) {
            return inCard(scene, key, name)->property("color").value<QColor>();
        };
        QCOMPARE(colour("result:A-id", "tokenText"), colour("result:A-id", "modelIdText"));
        QCOMPARE(colour("result:B-id", "tokenText"), colour("result:B-id", "configNameText"));
        QVERIFY(colour("result:A-id", "modelIdText") != colour("result:A-id", "configNameText"));
        QCOMPARE(inCard(scene, "result:B-id", "providerDot")->property("color").value<QColor>().rgb(),
                 QColor::fromRgbF(0.5f, 0.5f, 0.5f).rgb());
        saveShot(scene, "strip_two_cards.png");
    }

    void copyButtonsPutTheAnswerOnTheClipboard() {
        LiveResult both = failed("B", "cut off");
        both.responseText = "partial answer";
        LiveResultModel results;
        QAbstractItemModelTester tester(&results, QAbstractItemModelTester::FailureReportingMode::QtTest);
        results.setEntries({answered("A", "# Heading\n\n**bold** answer"), both, entry("C")});
        QmlScene scene;
        QVERIFY2(scene.load(stripQml, {{"results", QVariant::fromValue(&results)}}, {2400, 640}),
                 qPrintable(scene.errors()));
        QClipboard* clipboard = QGuiApplication::clipboard();
        clipboard->setText("before");

        scene.click(inCard(scene, "result:C-id", "copyButton")); // disabled: nothing happens
        QCOMPARE(clipboard->text(), "before");
        scene.click(inCard(scene, "result:A-id", "copyButton"));
        QCOMPARE(clipboard->text(), "# Heading\n\n**bold** answer");
        scene.click(inCard(scene, "result:B-id", "copyButton"));
        QCOMPARE(clipboard->text(), "partial answer");
    }

    // One jump per press, again after a scroll by hand, and none when the entries change.
    void arrowsJumpOncePerPress() {
        LiveResultModel results;
        QAbstractItemModelTester tester(&results, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QList<LiveResult> entries;
        for (int i = 0; i < 8; ++i)
            entries << entry(QStringLiteral("M%1").arg(i), Status::running);
        results.setEntries(entries);
        QmlScene scene;
        QVERIFY2(scene.load(stripQml, {{"results", QVariant::fromValue(&results)}}, {1000, 600}),
                 qPrintable(scene.errors()));
        QObject* view = scroller(scene);
        const double end = view->property("contentWidth").toDouble() - view->property("width").toDouble();
        // The metrics and divergence cards hold their 904 points from the start of the run.
        QCOMPARE(view->property("contentWidth").toDouble(), 904 + 12 + 8 * 412.0);
        QCOMPARE(contentX(scene), 0.0);

        QQuickItem* toEnd = scene.item("scrollToEndButton");
        scene.click(toEnd);
        QCOMPARE(contentX(scene), end);
        view->setProperty("contentX", 300.0); // the user scrolls back a little
        scene.click(toEnd);
        QCOMPARE(contentX(scene), end);

        view->setProperty("contentX", 500.0);
        LiveResult done = entries[3];
        done.status = Status::completed;
        done.responseText = "answer";
        results.updateField(3, LiveResultModel::StatusRole, done);
        results.updateField(3, LiveResultModel::ResponseTextRole, done);
        scene.settle();
        QCOMPARE(contentX(scene), 500.0);

        scene.click(scene.item("scrollToStartButton"));
        QCOMPARE(contentX(scene), 0.0);
        QCOMPARE(accessibleName(toEnd), "Scroll to end");
        QCOMPARE(accessibleName(scene.item("scrollToStartButton")), "Scroll to start");
        // The arrows sit in the bar's band below the cards, never over a card's text or a chart's labels.
        auto* cardsView = qobject_cast<QQuickItem*>(view);
        QVERIFY(cardsView);
        const double cardsBottom = cardsView->mapToScene(QPointF(0, cardsView->height())).y();
        for (const char* name : {"scrollToStartButton", "scrollToEndButton"})
            QVERIFY2(scene.item(name)->mapToScene(QPointF(0, 0)).y() >= cardsBottom, name);
    }

    void rowNarrowerThanTheViewStaysAtTheStart() {
        LiveResultModel results;
        QAbstractItemModelTester tester(&results, QAbstractItemModelTester::FailureReportingMode::QtTest);
        results.setEntries({answered("A", "a")});
        QmlScene scene;
        QVERIFY2(scene.load(stripQml, {{"results", QVariant::fromValue(&results)}}),
                 qPrintable(scene.errors()));
        scene.click(scene.item("scrollToEndButton"));
        QCOMPARE(contentX(scene), 0.0);
    }

    // While a run goes on, a card is made once and its answer's document is built once.
    void liveUpdatesTouchOnlyTheirCard() {
        LiveResultModel results;
        QAbstractItemModelTester tester(&results, QAbstractItemModelTester::FailureReportingMode::QtTest);
        results.setEntries({entry("A", Status::running), entry("B", Status::running), entry("C")});
        QmlScene scene;
        QVERIFY2(scene.load(stripQml, {{"results", QVariant::fromValue(&results)}}),
                 qPrintable(scene.errors()));
        QPointer<QQuickItem> cardA = card(scene, "result:A-id");
        QPointer<QQuickItem> cardC = card(scene, "result:C-id");
        const int builds = MarkdownRenderer::buildCount();

        const auto arrive = [&](int row, const QString& text) {
            LiveResult e = results.entries().at(row);
            e.status = Status::completed;
            e.responseText = text;
            e.latencyMs = 900;
            e.inputTokens = 10;
            e.outputTokens = 20;
            for (auto role : {LiveResultModel::StatusRole, LiveResultModel::ResponseTextRole,
                              LiveResultModel::LatencyMsRole, LiveResultModel::InputTokensRole,
                              LiveResultModel::OutputTokensRole})
                results.updateField(row, role, e);
            scene.settle();
        };
        arrive(0, "first **answer**");
        QCOMPARE(MarkdownRenderer::buildCount(), builds + 1);
        arrive(1, "second answer"); // brings the metrics and divergence cards in front
        QCOMPARE(MarkdownRenderer::buildCount(), builds + 2);
        QVERIFY(card(scene, "metrics"));
        QCOMPARE(card(scene, "result:A-id"), cardA.data());
        QCOMPARE(card(scene, "result:C-id"), cardC.data());
        QCOMPARE(inCard(scene, "result:A-id", "latencyText")->property("text").toString(), "900ms");
        QCOMPARE(inCard(scene, "result:A-id", "tokenText")->property("text").toString(), "10/20 tok");
    }

    // A streaming card shows its text growing while it still runs, a thinking model's running line counts
    // its thinking, and the figures come with the finished answer, read out as written.
    void streamingCardGrowsThenShowsItsFigures() {
        LiveResultModel results;
        results.setEntries({entry("A", Status::running), entry("B", Status::running)});
        QmlScene scene;
        QVERIFY2(scene.load(stripQml, {{"results", QVariant::fromValue(&results)}}),
                 qPrintable(scene.errors()));
        QCOMPARE(inCard(scene, "result:A-id", "runningText")->property("text").toString(), "Running...");

        LiveResult a = results.entries().at(0);
        LiveResult b = results.entries().at(1);
        b.thinkingCharacters = 1234;
        results.updateField(1, LiveResultModel::ThinkingCharactersRole, b);
        const auto grow = [&](const QString& text) {
            a.responseText = text;
            results.updateField(0, LiveResultModel::ResponseTextRole, a);
            scene.settle();
            QQuickItem* markdown = inCard(scene, "result:A-id", "responseMarkdown");
            return markdown && markdown->isVisible() ? markdown->property("text").toString() : QString();
        };
        QVERIFY(grow("## Sorting\n\nUse").contains("Use"));
        const QString longer = grow("## Sorting\n\nUse `sorted()` for a new list");
        QVERIFY(longer.contains("new list"));
        QCOMPARE(inCard(scene, "result:A-id", "statusBadge")->property("text").toString(), "Running");
        QVERIFY(!inCard(scene, "result:A-id", "speedText")->isVisible());
        QCOMPARE(inCard(scene, "result:B-id", "runningText")->property("text").toString(),
                 QLocale().toString(1234).prepend("Thinking\u2026 (").append(" characters)"));

        a.status = Status::completed;
        a.latencyMs = 2100;
        a.timeToFirstTokenMs = 240;
        a.tokensPerSecond = 52.4;
        for (auto role : {LiveResultModel::StatusRole, LiveResultModel::LatencyMsRole,
                          LiveResultModel::TimeToFirstTokenMsRole, LiveResultModel::TokensPerSecondRole})
            results.updateField(0, role, a);
        scene.settle();
        QQuickItem* speed = inCard(scene, "result:A-id", "speedText");
        QVERIFY(speed->isVisible());
        QCOMPARE(speed->property("text").toString(), "first token 0.24s \u00b7 52 tok/s");
        QCOMPARE(accessibleName(speed), "first token 0.24s \u00b7 52 tok/s");
        saveShot(scene, "streaming-card.png");

        // With large token counts at every card width, the figures stay on the card and apart: the speed
        // takes a line of its own where the row has no room for it.
        a.inputTokens = 123456;
        a.outputTokens = 654321;
        a.latencyMs = 123456;
        for (auto role : {LiveResultModel::InputTokensRole, LiveResultModel::OutputTokensRole,
                          LiveResultModel::LatencyMsRole})
            results.updateField(0, role, a);
        auto* cards = scene.root()->property("cards").value<ComparisonCardStripModel*>();
        QVERIFY(cards);
        for (auto size :
             {ComparisonCardStripModel::CardSize::Narrow, ComparisonCardStripModel::CardSize::Regular,
              ComparisonCardStripModel::CardSize::Wide}) {
            cards->setCardSize(size);
            scene.settle();
            QList<QQuickItem*> figures;
            for (const char* name : {"modelIdText", "latencyText", "speedText", "tokenText"})
                figures << inCard(scene, "result:A-id", name);
            QQuickItem* row = figures.first()->parentItem();
            for (QQuickItem* figure : std::as_const(figures)) {
                QVERIFY2(figure->isVisible() && figure->x() >= 0 &&
                             figure->x() + figure->width() <= row->width() + 0.5,
                         qPrintable(figure->objectName() + " leaves its card"));
                QVERIFY(figure->y() + figure->height() <= row->height() + 0.5);
                for (QQuickItem* other : std::as_const(figures)) {
                    const bool sameLine = figure->y() < other->y() + other->height() &&
                                          other->y() < figure->y() + figure->height();
                    if (other != figure && sameLine)
                        QVERIFY2(figure->x() + figure->width() <= other->x() + 0.5 ||
                                     other->x() + other->width() <= figure->x() + 0.5,
                                 qPrintable(figure->objectName() + " drawn over " + other->objectName()));
                }
            }
        }
    }

    void untrustedTextIsShownAsWritten() {
        const QString name = QStringLiteral("<b>Bold</b> &amp; <img src=\"http://127.0.0.1:1/x.png\">") +
                             QString(300, QLatin1Char('n'));
        LiveResult a = failed("A", "<i>not italic</i>\n" + QString(1 << 20, QLatin1Char('e')));
        a.configName = name;
        LiveResult b = answered("B", QStringList(5000, "line with `code` and <b>tags</b>").join('\n'));
        QList<LiveResult> entries{a, b};
        for (int i = 0; i < 58; ++i)
            entries << answered(QStringLiteral("M%1").arg(i), "short answer");
        LiveResultModel results;
        QAbstractItemModelTester tester(&results, QAbstractItemModelTester::FailureReportingMode::QtTest);
        results.setEntries(entries);
        QmlScene scene;
        QVERIFY2(scene.load(stripQml, {{"results", QVariant::fromValue(&results)}}),
                 qPrintable(scene.errors()));

        QQuickItem* nameText = inCard(scene, "result:A-id", "configNameText");
        QCOMPARE(nameText->property("text").toString(), name);
        QCOMPARE(nameText->property("textFormat").toInt(), 0); // Text.PlainText
        QVERIFY(nameText->property("truncated").toBool());
        QQuickItem* badge = inCard(scene, "result:A-id", "statusBadge");
        QVERIFY(nameText->mapToItem(badge, QPointF(nameText->width(), 0)).x() <= 0);
        QQuickItem* error = inCard(scene, "result:A-id", "errorText");
        QCOMPARE(error->property("textFormat").toInt(), 0);
        QVERIFY(error->property("text").toString().startsWith("<i>not italic</i>"));

        // Long bodies scroll inside their card; the strip itself only scrolls sideways.
        QQuickItem* body = inCard(scene, "result:B-id", "cardBody");
        QVERIFY(body->property("contentHeight").toDouble() > 20 * body->height());
        QObject* view = scroller(scene);
        QCOMPARE(view->property("contentHeight").toDouble(), view->property("height").toDouble());
        QCOMPARE(view->property("contentWidth").toDouble(), 12 + (420 + 12) + (460 + 12) + 60 * 412.0);
        saveShot(scene, "strip_bad_input.png");
        view->setProperty("contentX", view->property("contentWidth").toDouble() / 2);
        scene.settle();
        saveShot(scene, "strip_60_cards_middle.png");
        scene.click(scene.item("scrollToEndButton"));
        scene.settle();
        saveShot(scene, "strip_60_cards_at_end.png");
    }

    // Sixty cards: each has its slot at its exact place, but only those near the view are built, only
    // those in view run their spinners, and a card built again later shows its entry as it is now.
    void cardsAreBuiltNearTheViewOnly() {
        LiveResultModel results;
        QList<LiveResult> entries;
        for (int i = 0; i < 60; ++i)
            entries << entry(QStringLiteral("M%1").arg(i), Status::running);
        results.setEntries(entries);
        QmlScene scene;
        QVERIFY2(scene.load(stripQml, {{"results", QVariant::fromValue(&results)}}, {1000, 600}),
                 qPrintable(scene.errors()));
        const auto built = [&](int i) {
            return card(scene, QStringLiteral("result:M%1-id").arg(i))->property("item").value<QObject*>();
        };
        QObject* view = scroller(scene);
        // The metrics and divergence cards hold the first 904 points; the view starts at the models.
        QCOMPARE(view->property("contentWidth").toDouble(), 904 + 12 + 60 * 412.0);
        QCOMPARE(card(scene, "result:M59-id")->x(), 904 + 12 + 59 * 412.0);
        view->setProperty("contentX", 904.0);
        scene.settle();
        QVERIFY(built(0) && built(3));
        QVERIFY(!built(4) && !built(59));
        // What stands in for a card not built still tells a screen reader whose card it is.
        QCOMPARE(accessibleName(card(scene, "result:M59-id")), "M59");

        int spinning = 0;
        for (QQuickItem* spinner : QmlScene::findAll(scene.root(), "spinner")) {
            if (!spinner->property("running").toBool())
                continue;
            ++spinning;
            QQuickItem* slot = spinner;
            while (slot && !slot->objectName().startsWith("card_"))
                slot = slot->parentItem();
            QVERIFY(slot);
            QVERIFY2(QStringList({"card_result:M0-id", "card_result:M1-id", "card_result:M2-id"})
                         .contains(slot->objectName()),
                     qPrintable(slot->objectName()));
        }
        QCOMPARE(spinning, 2 * 3); // badge and body of the three cards in view, the third in part

        // An answer arrives for a card that is not built; it shows once the card is scrolled to.
        LiveResult done = entries[59];
        done.status = Status::completed;
        done.responseText = "late answer";
        results.updateField(59, LiveResultModel::StatusRole, done);
        results.updateField(59, LiveResultModel::ResponseTextRole, done);
        scene.click(scene.item("scrollToEndButton"));
        scene.settle();
        QCOMPARE(contentX(scene), view->property("contentWidth").toDouble() - 1000);
        QVERIFY(built(59) && !built(0));
        QCOMPARE(inCard(scene, "result:M59-id", "statusBadgeText")->property("text").toString(), "Done");
        QQuickItem* answer = inCard(scene, "result:M59-id", "responseMarkdown");
        QVERIFY(answer->isVisible());
        QCOMPARE(answer->property("text").toString(), "late answer");

        // The same for a card that was built, went, and comes back.
        done = entries[0];
        done.status = Status::failed;
        done.errorText = "gone away";
        results.updateField(0, LiveResultModel::StatusRole, done);
        results.updateField(0, LiveResultModel::ErrorTextRole, done);
        scene.click(scene.item("scrollToStartButton"));
        scene.settle();
        QCOMPARE(inCard(scene, "result:M0-id", "statusBadgeText")->property("text").toString(), "Failed");
        QCOMPARE(inCard(scene, "result:M0-id", "errorText")->property("text").toString(), "gone away");
    }

    // Tab and Backtab walk the Copy buttons of every card in order, building each card on the way and
    // bringing it whole into view.
    void tabReachesEveryCard() {
        LiveResultModel results;
        QList<LiveResult> entries;
        for (int i = 0; i < 12; ++i)
            entries << answered(QStringLiteral("M%1").arg(i), QStringLiteral("answer %1").arg(i));
        results.setEntries(entries);
        QmlScene scene;
        QVERIFY2(scene.load(stripQml, {{"results", QVariant::fromValue(&results)}}, {1000, 600}),
                 qPrintable(scene.errors()));
        QObject* view = scroller(scene);
        const auto check = [&](int i, const char* stop) {
            QQuickItem* slot = card(scene, QStringLiteral("result:M%1-id").arg(i));
            QQuickItem* focused = scene.window()->activeFocusItem();
            QVERIFY2(focused && focused->objectName() == stop && slot->isAncestorOf(focused),
                     qPrintable(QStringLiteral("card %1, %2: %3")
                                    .arg(i)
                                    .arg(stop)
                                    .arg(focused ? focused->objectName() : QString("none"))));
            const double x = slot->mapToItem(scene.root(), QPointF(0, 0)).x();
            QVERIFY2(x >= 0 && x + slot->width() <= view->property("width").toDouble(),
                     qPrintable(QStringLiteral("card %1 at %2").arg(i).arg(x)));
            QVERIFY(focused->isVisible());
        };
        // The metrics and divergence cards come first and hold no button. In each card the answer's text
        // is a stop before its Copy button, so the keyboard can select in it.
        inCard(scene, "result:M0-id", "copyButton")->forceActiveFocus(Qt::TabFocusReason);
        check(0, "copyButton");
        for (int i = 1; i < 12; ++i) {
            for (const char* stop : {"responseMarkdown", "focusButton", "compareButton", "copyButton"}) {
                QTest::keyClick(scene.window(), Qt::Key_Tab);
                scene.settle();
                check(i, stop);
            }
        }
        // Backwards, each press lands on a stop of the same or an earlier card, whole in view, down to the
        // first card (a card not built yet is entered at its first stop).
        int at = 11;
        for (int press = 0; press < 60 && !(at == 0 && scene.window()->activeFocusItem()->objectName() ==
                                                           "responseMarkdown");
             ++press) {
            QTest::keyClick(scene.window(), Qt::Key_Backtab);
            scene.settle();
            QQuickItem* focused = scene.window()->activeFocusItem();
            int found = -1;
            for (int i = 0; i < 12 && found < 0; ++i)
                if (card(scene, QStringLiteral("result:M%1-id").arg(i))->isAncestorOf(focused))
                    found = i;
            QVERIFY2(found >= 0 && found <= at, qPrintable(QString::number(found)));
            at = found;
            const QByteArray stop = focused->objectName().toUtf8();
            check(found, stop.constData());
        }
        QCOMPARE(at, 0);
    }

    // The answer is text to select: a drag selects (the strip stays), a double-click takes a word, and
    // the keyboard selects all of it; the strip moves by the wheel (the vertical one too), the arrow keys
    // and its bar instead.
    void answersAreSelectableAndTheStripScrollsOtherwise() {
        LiveResultModel results;
        QList<LiveResult> entries{
            answered("A", "Ownership moves values between owners and borrowing lends them.")};
        entries << answered(
            "Long", QStringList(200, "A line of a long answer that scrolls inside its card.").join("\n\n"));
        for (int i = 0; i < 8; ++i)
            entries << answered(QStringLiteral("M%1").arg(i), QStringLiteral("answer %1").arg(i));
        results.setEntries(entries);
        QmlScene scene;
        QVERIFY2(scene.load(stripQml, {{"results", QVariant::fromValue(&results)}}, {1000, 600}),
                 qPrintable(scene.errors()));
        // The metrics and divergence cards come first (904 points); the view starts at the answers.
        const double home = 904;
        scroller(scene)->setProperty("contentX", home);
        scene.settle();
        QQuickItem* text = inCard(scene, "result:A-id", "responseMarkdown");
        QTRY_VERIFY(text->property("length").toInt() > 20);
        const QPointF start = text->mapToScene(QPointF(2, 6));
        const QPointF end = text->mapToScene(QPointF(160, 6));
        QTest::mousePress(scene.window(), Qt::LeftButton, {}, start.toPoint());
        for (int step = 1; step <= 8; ++step)
            QTest::mouseMove(scene.window(), (start + (end - start) * step / 8).toPoint());
        QTest::mouseRelease(scene.window(), Qt::LeftButton, {}, end.toPoint());
        scene.settle();
        QVERIFY2(text->property("selectedText").toString().startsWith("Ownership mov"),
                 qPrintable(text->property("selectedText").toString()));
        QCOMPARE(contentX(scene), home);

        const QPointF word = text->mapToScene(QPointF(20, 6));
        QTest::mouseDClick(scene.window(), Qt::LeftButton, {}, word.toPoint());
        scene.settle();
        QCOMPARE(text->property("selectedText").toString(), "Ownership");

        text->forceActiveFocus(Qt::TabFocusReason);
        QTest::keyClick(scene.window(), Qt::Key_A, Qt::ControlModifier);
        QCOMPARE(text->property("selectedText").toString(),
                 "Ownership moves values between owners and borrowing lends them.");
        QTest::keyClick(scene.window(), Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QGuiApplication::clipboard()->text(),
                 "Ownership moves values between owners and borrowing lends them.");

        // The vertical wheel over a card that has nothing more to show moves the strip sideways.
        const auto wheel = [&](QQuickItem* over, int dy) {
            const QPoint at = over->mapToScene(QPointF(over->width() / 2, over->height() / 2)).toPoint();
            QWheelEvent event(at, scene.window()->mapToGlobal(at), QPoint(), QPoint(0, dy), Qt::NoButton,
                              Qt::NoModifier, Qt::NoScrollPhase, false);
            QGuiApplication::sendEvent(scene.window(), &event);
            scene.settle();
        };
        wheel(inCard(scene, "result:A-id", "cardBody"), -120);
        QVERIFY(contentX(scene) > home);
        wheel(inCard(scene, "result:A-id", "cardBody"), 120);
        QCOMPARE(contentX(scene), home);
        // Over a body with more to show, the wheel scrolls that body and leaves the strip.
        QQuickItem* longBody = inCard(scene, "result:Long-id", "cardBody");
        QTRY_VERIFY(longBody->property("contentHeight").toDouble() > longBody->height());
        wheel(longBody, -120);
        QVERIFY(longBody->property("contentY").toDouble() > 0);
        QCOMPARE(contentX(scene), home);

        // The arrow keys move the strip from a card's button; a drag on it does nothing.
        inCard(scene, "result:M0-id", "copyButton")->forceActiveFocus(Qt::TabFocusReason);
        const double before = contentX(scene);
        QTest::keyClick(scene.window(), Qt::Key_Right);
        QVERIFY(contentX(scene) > before);
        QTest::keyClick(scene.window(), Qt::Key_Left);
        QCOMPARE(contentX(scene), before);
        QCOMPARE(scroller(scene)->property("interactive").toBool(), false);
    }

    // "55/136 tok" says in words what its numbers are, to the pointer and to screen readers.
    void tokenFigureIsExplained() {
        LiveResultModel results;
        results.setEntries({answered("A", "a", 1200, 55, 136)});
        QmlScene scene;
        QVERIFY2(scene.load(stripQml, {{"results", QVariant::fromValue(&results)}}),
                 qPrintable(scene.errors()));
        QQuickItem* tokens = inCard(scene, "result:A-id", "tokenText");
        QCOMPARE(tokens->property("text").toString(), "55/136 tok");
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(tokens);
        QVERIFY(a);
        QCOMPARE(a->text(QAccessible::Description), "55 input, 136 output tokens");
        QCOMPARE(QQmlProperty(tokens, "ToolTip.text", qmlContext(tokens)).read().toString(),
                 "55 input, 136 output tokens");
    }

    // Stop shows while the run goes on; a stopped card says "Stopped".
    void stoppedCardsSayStopped() {
        LiveResultModel results;
        LiveResult stopped = failed("B", LiveResult::stoppedText(), std::nullopt);
        results.setEntries({answered("A", "a"), stopped});
        QmlScene scene;
        QVERIFY2(scene.load(stripQml, {{"results", QVariant::fromValue(&results)}}),
                 qPrintable(scene.errors()));
        QCOMPARE(inCard(scene, "result:B-id", "statusBadgeText")->property("text").toString(), "Stopped");
        QQuickItem* body = inCard(scene, "result:B-id", "bodyMessage");
        QVERIFY(body->isVisible());
        QCOMPARE(body->property("text").toString(), "Stopped");
        QVERIFY(!inCard(scene, "result:B-id", "errorText")->isVisible());
    }

    void progressFigure_data() {
        QTest::addColumn<QList<LiveResult>>("entries");
        QTest::addColumn<QString>("figure");
        QTest::newRow("nothing finished, judge counts in N")
            << QList{entry("A"), entry("B", Status::running), entry("C"), judge()} << "0/4 completed";
        QTest::newRow("the judge counts once it has finished")
            << QList{answered("A", "a"), answered("B", "b"), failed("C", "x"), judge(Status::completed)}
            << "4/4 completed";
        QTest::newRow("a judge still running does not")
            << QList{answered("A", "a"), answered("B", "b"), failed("C", "x"), judge(Status::running)}
            << "3/4 completed";
        QTest::newRow("a failed judge has finished too")
            << QList{answered("A", "a"), failed("C", "x"), judge(Status::failed)} << "3/3 completed";
        QTest::newRow("no judge") << QList{answered("A", "a"), answered("B", "b"), failed("C", "x")}
                                  << "3/3 completed";
        QTest::newRow("judged run") << judgedRun() << "4/5 completed";
    }

    void progressFigure() {
        QFETCH(QList<LiveResult>, entries);
        QFETCH(QString, figure);
        LiveResultModel results;
        QAbstractItemModelTester tester(&results, QAbstractItemModelTester::FailureReportingMode::QtTest);
        results.setEntries(entries);
        ResultsViewModel model;
        model.setRun(run());
        model.setLiveResults(&results);
        QmlScene scene;
        QVERIFY2(scene.load("ResultsView {}", {{"model", QVariant::fromValue(&model)}}),
                 qPrintable(scene.errors()));
        QCOMPARE(scene.item("progressText")->property("text").toString(), figure);
    }

    void headerButtonsAndBack() {
        LiveResultModel results;
        QAbstractItemModelTester tester(&results, QAbstractItemModelTester::FailureReportingMode::QtTest);
        results.setEntries(judgedRun());
        ResultsViewModel model;
        model.setRun(run());
        model.setLiveResults(&results);
        QmlScene scene;
        QVERIFY2(scene.load("ResultsView {}", {{"model", QVariant::fromValue(&model)}}, {1400, 760}),
                 qPrintable(scene.errors()));
        for (const auto& [name, label] : QList<std::pair<QString, QString>>{
                 {"backButton", "Back"}, {"exportButton", "Export MD"}, {"copyAllButton", "Copy All"}})
            QCOMPARE(accessibleName(scene.item(name)), label);
        QCOMPARE(accessibleName(card(scene, "result:Claude-id")->childItems().value(0)), "Claude");
        QSignalSpy back(scene.root(), SIGNAL(back()));
        scene.click(scene.item("backButton"));
        QCOMPARE(back.size(), 1);
        saveShot(scene, "results_judged_run.png");
    }

    void exportShowsTheSavedFileOnce() {
        TempDataDir data;
        LiveResultModel results;
        QAbstractItemModelTester tester(&results, QAbstractItemModelTester::FailureReportingMode::QtTest);
        results.setEntries(judgedRun());
        ResultsViewModel model;
        model.setRun(run());
        model.setLiveResults(&results);
        QmlScene scene;
        QVERIFY2(scene.load("ResultsView {}", {{"model", QVariant::fromValue(&model)}}),
                 qPrintable(scene.errors()));
        QQuickItem* line = scene.item("saveConfirmation");
        QVERIFY(!line->isVisible());

        QStringList names;
        for (int press = 0; press < 2; ++press) {
            scene.click(scene.item("exportButton"));
            scene.settle();
            QVERIFY(line->isVisible());
            const QString name = QFileInfo(model.savedReportPath()).fileName();
            QVERIFY(name.startsWith("vorel-comparison-") && name.endsWith(".md"));
            QCOMPARE(scene.item("savedReportText")->property("text").toString(), "Saved to " + name);
            names << name;
        }
        QFile report(model.savedReportPath());
        QVERIFY(report.open(QIODevice::ReadOnly));
        QVERIFY(report.readAll().startsWith("# Vorel Comparison Report\n"));
        // Two presses within one second share one file; otherwise each has its own.
        names.removeDuplicates();
        const QDir reports(QDir(data.appDir()).filePath("reports"));
        QCOMPARE(reports.entryList(QDir::Files).size(), names.size());
        QCOMPARE(accessibleName(scene.item("openReportButton")), "Open");
        QCOMPARE(accessibleName(scene.item("revealReportButton")), "Show in Folder");
    }

    void failedExportChangesNothing() {
        TempDataDir data;
        QVERIFY(QDir().mkpath(data.appDir()));
        QFile blocker(QDir(data.appDir()).filePath("reports")); // a file where the folder should be
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        LiveResultModel results;
        QAbstractItemModelTester tester(&results, QAbstractItemModelTester::FailureReportingMode::QtTest);
        results.setEntries(judgedRun());
        ResultsViewModel model;
        model.setRun(run());
        model.setLiveResults(&results);
        QmlScene scene;
        QVERIFY2(scene.load("ResultsView {}", {{"model", QVariant::fromValue(&model)}}),
                 qPrintable(scene.errors()));
        scene.click(scene.item("exportButton"));
        scene.settle();
        QVERIFY(!scene.item("saveConfirmation")->isVisible());
        QVERIFY(model.savedReportPath().isEmpty());
        // The export says that it failed.
        QVERIFY(scene.item("saveFailedText")->isVisible());
        QCOMPARE(scene.item("saveFailedText")->property("text").toString(), "The report could not be saved.");
    }

    // What each answer cost stands on its card (the judge's on its own), the run's total in the header and
    // under the table that Copy All takes; an answer without a price shows none and counts as unknown.
    void costsOnCardsHeaderAndReport() {
        LiveResult a = answered("A", "a");
        a.costMicros = 12'300;
        LiveResult local = answered("Local", "l", 900, 10, 20, "ollama");
        local.costMicros = 0;
        LiveResult judged = judge(Status::completed);
        judged.costMicros = 71'700;
        judged.tokensEstimated = true;
        LiveResultModel results;
        results.setEntries({a, local, answered("Unpriced", "u"), failed("Broken", "HTTP 500"), judged});
        ResultsViewModel model;
        model.setRun(run());
        model.setLiveResults(&results);
        QmlScene scene;
        QVERIFY2(scene.load("ResultsView {}", {{"model", QVariant::fromValue(&model)}}, {3400, 760}),
                 qPrintable(scene.errors()));
        scene.settle();
        for (const auto& [cardId, text, spoken] : QList<std::tuple<QString, QString, QString>>{
                 {"result:A-id", "$0.0123", "Cost $0.0123"},
                 {"result:Local-id", "free", "Free: a local model"},
                 {"result:summarizer-judge", "~$0.0717",
                  "Cost $0.0717, estimated: the provider reported no token counts"}}) {
            QQuickItem* cost = inCard(scene, cardId, "costText");
            QVERIFY2(cost && cost->isVisible(), qPrintable(cardId));
            QCOMPARE(cost->property("text").toString(), text);
            QCOMPARE(accessibleName(cost), spoken);
        }
        QVERIFY(!inCard(scene, "result:Unpriced-id", "costText")->isVisible());
        QVERIFY(!inCard(scene, "result:Broken-id", "costText")->isVisible());
        QQuickItem* total = scene.item("totalCostText");
        QCOMPARE(total->property("text").toString(), "Total ~$0.084 + 1 unknown");
        QVERIFY(total->isVisible());

        scene.click(scene.item("copyAllButton"));
        const QString report = QGuiApplication::clipboard()->text();
        QVERIFY(report.contains("| A | OpenAI | 0.7 | 1.2s | 120 / 480 | $0.0123 | OK |"));
        QVERIFY(report.contains("| Local | Ollama | 0.7 | 900ms | 10 / 20 | free | OK |"));
        QVERIFY(report.contains("\n**Total cost:** ~$0.084 + 1 unknown\n"));
        saveShot(scene, "results_costs.png");

        // A run without prices keeps its header as it was.
        results.setEntries(judgedRun());
        QVERIFY(!total->isVisible());
    }

    void copyAllTakesTheRunAsItStands() {
        LiveResultModel results;
        QAbstractItemModelTester tester(&results, QAbstractItemModelTester::FailureReportingMode::QtTest);
        results.setEntries(judgedRun());
        ResultsViewModel model;
        model.setRun(run());
        model.setLiveResults(&results);
        QmlScene scene;
        QVERIFY2(scene.load("ResultsView {}", {{"model", QVariant::fromValue(&model)}}),
                 qPrintable(scene.errors()));
        scene.click(scene.item("copyAllButton"));
        const QString report = QGuiApplication::clipboard()->text();
        QVERIFY(report.startsWith("# Vorel Comparison Report\n"));
        QVERIFY(report.contains("| Claude | Anthropic | 0.7 | 2.4s | 120 / 480 | OK |"));
        QVERIFY(report.contains("### Llama 3 (Ollama)\n\n> No response\n")); // still running
        QVERIFY(report.contains("| Judge (Summary) | Anthropic | 0.7 | 4.2s | 900 / 210 | OK |"));
        QVERIFY(!scene.item("saveConfirmation")->isVisible());
    }
};

int runResultsScreenTest(int argc, char** argv) {
    ResultsScreenTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "ResultsScreenTest.moc"
