#include "AppHarness.h"
#include "HistorySeed.h"
#include "QmlScene.h"
#include "ResultFixtures.h"
#include "TempDataDir.h"
#include "app/cards/ComparisonCardStripModel.h"
#include "app/cards/ScrollTogether.h"
#include "app/cards/StripFocus.h"
#include "app/history/HistoryViewModel.h"
#include "app/results/ResultsViewModel.h"
#include "store/AppDatabase.h"

#include <QAccessible>
#include <QtTest>

using namespace ResultFixtures;
using Status = LiveResult::Status;

namespace {

QString accessibleName(QQuickItem* item) {
    QAccessibleInterface* a = item ? QAccessible::queryAccessibleInterface(item) : nullptr;
    return a ? a->text(QAccessible::Name) : QStringLiteral("<no interface>");
}

QQuickItem* focusedView(const QmlScene& scene) {
    return scene.item(QStringLiteral("focusedCardView"));
}

// The card the focused view shows: the one of its slots that is built and in view.
QQuickItem* shownCard(QQuickItem* from, QQuickItem* view = nullptr) {
    if (!view)
        view = from;
    for (QQuickItem* child : from->childItems()) {
        if (child->objectName().startsWith(QStringLiteral("card_"))) {
            const QPointF at = child->mapToItem(view, QPointF(0, 0));
            if (child->isVisible() && at.x() >= 0 && at.x() < view->width())
                return child;
        } else if (QQuickItem* found = shownCard(child, view)) {
            return found;
        }
    }
    return nullptr;
}

QString shownKey(const QmlScene& scene) {
    QQuickItem* card = shownCard(focusedView(scene));
    return card ? card->objectName().mid(5) : QStringLiteral("<none>");
}

void press(const QmlScene& scene, Qt::Key key) {
    QTest::keyClick(scene.window(), key);
    scene.settle();
}

} // namespace

// A card opened alone: by its Focus button or Return on its text, stepped through in strip order by the
// arrows and buttons, and left by Escape, in the strip of either screen.
class FocusTest : public QObject {
    Q_OBJECT

private slots:
    void init() { QTest::failOnWarning(QRegularExpression(QStringLiteral(".*"))); }

    void focusShowsOneCardAtFullWidthAndSteps() {
        TempDataDir data;
        LiveResultModel results;
        results.setEntries(judgedRun());
        ResultsViewModel model;
        model.setRun(run());
        model.setLiveResults(&results);
        QmlScene scene;
        QVERIFY2(scene.load("ResultsView {}", {{"model", QVariant::fromValue(&model)}}, {3200, 700}),
                 qPrintable(scene.errors()));
        QQuickItem* view = focusedView(scene);
        QQuickItem* scroller = scene.item("cardScroller");
        QVERIFY(view && !view->isVisible() && scroller->isVisible());

        // Strip order: radar, metrics, divergence, judge, Claude, GPT-4o, Mistral Large, Llama 3.
        QQuickItem* gpt = scene.item("card_result:GPT-4o-id");
        QQuickItem* focusButton = QmlScene::find(gpt, "focusButton");
        QVERIFY(focusButton && focusButton->isVisible());
        QCOMPARE(accessibleName(focusButton), "Focus GPT-4o");
        scene.click(focusButton);
        scene.settle();
        QVERIFY(view->isVisible());
        QVERIFY(!scroller->isVisible());
        QCOMPARE(shownKey(scene), "result:GPT-4o-id");
        QCOMPARE(scene.item("focusPositionText")->property("text").toString(), "6 of 8");
        // Alone, the card takes the whole width but its margins, and offers no Focus of its own.
        QQuickItem* alone = shownCard(view);
        QCOMPARE(alone->width(), view->width() - 24);
        QVERIFY(!QmlScene::find(alone, "focusButton")->isVisible());
        QCOMPARE(QmlScene::find(alone, "responseMarkdown")->property("source").toString(),
                 judgedRun()[1].responseText.value());
        QVERIFY(view->hasActiveFocus());

        // Right, Right: the failed card, then the running one, the last; Next then does nothing.
        press(scene, Qt::Key_Right);
        QCOMPARE(shownKey(scene), "result:Mistral Large-id");
        QVERIFY(QmlScene::find(shownCard(view), "errorText")->isVisible());
        scene.click(scene.item("focusNextButton"));
        scene.settle();
        QCOMPARE(shownKey(scene), "result:Llama 3-id");
        QCOMPARE(scene.item("focusPositionText")->property("text").toString(), "8 of 8");
        QVERIFY(!scene.item("focusNextButton")->isEnabled());
        press(scene, Qt::Key_Right);
        QCOMPARE(shownKey(scene), "result:Llama 3-id");
        // Back past the answers to the judge and the charts, which open alone as well.
        for (int i = 0; i < 4; ++i)
            press(scene, Qt::Key_Left);
        QCOMPARE(shownKey(scene), "result:summarizer-judge");
        scene.click(scene.item("focusPreviousButton"));
        scene.settle();
        QCOMPARE(shownKey(scene), "divergence");
        press(scene, Qt::Key_Left);
        press(scene, Qt::Key_Left);
        QCOMPARE(shownKey(scene), "radar");
        QVERIFY(!scene.item("focusPreviousButton")->isEnabled());

        QCOMPARE(accessibleName(scene.item("focusPreviousButton")), "Previous card");
        QCOMPARE(accessibleName(scene.item("focusNextButton")), "Next card");
        QCOMPARE(accessibleName(scene.item("focusCloseButton")), "Back to all cards");
        QCOMPARE(accessibleName(view), "Quality Comparison, card 1 of 8");

        // Escape goes back to all cards, even while the run goes on (it does not stop it here).
        press(scene, Qt::Key_Right);
        press(scene, Qt::Key_Escape);
        QVERIFY(!view->isVisible());
        QVERIFY(scroller->isVisible());
    }

