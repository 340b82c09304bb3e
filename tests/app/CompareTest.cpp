#include "QmlScene.h"
#include "ResultFixtures.h"
#include "TempDataDir.h"
#include "app/cards/AnswerComparison.h"
#include "app/cards/ComparisonCardStripModel.h"

#include <QAccessible>
#include <QQuickTextDocument>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QtTest>

using namespace ResultFixtures;
using Status = LiveResult::Status;

Q_DECLARE_METATYPE(LiveResult)

namespace {

QString accessibleName(QQuickItem* item) {
    QAccessibleInterface* a = item ? QAccessible::queryAccessibleInterface(item) : nullptr;
    return a ? a->text(QAccessible::Name) : QStringLiteral("<no interface>");
}

int rowOf(ComparisonCardStripModel* strip, const QString& key) {
    for (int row = 0; row < strip->rowCount(); ++row)
        if (strip->index(row).data(ComparisonCardStripModel::CardIdRole).toString() == key)
            return row;
    return -1;
}

QString lines(const QString& word, int count) {
    QStringList out;
    for (int i = 0; i < count; ++i)
        out << QStringLiteral("%1 line %2 of the answer").arg(word).arg(i);
    return out.join('\n');
}

// The pixels of `area` (in the item's coordinates) that are mostly of `hue`'s colour and not grey.
int tintedPixels(QQuickItem* item, const QImage& window, QColor hue) {
    const QRectF area = item->mapRectToScene(item->boundingRect());
    int count = 0;
    for (int y = int(area.top()); y < int(area.bottom()) && y < window.height(); ++y)
        for (int x = int(area.left()); x < int(area.right()) && x < window.width(); ++x) {
            const QColor c = window.pixelColor(x, y);
            const double apart = qAbs(c.hueF() - hue.hueF());
            if (std::min(apart, 1 - apart) < 0.06 && c.saturationF() > 0.08)
                ++count;
        }
    return count;
}

// The characters of a text item that carry a background tint, in order, and the characters the spans
// cover (line ends left out: a paragraph's end is never tinted).
QString tintedText(QQuickItem* textEdit) {
    QString out;
    const QTextDocument* document =
        textEdit->property("textDocument").value<QQuickTextDocument*>()->textDocument();
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next())
        for (const QTextLayout::FormatRange& range : block.layout()->formats())
            if (range.format.background().style() != Qt::NoBrush)
                out += block.text().mid(range.start, range.length);
    return out;
}

QString spannedText(const QString& text, const QList<WordDiff::Span>& spans) {
    QString out;
    for (const WordDiff::Span& span : spans)
        out += text.mid(span.start, span.length).remove(QLatin1Char('\n'));
    return out;
}

struct Scene {
    TempDataDir data;
    LiveResultModel results;
    QmlScene scene;
    QObject* stripItem = nullptr;
    ComparisonCardStripModel* strip = nullptr;
    AnswerComparison* comparison = nullptr;

    bool load(const QList<LiveResult>& entries, QSize size = {2400, 700}) {
        results.setEntries(entries);
        if (!scene.load("ComparisonCardStrip {}", {{"results", QVariant::fromValue(&results)}}, size))
            return false;
        stripItem = scene.root();
        strip = stripItem->property("cards").value<ComparisonCardStripModel*>();
        comparison = stripItem->property("comparison").value<AnswerComparison*>();
        return strip && comparison;
    }
    QQuickItem* side(const char* name) const { return scene.item(QString::fromLatin1(name)); }
    QQuickItem* in(const char* sideName, const char* name) const {
        return QmlScene::find(side(sideName), QString::fromLatin1(name));
    }
};

} // namespace

// Two answers side by side: chosen from a card's "Compare with…", their words only one has tinted, the
// rendered answers one press away, the two scrolling together; and answers that are hard to compare.
class CompareTest : public QObject {
    Q_OBJECT

private slots:
    void init() { QTest::failOnWarning(QRegularExpression(QStringLiteral(".*"))); }

