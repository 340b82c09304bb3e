#include "ui/FlowLayout.h"
#include "ui/FlowView.h"

#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QStandardItemModel>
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

constexpr int SizeRole = Qt::UserRole + 1;
constexpr int LabelRole = Qt::UserRole + 2;

// One entry per size, labelled "e<row>".
std::unique_ptr<QStandardItemModel> entries(const Sizes& sizes) {
    auto model = std::make_unique<QStandardItemModel>();
    model->setItemRoleNames({{SizeRole, "size"}, {LabelRole, "label"}});
    for (const QSizeF& size : sizes) {
        auto* item = new QStandardItem;
        item->setData(size, SizeRole);
        item->setData(QStringLiteral("e%1").arg(model->rowCount()), LabelRole);
        model->appendRow(item);
    }
    return model;
}

// A FlowView of `width` (none when negative) in a Flickable of 200 by `sight`, showing `model`.
struct ViewScene {
    QQmlEngine engine;
    std::unique_ptr<QQuickItem> flickable;
    FlowView* view = nullptr;

    ViewScene(QAbstractItemModel* model, qreal width, qreal sight) {
        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        engine.rootContext()->setContextProperty(QStringLiteral("entries"), model);
        QQmlComponent component(&engine);
        component.setData(
            QStringLiteral("import QtQuick\nimport Vorel.UI\n"
                           "Flickable { width: 200; height: %1; contentHeight: view.height\n"
                           " FlowView { id: view; objectName: 'view'; spacing: 6; cacheBuffer: 0\n"
                           "  %2 model: entries; sizer: FlowSizer { sizeRole: 'size' }\n"
                           "  delegate: Rectangle { required property string label;"
                           " required property int index; objectName: label } } }")
                .arg(sight)
                .arg(width < 0 ? QString() : QStringLiteral("width: %1;").arg(width))
                .toUtf8(),
            QUrl());
        flickable.reset(qobject_cast<QQuickItem*>(component.create()));
        if (!flickable) {
            qWarning("%s", qPrintable(component.errorString()));
            return;
        }
        view = flickable->findChild<FlowView*>(QStringLiteral("view"));
        view->ensurePolished();
    }

    // Built entries by index, in the order they stand among the view's children.
    QList<int> built() const {
        QList<int> indices;
        for (const QQuickItem* child : view->childItems())
            indices.append(child->property("index").toInt());
        return indices;
    }
    Points positions() const {
        Points points;
        for (const QQuickItem* child : view->childItems())
            points.append(child->position());
        return points;
    }
    void scrollTo(qreal y) {
        flickable->setProperty("contentY", y);
        view->ensurePolished();
    }
};

