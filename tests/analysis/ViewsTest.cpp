/*
 * Renders the analysis views in real offscreen windows and checks them. The views are the
 * divergence heat map and ranking, the metric bar charts, the radar chart and the Markdown text.
 * Each test fills the shared LiveResultModel or a score set, and show() wraps the view's QML in a
 * fixture window that receives those as initial properties. Items are then found by objectName
 * through the visual tree, and many checks sample pixels of a grabbed frame. save() writes each
 * state as a PNG into VOREL_SHOTS_DIR, and init() makes any Qt warning fail the running test.
 */
#include "LiveResultFixtures.h"
#include "MarkdownFixture.h"
#include "OffscreenMain.h"

#include "analysis/DivergenceModel.h"
#include "analysis/HeatMap.h"
#include "analysis/MarkdownDocument.h"
#include "analysis/MarkdownRenderer.h"
#include "analysis/MetricsModel.h"
#include "analysis/RadarChart.h"
#include "engine/LiveResultModel.h"
#include "ui/Theme.h"

#include <QAbstractAxis>
#include <QAbstractSeries>
#include <QClipboard>
#include <QDesktopServices>
#include <QDir>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickTextDocument>
#include <QQuickWindow>
#include <QTcpServer>
#include <QTextCursor>
#include <QTextDocument>
#include <QtQml/qqmlextensionplugin.h>
#include <QtTest>

#include <memory>

// Registers the statically linked QML modules, so the fixture's "import Vorel.UI" and "import
// Vorel.Analysis" resolve without a plugin search.
Q_IMPORT_QML_PLUGIN(Vorel_UIPlugin)
Q_IMPORT_QML_PLUGIN(Vorel_AnalysisPlugin)

namespace {

// Answers sharing a common core, so the heat map shows a spread of similarities.
QString answerText(int variant) {
    // Core sentence k is kept when bit k of the variant is clear. Variant 0 keeps all four, 1
    // drops the first and 2 drops the second, and each adds extra sentence variant mod 4.
    const QStringList core{
        "Rust guarantees memory safety through ownership and borrowing rules checked at compile time.",
        "The borrow checker rejects programs with dangling references or data races.",
        "Lifetimes describe how long references stay valid.",
        "Unsafe blocks allow raw pointers when the programmer takes responsibility.",
    };
    const QStringList extra{
        "Garbage collection is not needed because values are dropped when their owner goes out of scope.",
        "Smart pointers such as Box, Rc and Arc add heap allocation and shared ownership.",
        "Compared with C++, the rules are enforced by the compiler rather than by convention.",
        "Bananas are yellow and monkeys enjoy eating them in tropical forests every morning.",
    };
    QStringList parts;
    for (int k = 0; k < core.size(); ++k) {
        if ((variant >> k) % 2 == 0 || variant == 3)
            parts.append(core[k]);
    }
    parts.append(extra[variant % extra.size()]);
    // Variant 3 is replaced outright by two off-topic sentences, making it the answer least like
    // the others.
    if (variant == 3)
        parts = QStringList{extra[3], "Completely unrelated answer about fruit and weather patterns."};
    return parts.join(' ');
}

// Two models over three dimensions. Their means, 7.7 and 5.0, are the legend texts later tests
// expect.
QualityScores fixtureScores() {
    QualityScores s;
    s.dimensions = {"Accuracy", "Clarity", "Depth"};
    s.models = {{"Claude Sonnet", {8, 6, 9}}, {"GPT-4o", {5, 5, 5}}};
    return s;
}

} // namespace

class ViewsTest : public QObject {
    Q_OBJECT

public:
    static void initMain() { prepareOffscreenApplication(); }

private slots:
    void init();
    void divergencePlaceholder();
    void divergenceHeatMapAndRanking();
    void divergenceScrollsFromTenModels();
    void metricsPlaceholder();
    void metricsChartsWithOutlier();
    void radarChart();
    void radarWithAbsurdScoresStaysReadable();
    void radarWithTwoDimensionsDrawsNoShapes();
    void namesAreShownAsWritten();
    void markdownRendersAndSelectsAcrossBlocks();
    void markdownLinksOpenOnlyAllowedSchemes();
    void markdownLongAnswerIsBuiltInSteps();

private:
    // The window owns the whole view tree. view points into it and stays null when the QML failed
    // to build or the window never appeared, which is what each test's QVERIFY(shown.view)
    // catches.
    struct Shown {
        std::unique_ptr<QQuickWindow> window;
        QQuickItem* view = nullptr;
    };
    Shown show(const QString& viewQml, const QVariantMap& properties, int width = 436, int height = 640);
    void save(QQuickWindow* window, const QString& name);

    // Created on the first init() and parented to the test object, so one engine and its imports
    // serve every test function.
    QQmlEngine* m_engine = nullptr;
    // Reused by every test. Each test replaces its entries before showing a view bound to it.
    LiveResultModel m_results;
};