    void compareWithAnotherAnswer() {
        Scene s;
        QVERIFY2(
            s.load({answered("Alpha", "The quick brown fox jumps."),
                    answered("Beta", "The slow brown fox jumps **high**."), failed("Gamma", "HTTP 500")}),
            qPrintable(s.scene.errors()));
        QQuickItem* alpha = s.scene.item("card_result:Alpha-id");
        QQuickItem* button = QmlScene::find(alpha, "compareButton");
        QVERIFY(button && button->isVisible());
        QCOMPARE(accessibleName(button), "Compare Alpha with another answer");
        s.scene.click(button);
        QObject* menu = s.scene.root()->findChild<QObject*>("compareMenu");
        QVERIFY(menu);
        QTRY_VERIFY(menu->property("visible").toBool());
        // The other answers, the failed one too; never the card itself.
        const int beta = rowOf(s.strip, "result:Beta-id");
        QQuickItem* choice = nullptr;
        QTRY_VERIFY((choice = QmlScene::find(s.scene.window()->contentItem(),
                                             QStringLiteral("compareChoice%1").arg(beta))));
        QCOMPARE(accessibleName(choice), "Compare with Beta");
        QCOMPARE(s.comparison->otherAnswers(rowOf(s.strip, "result:Alpha-id")).size(), 2);
        QMetaObject::invokeMethod(choice, "triggered");
        s.scene.settle();

        QQuickItem* view = s.scene.item("answerComparisonView");
        QVERIFY(view->isVisible());
        QVERIFY(!s.scene.item("cardScroller")->isVisible());
        QVERIFY(view->hasActiveFocus());
        QCOMPARE(QmlScene::find(s.side("comparisonLeft"), "sideName")->property("text").toString(), "Alpha");
        QCOMPARE(QmlScene::find(s.side("comparisonRight"), "sideName")->property("text").toString(), "Beta");
        // The answers show at once, as written; the tints come with the difference.
        QCOMPARE(s.in("comparisonLeft", "differenceText")->property("text").toString(),
                 "The quick brown fox jumps.");
        QTRY_VERIFY(s.comparison->differencesReady());
        s.scene.settle();
        QCOMPARE(s.scene.item("comparisonSummary")->property("text").toString(),
                 "1 word only in Alpha \u00B7 2 words only in Beta");
        QCOMPARE(s.side("comparisonLeft")
                     ->findChild<QObject*>("differenceTint")
                     ->property("tintedCharacters")
                     .toInt(),
                 5); // quick
        QCOMPARE(s.side("comparisonRight")
                     ->findChild<QObject*>("differenceTint")
                     ->property("tintedCharacters")
                     .toInt(),
                 int(QStringLiteral("slow").size() + QStringLiteral("**high**").size()));
        const QImage shot = s.scene.grab();
        QVERIFY(tintedPixels(s.in("comparisonLeft", "differenceText"), shot, QColor("red")) > 20);
        QVERIFY(tintedPixels(s.in("comparisonRight", "differenceText"), shot, QColor("green")) > 20);

        // Plain: the answers rendered as on their cards, nothing tinted.
        s.scene.click(s.scene.item("comparisonModePlain"));
        s.scene.settle();
        QVERIFY(!s.in("comparisonRight", "differenceText")->isVisible());
        QQuickItem* rendered = s.in("comparisonRight", "renderedText");
        QVERIFY(rendered->isVisible());
        QCOMPARE(rendered->property("source").toString(), "The slow brown fox jumps **high**.");
        QCOMPARE(tintedPixels(rendered, s.scene.grab(), QColor("green")), 0);
        s.scene.click(s.scene.item("comparisonModeDifferences"));

        // Swap puts Beta on the left, its words now tinted as the left's.
        s.scene.click(s.scene.item("swapSidesButton"));
        QCOMPARE(s.comparison->leftName(), "Beta");
        QTRY_VERIFY(s.comparison->differencesReady());

        QCOMPARE(accessibleName(s.scene.item("comparisonCloseButton")), "Back to all cards");
        QCOMPARE(accessibleName(view), "Beta compared with Alpha");
        QTest::keyClick(s.scene.window(), Qt::Key_Escape);
        s.scene.settle();
        QVERIFY(!view->isVisible());
        QVERIFY(s.scene.item("cardScroller")->isVisible());
    }

    // Compare with… from the keyboard alone: Space opens the menu on the card's button, the arrows and
    // Return choose the other answer.
    void compareWithByKeyboard() {
        Scene s;
        QVERIFY(s.load({answered("Alpha", "one two"), answered("Beta", "one three")}));
        QQuickItem* button = QmlScene::find(s.scene.item("card_result:Alpha-id"), "compareButton");
        button->forceActiveFocus(Qt::TabFocusReason);
        QVERIFY(button->hasActiveFocus());
        QTest::keyClick(s.scene.window(), Qt::Key_Space);
        QObject* menu = s.scene.root()->findChild<QObject*>("compareMenu");
        QTRY_VERIFY(menu->property("visible").toBool());
        QTest::keyClick(s.scene.window(), Qt::Key_Down);
        QTest::keyClick(s.scene.window(), Qt::Key_Return);
        QTRY_VERIFY(s.comparison->isOpen());
        QCOMPARE(s.comparison->leftName(), "Alpha");
        QCOMPARE(s.comparison->rightName(), "Beta");
        QVERIFY(s.scene.item("answerComparisonView")->hasActiveFocus());
    }

