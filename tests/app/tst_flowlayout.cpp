#include "FlowLayout.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QtQml/qqmlextensionplugin.h>
#include <QtTest>
#include <limits>

Q_IMPORT_QML_PLUGIN(Vorel_UIPlugin)

using Sizes = QList<QSizeF>;
using Points = QList<QPointF>;

namespace {

constexpr qreal unbounded = std::numeric_limits<qreal>::infinity();

// Loads a FlowLayout holding one Rectangle per size, laid out and ready to read.
std::unique_ptr<QQuickItem> makeFlow(QQmlEngine& engine, const QString& body) {
    QQmlComponent component(&engine);
    component.setData(("import QtQuick\nimport Vorel.UI\n" + body).toUtf8(), QUrl());
    std::unique_ptr<QQuickItem> flow(qobject_cast<QQuickItem*>(component.create()));
    if (!flow)
        qWarning("%s", qPrintable(component.errorString()));
    else
        flow->ensurePolished();
    return flow;
}

Points positionsOf(const QQuickItem& flow) {
    Points points;
    for (const QQuickItem* child : flow.childItems()) {
        if (!child->inherits("QQuickRepeater") && child->isVisible())
            points.append(child->position());
    }
    return points;
}

} // namespace

class TestFlowLayout : public QObject {
    Q_OBJECT

private slots:
    void init() { QTest::failOnWarning(QRegularExpression(QStringLiteral(".*"))); }

    void arrange_data() {
        QTest::addColumn<Sizes>("sizes");
        QTest::addColumn<qreal>("maxWidth");
        QTest::addColumn<Points>("positions");
        QTest::addColumn<QSizeF>("size");

        QTest::newRow("third of three wraps") << Sizes{{40, 20}, {40, 30}, {40, 10}} << 100.0
                                              << Points{{0, 0}, {46, 0}, {0, 36}} << QSizeF(100, 46);
        // 40 + 6 + 54 = 100: a child that ends exactly at the edge stays.
        QTest::newRow("exact fit stays")
            << Sizes{{40, 10}, {54, 10}} << 100.0 << Points{{0, 0}, {46, 0}} << QSizeF(100, 10);
        QTest::newRow("wider child alone, no empty row")
            << Sizes{{150, 10}, {30, 10}, {160, 12}} << 100.0 << Points{{0, 0}, {0, 16}, {0, 32}}
            << QSizeF(100, 44);
        QTest::newRow("trailing spacing not counted")
            << Sizes{{47, 10}, {47, 10}} << 100.0 << Points{{0, 0}, {53, 0}} << QSizeF(100, 10);
        QTest::newRow("no width: one row, tallest child")
            << Sizes{{40, 20}, {500, 35}, {40, 10}} << unbounded << Points{{0, 0}, {46, 0}, {552, 0}}
            << QSizeF(unbounded, 35);
        QTest::newRow("no children") << Sizes{} << 100.0 << Points{} << QSizeF(100, 0);
        QTest::newRow("zero width: each child on a row of its own")
            << Sizes{{10, 5}, {10, 5}} << 0.0 << Points{{0, 0}, {0, 11}} << QSizeF(0, 16);
    }

    void arrange() {
        QFETCH(Sizes, sizes);
        QFETCH(qreal, maxWidth);
        QFETCH(Points, positions);
        QFETCH(QSizeF, size);
        const FlowLayout::Arrangement result = FlowLayout::arrange(sizes, maxWidth, 6);
        QCOMPARE(result.positions, positions);
        // Compared by side: QSizeF's fuzzy equality never holds for an infinite width.
        QCOMPARE(result.size.width(), size.width());
        QCOMPARE(result.size.height(), size.height());
    }

    void itemPlacesChildrenAtTheirImplicitSizes() {
        QQmlEngine engine;
        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        auto flow = makeFlow(engine, "FlowLayout { width: 100; spacing: 6\n"
                                     " Rectangle { implicitWidth: 40; implicitHeight: 20 }\n"
                                     " Rectangle { implicitWidth: 40; implicitHeight: 30 }\n"
                                     " Rectangle { implicitWidth: 40; implicitHeight: 10; width: 5 } }");
        QVERIFY(flow);
        QCOMPARE(positionsOf(*flow), (Points{{0, 0}, {46, 0}, {0, 36}}));
        // Each child gets its ideal size, whatever it was given before.
        QCOMPARE(flow->childItems().at(2)->size(), QSizeF(40, 10));
        QCOMPARE(flow->width(), 100.0);
        QCOMPARE(flow->height(), 46.0);
    }

    void itemFollowsChangesOfItsChildrenAndWidth() {
        QQmlEngine engine;
        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        auto flow = makeFlow(engine, "FlowLayout { width: 100; spacing: 6\n"
                                     " property int count: 2\n"
                                     " Repeater { model: parent.count\n"
                                     "  Rectangle { implicitWidth: 40; implicitHeight: 10 } } }");
        QVERIFY(flow);
        QCOMPARE(positionsOf(*flow), (Points{{0, 0}, {46, 0}}));

        flow->setProperty("count", 3);
        flow->ensurePolished();
        QCOMPARE(positionsOf(*flow), (Points{{0, 0}, {46, 0}, {0, 16}}));
        QCOMPARE(flow->height(), 26.0);

        QQuickItem* first = flow->childItems().first();
        first->setImplicitWidth(60);
        flow->ensurePolished();
        QCOMPARE(positionsOf(*flow), (Points{{0, 0}, {0, 16}, {46, 16}}));

        first->setVisible(false);
        flow->ensurePolished();
        QCOMPARE(positionsOf(*flow), (Points{{0, 0}, {46, 0}}));

        flow->setWidth(300);
        first->setVisible(true);
        flow->ensurePolished();
        QCOMPARE(positionsOf(*flow), (Points{{0, 0}, {66, 0}, {112, 0}}));
        QCOMPARE(flow->height(), 10.0);

        // Children made while the layout is hidden (a new count makes them all anew) are placed once it
        // is shown.
        flow->setVisible(false);
        flow->setWidth(100);
        flow->setProperty("count", 4);
        flow->ensurePolished();
        flow->setVisible(true);
        flow->ensurePolished();
        QCOMPARE(positionsOf(*flow), (Points{{0, 0}, {46, 0}, {0, 16}, {46, 16}}));

        flow->setProperty("count", 0);
        flow->ensurePolished();
        QCOMPARE(flow->height(), 0.0);
    }

    void itemWithoutWidthKeepsOneRow() {
        QQmlEngine engine;
        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        auto flow = makeFlow(engine, "FlowLayout { spacing: 6\n"
                                     " Rectangle { implicitWidth: 400; implicitHeight: 20 }\n"
                                     " Rectangle { implicitWidth: 400; implicitHeight: 30 } }");
        QVERIFY(flow);
        QCOMPARE(positionsOf(*flow), (Points{{0, 0}, {406, 0}}));
        // The row's extent without a trailing spacing, and the tallest child's height.
        QCOMPARE(flow->implicitWidth(), 806.0);
        QCOMPARE(flow->height(), 30.0);
    }
};

QTEST_MAIN(TestFlowLayout)
#include "tst_flowlayout.moc"