// Runs before each test function. A pattern matching everything turns any warning during the test,
// such as a QML error or a painter complaint, into a failure.
void ViewsTest::init() {
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
    if (!m_engine) {
        m_engine = new QQmlEngine(this);
        m_engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
    }
}

ViewsTest::Shown ViewsTest::show(const QString& viewQml, const QVariantMap& properties, int width,
                                 int height) {
    const QString qml = QStringLiteral(R"(
import QtQuick
import Vorel.UI
import Vorel.Analysis
Window {
    id: fixture
    property var results
    property var scores
    property string source
    width: %1
    height: %2
    color: Theme.windowBackground
    %3
}
)")
                            .arg(width)
                            .arg(height)
                            .arg(viewQml);
    QQmlComponent component(m_engine);
    component.setData(qml.toUtf8(), QUrl(QStringLiteral("qrc:/tests/Fixture.qml")));
    Shown shown;
    // Errors are logged and an empty Shown is returned rather than failing here, so the caller's
    // QVERIFY on the view reports the failure.
    if (!component.isReady()) {
        qCritical().noquote() << component.errorString();
        return shown;
    }
    QObject* object = component.createWithInitialProperties(properties);
    if (!object) {
        qCritical().noquote() << component.errorString();
        return shown;
    }
    // The created root is the fixture Window, so the cast gives the QQuickWindow that the
    // unique_ptr then owns and deletes.
    shown.window.reset(qobject_cast<QQuickWindow*>(object));
    shown.window->show();
    if (!QTest::qWaitForWindowExposed(shown.window.get()))
        return shown;
    shown.view = shown.window->findChild<QQuickItem*>(QStringLiteral("view"));
    // Lets posted events and deferred updates from creation run before the test inspects the
    // items.
    QCoreApplication::processEvents();
    return shown;
}

// Creates the screenshot directory if missing, then grabs the current frame and writes it as
// <name>.png.
void ViewsTest::save(QQuickWindow* window, const QString& name) {
    QDir().mkpath(QStringLiteral(VOREL_SHOTS_DIR));
    const QImage image = window->grabWindow();
    QVERIFY(!image.isNull());
    QVERIFY(image.save(QStringLiteral(VOREL_SHOTS_DIR "/%1.png").arg(name)));
}

// Repeater delegates are only visual children, so the visual tree is searched rather than QObject children.
static void collect(QQuickItem* item, const QString& objectName, QList<QQuickItem*>& found) {
    // Depth first: a match is recorded before any of its own descendants.
    for (QQuickItem* child : item->childItems()) {
        if (child->objectName() == objectName)
            found.append(child);
        collect(child, objectName, found);
    }
}

static QList<QQuickItem*> named(QQuickItem* root, const QString& objectName) {
    QList<QQuickItem*> found;
    collect(root, objectName, found);
    return found;
}

// Passes the model pointer as the fixture window's results property.
static QVariantMap withResults(LiveResultModel* model) {
    return {{QStringLiteral("results"), QVariant::fromValue(model)}};
}

// The heat map sits in a Flickable whose content height adds 12 above and below the view, so a
// tall map can scroll vertically.
static const QString divergenceQml = QStringLiteral(R"(
    Flickable {
        anchors.fill: parent
        contentHeight: view.height + 24
        DivergenceView { id: view; objectName: "view"; x: 12; y: 12; width: 436 - 24; results: fixture.results }
    })");

// Only one answer is completed, since the failed one and the judge summary do not count. So the
// placeholder shows and the heat map stays hidden.
void ViewsTest::divergencePlaceholder() {
    m_results.setEntries(
        {completedAnswer("Only", answerText(0)), failedAnswer("Broken"), judgeSummary("sum")});
    auto shown = show(
        QStringLiteral(
            R"(DivergenceView { objectName: "view"; x: 12; y: 12; width: 412; results: fixture.results })"),
        withResults(&m_results), 436, 80);
    QVERIFY(shown.view);
    auto placeholder = shown.view->findChild<QQuickItem*>("placeholder");
    QVERIFY(placeholder && placeholder->isVisible());
    QCOMPARE(placeholder->property("text").toString(),
             QString("Need 2+ completed responses for divergence analysis"));
    QVERIFY(!shown.view->findChild<QQuickItem*>("heatMap")->isVisible());
    save(shown.window.get(), "divergence-placeholder");
}