    void scrollingTogetherFollowsByProportion() {
        Scene s;
        QVERIFY(s.load({answered("Long", lines("long", 300)), answered("Short", lines("short", 100))}));
        s.comparison->open(rowOf(s.strip, "result:Long-id"), rowOf(s.strip, "result:Short-id"));
        s.scene.settle();
        QVERIFY(s.comparison->syncScroll()); // on by default here
        auto* left = qobject_cast<QQuickItem*>(s.side("comparisonLeft")->property("flick").value<QObject*>());
        auto* right =
            qobject_cast<QQuickItem*>(s.side("comparisonRight")->property("flick").value<QObject*>());
        const auto range = [](QQuickItem* f) {
            return f->property("contentHeight").toDouble() - f->height();
        };
        QVERIFY(range(left) > range(right) && range(right) > 0);
        left->setProperty("contentY", range(left) / 2);
        QCOMPARE(right->property("contentY").toDouble(), range(right) / 2);
        // The keys move both.
        QTest::keyClick(s.scene.window(), Qt::Key_PageDown);
        QVERIFY(right->property("contentY").toDouble() > range(right) / 2);
        QCOMPARE(right->property("contentY").toDouble() / range(right),
                 left->property("contentY").toDouble() / range(left));

        s.scene.click(s.scene.item("comparisonSyncScroll"));
        QVERIFY(!s.comparison->syncScroll());
        const double before = right->property("contentY").toDouble();
        left->setProperty("contentY", 0.0);
        QCOMPARE(right->property("contentY").toDouble(), before);
    }

    // Whatever the two answers are, the comparison opens, shows what it can and finishes its work.
    void hardAnswersStillOpen_data() {
        QTest::addColumn<LiveResult>("left");
        QTest::addColumn<LiveResult>("right");
        QTest::addColumn<QString>("summary");
        QTest::addColumn<QString>("rightShows");
        QTest::newRow("5,000 lines each")
            << answered("L", lines("left", 5000)) << answered("R", lines("right", 5000))
            << "5000 words only in L \u00B7 5000 words only in R"
            << "differenceText";
        QTest::newRow("one empty") << answered("L", "Some answer") << answered("R", "")
                                   << "2 words only in L \u00B7 0 words only in R"
                                   << "differenceText";
        QTest::newRow("one failed") << answered("L", "Some answer") << failed("R", "HTTP 503: overloaded")
                                    << "R failed: no answer to compare"
                                    << "sideMessage";
        QTest::newRow("no common word") << answered("L", "alpha beta gamma") << answered("R", "delta epsilon")
                                        << "3 words only in L \u00B7 2 words only in R"
                                        << "differenceText";
        QTest::newRow("different scripts") << answered("L", QString::fromUtf8("所有权是一种规则。"))
                                           << answered("R", QString::fromUtf8("الملكية قاعدة."))
                                           << "8 words only in L \u00B7 2 words only in R"
                                           << "differenceText";
    }

    void hardAnswersStillOpen() {
        QFETCH(LiveResult, left);
        QFETCH(LiveResult, right);
        QFETCH(QString, summary);
        QFETCH(QString, rightShows);
        Scene s;
        QVERIFY(s.load({left, right}));
        s.comparison->open(rowOf(s.strip, "result:L-id"), rowOf(s.strip, "result:R-id"));
        s.scene.settle();
        QVERIFY(s.scene.item("answerComparisonView")->isVisible());
        QTRY_COMPARE(s.comparison->summary(), summary);
        QVERIFY(s.in("comparisonRight", rightShows.toLatin1().constData())->isVisible());
        if (!s.comparison->comparable())
            return;
        // However long the answers, the tints end up on exactly the words only one side has.
        QObject* leftTint = s.side("comparisonLeft")->findChild<QObject*>("differenceTint");
        QObject* rightTint = s.side("comparisonRight")->findChild<QObject*>("differenceTint");
        QTRY_VERIFY(!leftTint->property("tinting").toBool() && !rightTint->property("tinting").toBool());
        QCOMPARE(tintedText(s.in("comparisonLeft", "differenceText")),
                 spannedText(s.comparison->leftText(), s.comparison->differences().deleted));
        QCOMPARE(tintedText(s.in("comparisonRight", "differenceText")),
                 spannedText(s.comparison->rightText(), s.comparison->differences().inserted));
    }
};

int runCompareTest(int argc, char** argv) {
    CompareTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "CompareTest.moc"