QList<int> span(int from, int to) {
    QList<int> indices;
    for (int i = from; i <= to; ++i)
        indices.append(i);
    return indices;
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

    // The view places its entries by the sizes its sizer tells, as the layout places its children.
    void viewPlacesEntriesLikeTheLayout_data() {
        QTest::addColumn<Sizes>("sizes");
        QTest::addColumn<qreal>("width");
        QTest::addColumn<Points>("positions");
        QTest::addColumn<qreal>("height");
        QTest::newRow("third of three wraps")
            << Sizes{{40, 20}, {40, 30}, {40, 10}} << 100.0 << Points{{0, 0}, {46, 0}, {0, 36}} << 46.0;
        QTest::newRow("wider entry alone, no empty row")
            << Sizes{{150, 10}, {30, 10}, {160, 12}} << 100.0 << Points{{0, 0}, {0, 16}, {0, 32}} << 44.0;
        QTest::newRow("no width: one row")
            << Sizes{{40, 20}, {500, 35}} << -1.0 << Points{{0, 0}, {46, 0}} << 35.0;
        QTest::newRow("no entries") << Sizes{} << 100.0 << Points{} << 0.0;
    }

    void viewPlacesEntriesLikeTheLayout() {
        QFETCH(Sizes, sizes);
        QFETCH(qreal, width);
        QFETCH(Points, positions);
        QFETCH(qreal, height);
        auto model = entries(sizes);
        ViewScene scene(model.get(), width, 400);
        QVERIFY(scene.view);
        QCOMPARE(scene.positions(), positions);
        QCOMPARE(scene.view->height(), height);
        QCOMPARE(scene.view->count(), sizes.size());
        for (int i = 0; i < sizes.size(); ++i) {
            QCOMPARE(scene.view->itemAtIndex(i)->size(), sizes[i]);
            QCOMPARE(scene.view->itemAtIndex(i)->objectName(), QStringLiteral("e%1").arg(i));
        }
    }

    void viewBuildsOnlyTheEntriesInSight() {
        // Two 40 by 10 entries a row, a row every 16 points: 500 rows, 7,994 points.
        auto model = entries(Sizes(1000, QSizeF(40, 10)));
        ViewScene scene(model.get(), 100, 100);
        QVERIFY(scene.view);
        QCOMPARE(scene.view->height(), 7994.0);
        // Rows 0 to 6 reach into the first 100 points; the last entry is always there for Shift+Tab.
        QCOMPARE(scene.built(), span(0, 13) << 999);

        scene.scrollTo(4000);
        // Rows 250 (ending at 4010) to 256 (starting at 4096); the first entry stays for Tab.
        QCOMPARE(scene.built(), QList<int>{0} << span(500, 513) << 999);
        QCOMPARE(scene.view->itemAtIndex(500)->position(), QPointF(0, 4000));
        QCOMPARE(scene.view->itemAtIndex(513)->position(), QPointF(46, 4096));

        scene.view->setCacheBuffer(20);
        scene.view->ensurePolished();
        QCOMPARE(scene.built(), QList<int>{0} << span(498, 515) << 999);

        scene.scrollTo(0);
        scene.view->setCacheBuffer(0);
        scene.view->ensurePolished();
        QCOMPARE(scene.built(), span(0, 13) << 999);
    }

    void viewFollowsItsModel() {
        auto model = entries(Sizes(6, QSizeF(40, 10)));
        ViewScene scene(model.get(), 100, 400);
        QVERIFY(scene.view);
        QCOMPARE(scene.positions(), (Points{{0, 0}, {46, 0}, {0, 16}, {46, 16}, {0, 32}, {46, 32}}));

        // A wider first entry pushes the second onto the next row; the label follows too.
        model->item(0)->setData(QSizeF(60, 12), SizeRole);
        model->item(0)->setData(QStringLiteral("first"), LabelRole);
        scene.view->ensurePolished();
        QCOMPARE(scene.positions(), (Points{{0, 0}, {0, 18}, {46, 18}, {0, 34}, {46, 34}, {0, 50}}));
        QCOMPARE(scene.view->itemAtIndex(0)->objectName(), "first");
        QCOMPARE(scene.view->itemAtIndex(0)->size(), QSizeF(60, 12));

        model->removeRows(1, 4);
        scene.view->ensurePolished();
        QCOMPARE(scene.view->count(), 2);
        QCOMPARE(scene.built(), (QList<int>{0, 1}));
        QCOMPARE(scene.view->itemAtIndex(1)->objectName(), "e5");

        scene.view->setWidth(300);
        scene.view->ensurePolished();
        QCOMPARE(scene.positions(), (Points{{0, 0}, {66, 0}}));
        QCOMPARE(scene.view->height(), 12.0);

        model->clear();
        scene.view->ensurePolished();
        QCOMPARE(scene.view->count(), 0);
        QCOMPARE(scene.built(), QList<int>{});
        QCOMPARE(scene.view->height(), 0.0);

        // A model that goes away leaves an empty view behind.
        model->appendRow(new QStandardItem);
        scene.view->ensurePolished();
        QCOMPARE(scene.view->count(), 1);
        model.reset();
        scene.view->ensurePolished();
        QCOMPARE(scene.view->count(), 0);
        QCOMPARE(scene.built(), QList<int>{});
    }
};

QTEST_MAIN(TestFlowLayout)
#include "FlowLayoutTest.moc"