// Every square in `area` (in the window, all of it by default) shows its cell's tint over the background,
// which shows through the gap beside it; the squares off the diagonal carry their percentage and the
// diagonal ones nothing.
static void checkHeatMapPixels(QQuickWindow* window, QQuickItem* view, QRectF area = {}) {
    // Both objects are looked up by objectName inside the view. The cells come from the model and
    // their squares from the painted HeatMap item.
    auto* heatMap = view->findChild<HeatMap*>("heatMapCells");
    auto* divergence = view->findChild<DivergenceModel*>("divergenceModel");
    QVERIFY(heatMap && divergence);
    const QImage image = window->grabWindow();
    // Scene coordinates are multiplied by the frame's device pixel ratio to address pixels of the
    // grabbed image.
    const double dpr = image.devicePixelRatio();
    const auto pixel = [&](QPointF at) { return image.pixelColor(int(at.x() * dpr), int(at.y() * dpr)); };
    const int count = divergence->count();
    // One cell for every ordered pair of answers, the diagonal included: four answers give 16
    // cells.
    QCOMPARE(divergence->cells()->rows().size(), qsizetype(count * count));
    if (area.isEmpty())
        area = QRectF(QPointF(0, 0), QSizeF(window->size()));
    int checked = 0;
    for (const HeatMapCell& cell : divergence->cells()->rows()) {
        const QRectF square = heatMap->mapRectToScene(heatMap->cellRect(cell.row, cell.column));
        // Only squares wholly inside the area are checked, so squares scrolled partly out of view
        // are skipped.
        if (!area.contains(square))
            continue;
        ++checked;
        // Sampled at the bottom right: the slanted column labels reach into the top left of the first row.
        const QColor behind = pixel({square.right() + 0.5, square.bottom() - 2});
        // The expected colour is the cell's theme colour at its tint opacity laid over the gap
        // pixel, channel by channel. For example, opacity 0.4, tint red 200 and background red 50
        // give 0.4 × 200 + 0.6 × 50 = 110, within 3.
        QColor tint = Theme::color(cell.color);
        tint.setAlphaF(float(cell.tintOpacity));
        const QColor shown = pixel(square.bottomRight() - QPointF(2, 2));
        const auto expected = [&](int over, int under) {
            return tint.alphaF() * over + (1 - tint.alphaF()) * under;
        };
        QVERIFY2(std::abs(shown.red() - expected(tint.red(), behind.red())) <= 3 &&
                     std::abs(shown.green() - expected(tint.green(), behind.green())) <= 3 &&
                     std::abs(shown.blue() - expected(tint.blue(), behind.blue())) <= 3,
                 qPrintable(
                     QStringLiteral("square %1,%2 is %3").arg(cell.row).arg(cell.column).arg(shown.name())));
        int marked = 0;
        // Scans the square's middle row, 4 px in from each side, one device pixel at a time. Any
        // pixel unlike the plain corner colour counts as part of the percentage text.
        for (double x = square.left() + 4; x < square.right() - 4; x += 1.0 / dpr) {
            if (pixel({x, square.center().y()}) != shown)
                ++marked;
        }
        QVERIFY2(
            (marked > 0) == !cell.isDiagonal,
            qPrintable(
                QStringLiteral("square %1,%2: %3 marked pixels").arg(cell.row).arg(cell.column).arg(marked)));
    }
    // Keeps an area that contains no whole square from passing with nothing checked.
    QVERIFY(checked > 0);
}

static void waitForFrame(QQuickWindow* window) {
    // The spy connects before the update request, so the swap of the next frame cannot be missed.
    // wait() gives up after its default five seconds.
    QSignalSpy frames(window, &QQuickWindow::frameSwapped);
    window->update();
    QVERIFY(frames.wait());
}

void ViewsTest::divergenceHeatMapAndRanking() {
    // Four completed answers reach the map. The failed one and the judge summary do not, which the
    // model count of 4 confirms.
    m_results.setEntries({completedAnswer("Claude Sonnet 4.5", answerText(0)),
                          completedAnswer("GPT-4o", answerText(1)),
                          completedAnswer("Gemini 2.5 Pro", answerText(2)),
                          completedAnswer("Llama 3.3 70B Versatile", answerText(3)),
                          failedAnswer("Mistral Large"), judgeSummary("summary")});
    auto shown = show(divergenceQml, withResults(&m_results), 436, 560);
    QVERIFY(shown.view);
    QVERIFY(!shown.view->findChild<QQuickItem*>("placeholder")->isVisible());
    QQuickItem* heatMap = shown.view->findChild<QQuickItem*>("heatMap");
    QVERIFY(heatMap && heatMap->isVisible());
    // The map's width grows in one fixed step per answer.
    QCOMPARE(heatMap->width(), 80.0 + 4 * (60.0 + 1.0));
    checkHeatMapPixels(shown.window.get(), shown.view);
    QCOMPARE(named(shown.view, "rankingRow_3").size(), 1);
    // Only the first ranking row carries the badge, and it is the fruit answer, least like the rest.
    QList<QQuickItem*> badges;
    // A badge is a child of a row's child whose text reads "outlier" and whose parent is visible.
    // A hidden badge in another row does not count.
    for (QQuickItem* row : named(shown.view, "rankingRow_0") + named(shown.view, "rankingRow_1") +
                               named(shown.view, "rankingRow_2") + named(shown.view, "rankingRow_3")) {
        for (QQuickItem* part : row->childItems()) {
            for (QQuickItem* t : part->childItems()) {
                if (t->property("text").toString() == "outlier" && part->isVisible())
                    badges.append(t);
            }
        }
    }
    QCOMPARE(badges.size(), 1);
    // Row 0 goes to the Llama answer built from variant 3, the only one sharing no sentence with
    // the rest.
    QVERIFY(badges[0]->parentItem()->parentItem()->objectName() == "rankingRow_0");
    auto* model = shown.view->findChild<QObject*>("divergenceModel");
    QCOMPARE(model->property("count").toInt(), 4);
    save(shown.window.get(), "divergence");
}