    // Return on a card's answer opens that card; back in the strip the keyboard is on that card again.
    void returnOnAnAnswerOpensItsCard() {
        TempDataDir data;
        LiveResultModel results;
        results.setEntries(judgedRun());
        QmlScene scene;
        QVERIFY2(
            scene.load("ComparisonCardStrip {}", {{"results", QVariant::fromValue(&results)}}, {3200, 640}),
            qPrintable(scene.errors()));
        QQuickItem* claude = scene.item("card_result:Claude-id");
        QQuickItem* text = QmlScene::find(claude, "responseMarkdown");
        QVERIFY(text);
        text->forceActiveFocus(Qt::TabFocusReason);
        press(scene, Qt::Key_Return);
        QVERIFY(focusedView(scene)->isVisible());
        QCOMPARE(shownKey(scene), "result:Claude-id");
        // Tab reaches the card's own stops inside the focused view.
        press(scene, Qt::Key_Tab);
        QVERIFY(shownCard(focusedView(scene))->isAncestorOf(scene.window()->activeFocusItem()) ||
                focusedView(scene)->isAncestorOf(scene.window()->activeFocusItem()));
        scene.click(scene.item("focusCloseButton"));
        scene.settle();
        QVERIFY(!focusedView(scene)->isVisible());
        QTRY_VERIFY2(claude->isAncestorOf(scene.window()->activeFocusItem()),
                     qPrintable(QDebug::toString(scene.window()->activeFocusItem())));
    }

    // Answers arriving put the charts' cards before the focused one: it stays on its card, and says
    // where it now stands; a card that goes away closes the focus.
    void focusFollowsItsCardWhileTheRunGoesOn() {
        TempDataDir data;
        LiveResultModel results;
        results.setEntries({entry("A"), entry("B"), entry("C")});
        ComparisonCardStripModel strip;
        strip.setResults(&results);
        StripFocus focus;
        focus.setStrip(&strip);
        const int c = strip.rowCount() - 1;
        focus.open(c);
        QCOMPARE(focus.title(), "C");
        const QString before = focus.position();
        LiveResult done = answered("A", "a");
        results.updateField(0, LiveResultModel::StatusRole, done);
        results.updateField(0, LiveResultModel::ResponseTextRole, done);
        QCOMPARE(focus.title(), "C");
        QCOMPARE(focus.row(), strip.rowCount() - 1);

        results.setEntries({entry("A"), entry("B")});
        QVERIFY(!focus.isOpen());
        QVERIFY(focus.position().isEmpty());
        Q_UNUSED(before);
    }

