/*
 * Checks the geometry and helpers behind the radar chart. RadarGeometry takes an area and an axis
 * count and gives the centre, radius, points for a score on an axis, rings, spokes, model polygons
 * and label centres. The Radar functions give the palette and mean text. Scores run to 10 at the
 * outer edge, and the expectations are worked by hand from that scale.
 */
#include "OffscreenMain.h"
#include "analysis/RadarGeometry.h"

#include <QtTest>

#include <cmath>
#include <limits>

class RadarTest : public QObject {
    Q_OBJECT

public:
    static void initMain() { prepareOffscreenApplication(); }

private slots:
    void centreAndRadius_data();
    void centreAndRadius();
    void axesRunClockwiseFromTheTop();
    void valuesClampAtTheMaximumOnly();
    void ringsSpokesAndPolygons();
    void labelPositions();
    void paletteAndMeans();
};

// Compares both coordinates to within 1e-9, since the points come from trigonometry and are never
// exact.
static bool near(QPointF a, QPointF b) {
    return std::abs(a.x() - b.x()) < 1e-9 && std::abs(a.y() - b.y()) < 1e-9;
}

// In each row the expected radius is 0.38 of the shorter side: 400 → 152, 300 → 114, 200 → 76. The
// centre is always the middle of the area.
void RadarTest::centreAndRadius_data() {
    QTest::addColumn<QSizeF>("area");
    QTest::addColumn<QPointF>("centre");
    QTest::addColumn<double>("radius");
    QTest::newRow("square") << QSizeF(400, 400) << QPointF(200, 200) << 152.0;
    QTest::newRow("wide and low follows the height") << QSizeF(800, 300) << QPointF(400, 150) << 114.0;
    QTest::newRow("tall follows the width") << QSizeF(200, 500) << QPointF(100, 250) << 76.0;
}

void RadarTest::centreAndRadius() {
    QFETCH(QSizeF, area);
    QFETCH(QPointF, centre);
    QFETCH(double, radius);
    const RadarGeometry g(area, 5);
    QCOMPARE(g.center(), centre);
    QCOMPARE(g.radius(), radius);
}

// Axis 0 points up and later axes follow clockwise. A score of 10 reaches the full radius, so with
// centre (100, 100) and radius 76 the top point is (100, 24). A score of 5 on axis 1 is half of 76
// to the right, giving x = 138.
void RadarTest::axesRunClockwiseFromTheTop() {
    const RadarGeometry g(QSizeF(200, 200), 4);       // radius 76
    QVERIFY(near(g.point(10, 0), QPointF(100, 24)));  // up
    QVERIFY(near(g.point(10, 1), QPointF(176, 100))); // right: clockwise on screen
    QVERIFY(near(g.point(10, 2), QPointF(100, 176)));
    QVERIFY(near(g.point(10, 3), QPointF(24, 100)));
    QVERIFY(near(g.point(5, 1), QPointF(138, 100)));
}

// Scores above 10 are clamped to 10, but negatives are not clamped at zero. −5 lands half a radius
// past the centre on the opposite side: y = 100 + 38 = 138.
void RadarTest::valuesClampAtTheMaximumOnly() {
    const RadarGeometry g(QSizeF(200, 200), 4);
    QVERIFY(near(g.point(12, 0), g.point(10, 0)));
    QVERIFY(near(g.point(-5, 0), QPointF(100, 138))); // below the centre, opposite side
    QVERIFY(near(g.point(0, 2), g.center()));

    // Scores near the limit of a double keep a finite vertex straight down the opposite ray.
    for (double huge :
         {-1.7e308, -std::numeric_limits<double>::max(), -std::numeric_limits<double>::infinity()}) {
        // Even −1.7e308 and −∞ must give finite coordinates, still on the vertical line x = 100
        // and far below the area.
        const QPointF p = g.point(huge, 0);
        QVERIFY2(std::isfinite(p.x()) && std::isfinite(p.y()), qPrintable(QString::number(huge)));
        QVERIFY(std::abs(p.x() - 100) < 1e-6);
        QVERIFY(p.y() > 1e5);
    }
    // Far but ordinary negative values are not moved.
    QVERIFY(near(g.point(-500, 0), QPointF(100, 100 + 50 * 76)));
}