void ViewsTest::divergenceScrollsFromTenModels() {
    QList<LiveResult> many;
    // Ten answers reuse the four text variants in turn.
    for (int k = 0; k < 10; ++k)
        many.append(completedAnswer(QStringLiteral("Model number %1 long name").arg(k), answerText(k % 4)));
    m_results.setEntries(many);
    auto shown = show(divergenceQml, withResults(&m_results), 436, 900);
    QVERIFY(shown.view);
    QQuickItem* scroller = shown.view->findChild<QQuickItem*>("heatMapScroller");
    // With ten answers each step is 37, against 61 with four. Even so the map is wider than its
    // scroller, which then accepts drags.
    QCOMPARE(scroller->property("contentWidth").toReal(), 80.0 + 10 * 37.0);
    QVERIFY(scroller->property("contentWidth").toReal() > scroller->width());
    QVERIFY(scroller->property("interactive").toBool());
    // The scroller's visible rectangle in the scene, clipped to the window, so that only squares
    // on screen are checked.
    const auto shownPart = [&] {
        return scroller->mapRectToScene(scroller->boundingRect()) &
               QRectF(QPointF(0, 0), QSizeF(shown.window->size()));
    };
    checkHeatMapPixels(shown.window.get(), shown.view, shownPart());
    save(shown.window.get(), "divergence-ten");

    // Scrolled to its end, the map shows the squares that were out of view, each in its place.
    scroller->setProperty("contentX", scroller->property("contentWidth").toReal() - scroller->width());
    waitForFrame(shown.window.get());
    save(shown.window.get(), "divergence-ten-scrolled");
    checkHeatMapPixels(shown.window.get(), shown.view, shownPart());
    // An answer more redraws the map where it stands.
    many.append(completedAnswer(QStringLiteral("Model number 10 long name"), answerText(1)));
    m_results.setEntries(many);
    auto* divergence = shown.view->findChild<DivergenceModel*>("divergenceModel");
    // Polls until the divergence model has taken up the new answer before a frame is awaited.
    QTRY_COMPARE(divergence->count(), 11);
    waitForFrame(shown.window.get());
    checkHeatMapPixels(shown.window.get(), shown.view, shownPart());
}

static const QString metricsQml = QStringLiteral(R"(
    MetricsChartView { objectName: "view"; x: 12; y: 12; width: 420 - 24; results: fixture.results })");

// One completed answer is too few for metrics, so the placeholder shows and no chart item is made.
void ViewsTest::metricsPlaceholder() {
    m_results.setEntries(
        {completedAnswer("Only", "x", 1000, 10), failedAnswer("Broken"), judgeSummary("sum")});
    auto shown = show(metricsQml, withResults(&m_results), 420, 80);
    QVERIFY(shown.view);
    auto placeholder = shown.view->findChild<QQuickItem*>("placeholder");
    QVERIFY(placeholder->isVisible());
    QCOMPARE(placeholder->property("text").toString(), QString("Need 2+ completed responses for metrics"));
    QVERIFY(named(shown.view, "chart_0").isEmpty());
}

// Whether every warning sign of a chart sits on top of its bar: centred over the bar's category and with
// its foot at the bar's value on the axis, as the chart's plot area and axis top place it now.
static bool marksSitOnTheirBars(QQuickItem* chart) {
    // Reads the chart's plot rectangle and its BarChartData, then compares each mark's bottom
    // centre with where its bar ends. With 5 bars, bar 4's centre is at left + 4.5 / 5 × width. A
    // value of 9 under an axis top of 10 ends at bottom − 0.9 × height. The tolerance is 1.5 px.
    const QRectF plot = chart->property("plotArea").toRectF();
    auto* data = chart->property("chartData").value<BarChartData*>();
    const QList<QQuickItem*> marks = named(chart, "outlierMark");
    // With no marks or no data the answer is false, so a QTRY_VERIFY keeps polling until the chart
    // has laid them out.
    if (marks.isEmpty() || !data)
        return false;
    for (QQuickItem* mark : marks) {
        const double position = mark->property("position").toDouble();
        const double value = mark->property("value").toDouble();
        const double x = plot.left() + (position + 0.5) / data->count() * plot.width();
        const double y = plot.bottom() - value / data->axisMaximum() * plot.height();
        if (std::abs(mark->x() + mark->width() / 2 - x) > 1.5 ||
            std::abs(mark->y() + mark->height() - y) > 1.5) {
            return false;
        }
    }
    return true;
}