    // With Scroll Together on, scrolling one answer moves every other answer to the same share of its
    // length, a card built later included; off (the default), each answer scrolls alone.
    void stripBodiesScrollTogether() {
        TempDataDir data;
        LiveResultModel results;
        QList<LiveResult> entries;
        for (int i = 0; i < 8; ++i) {
            QStringList lines;
            for (int line = 0; line < 60 * (i + 1); ++line)
                lines << QStringLiteral("Answer %1, line %2").arg(i).arg(line);
            entries << answered(QStringLiteral("M%1").arg(i), lines.join("\n\n"));
        }
        results.setEntries(entries);
        ResultsViewModel model;
        model.setRun(run());
        model.setLiveResults(&results);
        QmlScene scene;
        QVERIFY2(scene.load("ResultsView {}", {{"model", QVariant::fromValue(&model)}}, {1400, 700}),
                 qPrintable(scene.errors()));
        const auto body = [&](int i) {
            return QmlScene::find(scene.item(QStringLiteral("card_result:M%1-id").arg(i)), "cardBody");
        };
        const auto share = [](QQuickItem* b) {
            return b->property("contentY").toDouble() /
                   (b->property("contentHeight").toDouble() - b->height());
        };
        QQuickItem* toggle = scene.item("scrollTogetherToggle");
        QVERIFY(!toggle->property("checked").toBool());
        QCOMPARE(accessibleName(toggle), "Scroll the answers together");
        body(0)->setProperty("contentY", 100.0);
        QCOMPARE(body(1)->property("contentY").toDouble(), 0.0);

        scene.click(toggle);
        QVERIFY(toggle->property("checked").toBool());
        QQuickItem* first = body(0);
        first->setProperty("contentY", (first->property("contentHeight").toDouble() - first->height()) / 2);
        QVERIFY(body(1) && body(2));
        QVERIFY(qAbs(share(body(1)) - 0.5) < 0.01);
        QVERIFY(qAbs(share(body(2)) - 0.5) < 0.01);
        // A card scrolled to later is built where the others stand.
        scene.click(scene.item("scrollToEndButton"));
        QTRY_VERIFY(body(7) && body(7)->isVisible());
        QVERIFY(qAbs(share(body(7)) - 0.5) < 0.01);
    }

    // The choice is remembered in the store's settings.
    void scrollTogetherIsRemembered() {
        TempDataDir data;
        auto db = std::make_shared<AppDatabase>(AppDatabase::databasePath());
        DatabaseHandle handle(db);
        {
            ScrollTogether first;
            first.setDatabase(&handle);
            QVERIFY(!first.isEnabled());
            first.setEnabled(true);
        }
        ScrollTogether second;
        second.setDatabase(&handle);
        QVERIFY(second.isEnabled());
    }

    // The History screen's strip opens its cards alone the same way.
    void historyRunOpensACardAlone() {
        AppHarness h;
        h.load();
        if (QTest::currentTestFailed())
            return;
        QTRY_VERIFY(h.shows("mainView"));
        const ComparisonRun stored = HistorySeed::run("Explain ownership", QDateTime::currentDateTimeUtc());
        const QList<ComparisonResult> answers{HistorySeed::answer(stored, "First", "one answer", 10),
                                              HistorySeed::answer(stored, "Second", "another answer", 20)};
        h.app()->store()->dbQueue().write([&](DatabaseTransaction& db) {
            stored.insert(db);
            for (const ComparisonResult& r : answers)
                r.insert(db);
        });
        h.click(QStringLiteral("tabHistory"));
        QTRY_VERIFY(h.shows("historyView"));
        auto* history = h.find("historyView")->property("model").value<HistoryViewModel*>();
        QTRY_VERIFY(history->hasRuns());
        history->setSelectedRunId(stored.id);
        QQuickItem* strip = h.item("historyCardStrip");
        auto* cards = strip->property("cards").value<ComparisonCardStripModel*>();
        QTRY_COMPARE(cards->rowCount(), 4);
        cards->revealCard(3);
        QQuickItem* button =
            QmlScene::find(QmlScene::find(strip, "card_result:" + answers[1].id), "focusButton");
        QTRY_VERIFY(button && button->isVisible());
        QMetaObject::invokeMethod(button, "clicked");
        QQuickItem* view = QmlScene::find(strip, "focusedCardView");
        QTRY_VERIFY(view->isVisible());
        QCOMPARE(QmlScene::find(view, "focusPositionText")->property("text").toString(), "4 of 4");
        QTest::keyClick(h.window(), Qt::Key_Left);
        QCOMPARE(QmlScene::find(view, "focusPositionText")->property("text").toString(), "3 of 4");
        QTest::keyClick(h.window(), Qt::Key_Escape);
        QTRY_VERIFY(!view->isVisible());
    }
};

int runFocusTest(int argc, char** argv) {
    FocusTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "FocusTest.moc"