// Three axes are the fewest for which drawsShapes holds. Rings sit at levels 2, 4, 6, 8 and 10,
// each ring has one point per axis, and each spoke runs from the centre to the score-10 point.
void RadarTest::ringsSpokesAndPolygons() {
    const RadarGeometry three(QSizeF(300, 300), 3);
    QVERIFY(three.drawsShapes());
    QCOMPARE(RadarGeometry::ringLevels(), (QList<int>{2, 4, 6, 8, 10}));
    QCOMPARE(three.ring(10).size(), 3);
    QVERIFY(near(three.ring(10)[0], three.point(10, 0)));
    QVERIFY(near(three.ring(4)[2], three.point(4, 2)));
    QVERIFY(near(three.spoke(1).p2(), three.point(10, 1)));
    QCOMPARE(three.spoke(1).p1(), three.center());

    const QPolygonF model = three.modelPolygon({8, 6, 9});
    QCOMPARE(model.size(), 3);
    QVERIFY(near(model[1], three.point(6, 1)));
    // A short score list gives a short polygon; an empty one none at all.
    QCOMPARE(three.modelPolygon({8, 6}).size(), 2);
    QVERIFY(three.modelPolygon({}).isEmpty());
    // Extra scores keep going round the circle past the last axis.
    QVERIFY(near(three.modelPolygon({1, 2, 3, 10})[3], three.point(10, 0)));

    QVERIFY(!RadarGeometry(QSizeF(300, 300), 2).drawsShapes());
    QVERIFY(!RadarGeometry(QSizeF(300, 300), 0).drawsShapes());
}

// Axis labels sit 24 beyond the edge: 76 + 24 = 100 from the centre, so at y = 0 above. Ring
// labels sit 10 right of the upward axis at their level's height, so level 2 is 0.2 × 76 above the
// centre.
void RadarTest::labelPositions() {
    const RadarGeometry g(QSizeF(200, 200), 4);           // radius 76
    QVERIFY(near(g.axisLabelCenter(0), QPointF(100, 0))); // 24 beyond the edge
    QVERIFY(near(g.axisLabelCenter(1), QPointF(200, 100)));
    QVERIFY(near(g.ringLabelCenter(10), QPointF(110, 24))); // 10 right of the top axis
    QVERIFY(near(g.ringLabelCenter(2), QPointF(110, 100 - 0.2 * 76)));
    // Two dimensions: labels are still placed though nothing is drawn.
    const RadarGeometry two(QSizeF(200, 200), 2);
    QVERIFY(near(two.axisLabelCenter(1), QPointF(100, 200)));
}

// The palette has twelve colours, and index 12 wraps back to the first.
void RadarTest::paletteAndMeans() {
    QCOMPARE(Radar::palette().size(), 12);
    QCOMPARE(colorName(Radar::modelColor(0)), QString("blue"));
    QCOMPARE(colorName(Radar::modelColor(1)), QString("red"));
    QCOMPARE(colorName(Radar::modelColor(11)), QString("brown"));
    QCOMPARE(colorName(Radar::modelColor(12)), QString("blue"));
    // meanText shows one decimal without clamping: (8 + 6 + 9) / 3 = 7.67 → "7.7" and (12 + 10 +
    // 10) / 3 = 10.67 → "10.7". A huge mean switches to exponent form while 61728395.0 does not.
    // An empty list gives NaN, compared case-insensitively.
    QCOMPARE(Radar::meanText({8, 6, 9}), QString("7.7"));
    QCOMPARE(Radar::meanText({5, 5, 5}), QString("5.0"));
    QCOMPARE(Radar::meanText({12, 10, 10}), QString("10.7")); // unclamped
    QCOMPARE(Radar::meanText({-1.7e308, 8, 9}), QString("-5.67e+307"));
    QCOMPARE(Radar::meanText({123456789, 1}), QString("61728395.0"));
    QCOMPARE(Radar::meanText({}).toLower(), QString("nan"));
}

// Expands to a main function that calls initMain and then runs every private slot.
QTEST_MAIN(RadarTest)

#include "RadarTest.moc"