// The axis under the bars that carries their names.
static QAbstractAxis* namesAxis(QQuickItem* chart) {
    QAbstractSeries* bars = nullptr;
    // Calls the chart's QML method series(0) and looks among the axes attached to that series for
    // the bar-category axis.
    QMetaObject::invokeMethod(chart, "series", Q_RETURN_ARG(QAbstractSeries*, bars), Q_ARG(int, 0));
    const QList<QAbstractAxis*> axes = bars ? bars->attachedAxes() : QList<QAbstractAxis*>();
    for (QAbstractAxis* axis : axes) {
        if (axis->type() == QAbstractAxis::AxisTypeBarCategory)
            return axis;
    }
    return nullptr;
}

void ViewsTest::metricsChartsWithOutlier() {
    // Five completed answers. Gemini has no token count, so the tokens chart has four bars. At 9 s
    // the slow local model is the latency outlier.
    m_results.setEntries({completedAnswer("Claude Sonnet 4.5", answerText(0), 1000, 420),
                          completedAnswer("GPT-4o", answerText(1), 1100, 380),
                          completedAnswer("Gemini 2.5 Pro", answerText(2), 1200),
                          completedAnswer("A very long configuration name", answerText(3), 1300, 400),
                          completedAnswer("Slow local model", answerText(0) + answerText(1), 9000, 900),
                          failedAnswer("Broken"), judgeSummary("summary")});
    auto shown = show(metricsQml, withResults(&m_results), 420, 620);
    QVERIFY(shown.view);
    QVERIFY(!shown.view->findChild<QQuickItem*>("placeholder")->isVisible());
    // Polls until the charts exist, then checks that the first one's axis is titled in seconds and
    // that exactly one mark is visible.
    QTRY_COMPARE(named(shown.view, "chart_0").size(), 1);
    QCOMPARE(named(shown.view, "chart_1").size(), 1);
    QCOMPARE(named(shown.view, "chart_2").size(), 1);
    QCOMPARE(named(shown.view, "chart_0")[0]->property("axisTitle").toString(), QString("seconds"));
    int visibleMarks = 0;
    for (QQuickItem* mark : named(named(shown.view, "chart_0")[0], "outlierMark"))
        visibleMarks += mark->isVisible() ? 1 : 0;
    QCOMPARE(visibleMarks, 1);
    QTRY_VERIFY(marksSitOnTheirBars(named(shown.view, "chart_0")[0]));
    QVERIFY(namesAxis(named(shown.view, "chart_0")[0]));
    QVERIFY(namesAxis(named(shown.view, "chart_0")[0])->isVisible());
    // Gives pending repaints a moment before the screenshot is taken.
    QTest::qWait(50);
    save(shown.window.get(), "metrics");

    // More bars and a higher axis top move every bar; the signs follow their bars.
    QList<LiveResult> more = m_results.entries();
    for (int k = 0; k < 6; ++k)
        more.insert(
            0, completedAnswer(QStringLiteral("Quick %1").arg(k), answerText(k % 4), 1000 + 10 * k, 400));
    more.append(completedAnswer("Slowest", answerText(2), 42000, 400));
    m_results.setEntries(more);
    // Now both the 9 s and the 42 s answers carry a mark.
    QTRY_COMPARE(named(named(shown.view, "chart_0")[0], "outlierMark").size(), 2);
    QTRY_VERIFY(marksSitOnTheirBars(named(shown.view, "chart_0")[0]));
    // Twelve names would keep a letter each across: they are turned upright, and the signs still sit on
    // their bars. Every bar keeps its own name.
    QVERIFY(namesAxis(named(shown.view, "chart_0")[0])->isVisible());
    QCOMPARE(namesAxis(named(shown.view, "chart_0")[0])->property("labelsAngle").toInt(), -90);
    const QStringList names =
        named(shown.view, "chart_0")[0]->property("chartData").value<BarChartData*>()->names();
    // All twelve labels are distinct.
    QCOMPARE(QSet<QString>(names.cbegin(), names.cend()).size(), 12);
    QTest::qWait(50);
    save(shown.window.get(), "metrics-twelve");

    // One answer with token counts only: the tokens block keeps its title and draws no chart.
    m_results.setEntries({completedAnswer("A", "x", 1000, 10), completedAnswer("B", "yy", 1200)});
    // Only A has a token count. The tokens chart item goes away while the latency chart stays.
    QTRY_COMPARE(named(shown.view, "chart_1").size(), 0);
    QCOMPARE(named(shown.view, "chart_0").size(), 1);
}

void ViewsTest::radarChart() {
    QualityScores scores = fixtureScores();
    // A third model whose 12 stays unclamped in the mean: (12 + 7 + 7.5) / 3 = 8.83, shown as
    // "8.8".
    scores.models.append({"Gemini 2.5 Pro", {12, 7, 7.5}});
    const QVariantMap properties{{"scores", LiveResultModel::qualityScoresVariant(scores)}};
    auto shown = show(
        QStringLiteral(
            R"(RadarChartView { objectName: "view"; x: 12; y: 12; width: 480 - 24; scores: fixture.scores })"),
        properties, 480, 400);
    QVERIFY(shown.view);
    QCOMPARE(named(shown.view, "axisLabel").size(), 3);
    const QList<QQuickItem*> ringLabels = named(shown.view, "ringLabel");
    QCOMPARE(ringLabels.size(), 5);
    for (QQuickItem* label : ringLabels)
        QCOMPARE(label->property("font").value<QFont>().pixelSize(), 8);
    QStringList means;
    for (int k = 0; k < 3; ++k) {
        const auto items = named(shown.view, QStringLiteral("legendItem_%1").arg(k));
        QCOMPARE(items.size(), 1);
        for (QQuickItem* child : items[0]->childItems()) {
            // The mean is the only legend child in the monospaced family, which is how it is told
            // from the model's name.
            if (child->property("font").value<QFont>().family() == "DejaVu Sans Mono")
                means.append(child->property("text").toString());
        }
    }
    QCOMPARE(means, (QStringList{"7.7", "5.0", "8.8"}));

    // The first model's top vertex (score 8 of 10 on the upward axis) is a dot in its colour.
    auto* chart = shown.view->findChild<RadarChart*>("radarChart");
    // Score 8 on the upward axis, mapped from chart to scene coordinates. The first palette colour
    // is blue, so the pixel there must be strongly blue and hardly red.
    const QPointF vertex = chart->mapToScene(chart->geometry().point(8, 0));
    const QImage image = shown.window->grabWindow();
    const QColor pixel = image.pixelColor(vertex.toPoint());
    QVERIFY2(pixel.blue() > 200 && pixel.red() < 60, qPrintable(pixel.name()));
    save(shown.window.get(), "radar");
}

void ViewsTest::radarWithAbsurdScoresStaysReadable() {
    // A judge may write any number. The first model's vertex would sit at infinity; the painter must not
    // be asked to draw there (init() fails on its warning), and the other model and the legend still show.
    QualityScores scores = fixtureScores();
    // Only the first score is absurd. The other two stay ordinary, so the rest of that model's
    // polygon is still drawn.
    scores.models[0].scores = {-1.7e308, 7, 8};
    const QVariantMap properties{{"scores", LiveResultModel::qualityScoresVariant(scores)}};
    auto shown = show(
        QStringLiteral(
            R"(RadarChartView { objectName: "view"; x: 12; y: 12; width: 480 - 24; scores: fixture.scores })"),
        properties, 480, 400);
    QVERIFY(shown.view);
    auto* chart = shown.view->findChild<RadarChart*>("radarChart");
    const QImage image = shown.window->grabWindow();
    const RadarGeometry g = chart->geometry();
    // The second model's top vertex, in the second palette colour, must still show red.
    const QColor second =
        image.pixelColor(chart->mapToScene(g.point(scores.models[1].scores[0], 0)).toPoint());
    QVERIFY2(second.red() > 200 && second.blue() < 80, qPrintable(second.name()));
    // The vertex lies far down the upward axis's opposite ray, so nothing is drawn above the chart's
    // top corners (an edge to a point at infinity used to cut across the whole chart).
    const QPointF top = chart->mapToScene(QPointF(4, 4));
    // A pixel just inside the chart's top left corner must match the window background at (2, 2).
    QCOMPARE(image.pixelColor(top.toPoint()), image.pixelColor(QPoint(2, 2)));
    const QList<QQuickItem*> legendItems = named(shown.view, QStringLiteral("legendItem_0"));
    QCOMPARE(legendItems.size(), 1);
    // Every part of the first legend entry, including its mean "-5.67e+307", stays within the
    // entry's width.
    for (QQuickItem* child : legendItems[0]->childItems()) {
        QVERIFY(child->x() >= 0);
        QVERIFY(child->x() + child->width() <= legendItems[0]->width() + 0.5);
    }
    save(shown.window.get(), "radar-absurd-scores");
}

// Two dimensions are too few for shapes, but both axis labels, all five ring labels and both
// legend entries are still made.
void ViewsTest::radarWithTwoDimensionsDrawsNoShapes() {
    QualityScores scores;
    scores.dimensions = {"Accuracy", "Clarity"};
    scores.models = {{"One", {8, 6}}, {"Two", {5, 5}}};
    const QVariantMap properties{{"scores", LiveResultModel::qualityScoresVariant(scores)}};
    auto shown = show(
        QStringLiteral(
            R"(RadarChartView { objectName: "view"; x: 12; y: 12; width: 456; scores: fixture.scores })"),
        properties, 480, 400);
    QVERIFY(shown.view);
    QCOMPARE(named(shown.view, "axisLabel").size(), 2);
    QCOMPARE(named(shown.view, "ringLabel").size(), 5);
    QCOMPARE(named(shown.view, "legendItem_1").size(), 1);
    auto* chart = shown.view->findChild<RadarChart*>("radarChart");
    const QImage image = shown.window->grabWindow();
    const QColor background = image.pixelColor(chart->mapToScene(QPointF(2, 2)).toPoint());
    // Along the upward axis, where a spoke and a polygon would be, nothing but background.
    const RadarGeometry g = chart->geometry();
    // Samples the upward axis from score 1 to 9 in halves. Points within 8 px of the height of the
    // ring label for the truncated score, such as ring 2 for 2.5, are skipped.
    for (double v = 1; v <= 9; v += 0.5) {
        const QPoint at = chart->mapToScene(g.point(v, 0) + QPointF(0, 0)).toPoint();
        if (std::abs(at.y() - chart->mapToScene(g.ringLabelCenter(int(v))).y()) < 8)
            continue; // ring labels sit beside the axis
        QCOMPARE(image.pixelColor(at), background);
    }
    save(shown.window.get(), "radar-two-dimensions");
}

void ViewsTest::namesAreShownAsWritten() {
    // Dimension and model names come from the judge's reply, configuration names from the user: markup in
    // them is shown as written and never interpreted, so an image tag cannot reach out to the network.
    QTcpServer server;
    // A local server listens on a free port, and every connection made to it is counted as a
    // request.
    QVERIFY(server.listen(QHostAddress::LocalHost));
    int requests = 0;
    connect(&server, &QTcpServer::newConnection, this, [&] {
        while (QTcpSocket* socket = server.nextPendingConnection()) {
            ++requests;
            socket->deleteLater();
        }
    });
    // The tag points at the local server, so an interpreted image would show up there as a
    // connection.
    const QString tag = QStringLiteral("<img src=\"http://127.0.0.1:%1/x.png\"><b>").arg(server.serverPort());

    QualityScores scores = fixtureScores();
    scores.dimensions[0] = tag + "Accuracy";
    scores.models[0].name = tag + "Sonnet";
    auto radar = show(
        QStringLiteral(
            R"(RadarChartView { objectName: "view"; x: 12; y: 12; width: 480 - 24; scores: fixture.scores })"),
        {{"scores", LiveResultModel::qualityScoresVariant(scores)}}, 480, 400);
    QVERIFY(radar.view);

    m_results.setEntries({completedAnswer(tag + "A", answerText(0)), completedAnswer("B", answerText(1))});
    auto divergence = show(divergenceQml, withResults(&m_results), 436, 560);
    QVERIFY(divergence.view);

    QList<QQuickItem*> items{radar.view, divergence.view};
    // Appending while indexing walks every descendant of both views, breadth first.
    for (qsizetype k = 0; k < items.size(); ++k)
        items += items[k]->childItems();
    QStringList tagged;
    for (QQuickItem* item : items) {
        const QString text = item->property("text").toString();
        // Only texts that still begin with the raw tag count, since interpreted markup would not
        // appear as written.
        if (!text.startsWith(QLatin1String("<img")))
            continue;
        tagged.append(text);
        // Laid out as plain text, the tag takes its full width; read as markup it would all but vanish.
        const QFontMetricsF metrics(item->property("font").value<QFont>());
        // An item showing the tag as text is at least as wide as the tag's plain-text advance,
        // with 1 px allowance.
        QVERIFY2(item->implicitWidth() >= metrics.horizontalAdvance(text) - 1, qPrintable(text));
    }
    // The axis label, the legend name, the ranking name and both heat-map labels.
    QCOMPARE(tagged.size(), 5);
    // Gives any image load time to reach the server before the count is checked.
    QTest::qWait(300);
    QCOMPARE(requests, 0);
}

static const QString markdownQml = QStringLiteral(R"(
    MarkdownText { objectName: "view"; x: 12; y: 12; width: 400 - 24; source: fixture.source })");

void ViewsTest::markdownRendersAndSelectsAcrossBlocks() {
    // The Markdown fixture parses into 16 blocks and lays out taller than 300.
    auto shown = show(markdownQml, {{"source", markdownFixture()}}, 400, 900);
    QVERIFY(shown.view);
    auto* renderer = shown.view->findChild<QObject*>("markdownRenderer");
    QCOMPARE(renderer->property("blockCount").toInt(), 16);
    QVERIFY(shown.view->height() > 300);

    // selectAll, copy and deselect are QML methods of the view, so they are called through the
    // meta-object system.
    QMetaObject::invokeMethod(shown.view, "selectAll");
    const QString selected = shown.view->property("selectedText").toString();
    QVERIFY(selected.contains("Memory safety in Rust"));
    QVERIFY(selected.contains("println!"));
    QVERIFY(selected.contains("convention"));
    QVERIFY(selected.contains("<img src=\"http://tracker.example/pixel.gif\"> stays text"));
    QVERIFY(selected.contains("Last line of the answer."));
    QMetaObject::invokeMethod(shown.view, "copy");
    // Polls because the clipboard can take a moment to report the copied text.
    QTRY_VERIFY(QGuiApplication::clipboard()->text().contains("Last line of the answer."));
    QMetaObject::invokeMethod(shown.view, "deselect");
    save(shown.window.get(), "markdown");
}

// setUrlHandler needs a receiver with a slot of that name. This one records each URL instead of
// opening it.
class LinkRecorder : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    void open(const QUrl& url) { opened.append(url); }
};

void ViewsTest::markdownLinksOpenOnlyAllowedSchemes() {
    auto shown = show(markdownQml, {{"source", markdownFixture()}}, 400, 900);
    QVERIFY(shown.view);
    LinkRecorder recorder;
    // All three schemes go to the recorder, so a javascript: link that got through would be
    // recorded too instead of going unseen.
    for (const char* scheme : {"http", "https", "javascript"})
        QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &recorder, "open");
    QTextDocument* doc = shown.view->property("textDocument").value<QQuickTextDocument*>()->textDocument();

    const auto clickOn = [&](const QString& text) {
        // Finds the link text in the rendered document and clicks the centre of the rectangle of
        // its second character, inside the link.
        const QTextCursor found = doc->find(text);
        QVERIFY(!found.isNull());
        QRectF rect;
        QMetaObject::invokeMethod(shown.view, "positionToRectangle", Q_RETURN_ARG(QRectF, rect),
                                  Q_ARG(int, found.selectionStart() + 1));
        const QPoint at = shown.view->mapToScene(rect.center()).toPoint();
        QTest::mouseClick(shown.window.get(), Qt::LeftButton, {}, at);
    };
    clickOn("the book");
    QTRY_COMPARE(recorder.opened, (QList<QUrl>{QUrl("https://doc.rust-lang.org/book/")}));
    clickOn("this");
    QTest::qWait(50);
    QCOMPARE(recorder.opened.size(), 1); // the javascript: link went nowhere
    // The handlers are process-wide, so they are removed for the tests that follow.
    for (const char* scheme : {"http", "https", "javascript"})
        QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
}

// A long answer shows its beginning at once and the rest a step per turn of the event loop; the finished
// document is the one a single build makes, and it counts as one build.
void ViewsTest::markdownLongAnswerIsBuiltInSteps() {
    // Starts empty so the long source below is the view's first real content.
    auto shown = show(markdownQml, {{"source", QString()}}, 400, 600);
    QVERIFY(shown.view);
    auto* renderer = qobject_cast<MarkdownRenderer*>(shown.view->findChild<QObject*>("markdownRenderer"));
    QVERIFY(renderer);
    QStringList parts;
    // Forty copies of the fixture, each followed by a numbered marker, so the text shows how far
    // the build has got.
    for (int i = 0; i < 40; ++i)
        parts << markdownFixture() << QStringLiteral("Part %1 ends here.").arg(i);
    const QString source = parts.join(QStringLiteral("\n\n"));
    QTextDocument whole;
    // A single build into a separate document, to compare against. It must have more blocks than
    // the renderer's first step adds.
    MarkdownDocument::build(&whole, Markdown::parseBlocks(source),
                            MarkdownStyle::fromTheme(*Theme::instance()));
    QVERIFY(whole.blockCount() > MarkdownRenderer::firstStepBlocks);

    QTextDocument* built = shown.view->property("textDocument").value<QQuickTextDocument*>()->textDocument();
    // buildCount is read before the change, so the step-by-step build must add exactly one to it.
    const int builds = MarkdownRenderer::buildCount();
    QSignalSpy rendered(renderer, &MarkdownRenderer::rendered);
    shown.view->setProperty("source", source);
    // Read straight after setting the source: the first step has already run, but the end of the
    // source is not there yet.
    const QString first = built->toPlainText();
    QVERIFY(!renderer->isComplete());
    QVERIFY(first.contains(QStringLiteral("Part 0 ends here.")));
    QVERIFY(!first.contains(QStringLiteral("Part 39 ends here.")));
    QVERIFY(rendered.wait(60000)); // the steps take far longer under the sanitizers
    QVERIFY(renderer->isComplete());
    QCOMPARE(rendered.size(), 1);
    QCOMPARE(MarkdownRenderer::buildCount(), builds + 1);
    QCOMPARE(built->toPlainText(), whole.toPlainText());
    QCOMPARE(built->blockCount(), whole.blockCount());

    // A new answer while the steps go on replaces it; nothing of the old one is added later.
    shown.view->setProperty("source", source);
    shown.view->setProperty("source", QStringLiteral("short"));
    QVERIFY(renderer->isComplete());
    QTest::qWait(50);
    QCOMPARE(built->toPlainText(), QStringLiteral("short"));
}

QTEST_MAIN(ViewsTest)

#include "ViewsTest.moc"
