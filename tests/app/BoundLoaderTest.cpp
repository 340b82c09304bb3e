#include "ui/BoundLoader.h"

#include <QPointer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtQml/qqmlextensionplugin.h>
#include <QtTest>

#include <memory>

Q_IMPORT_QML_PLUGIN(Vorel_UIPlugin)

namespace {

// `body` as the root of a file with bound components, holding the loader named "loader".
// A window drives the incubation of asynchronous items.
struct Scene {
    QQmlEngine engine;
    QQuickWindow window;
    std::unique_ptr<QQuickItem> root;
    BoundLoader* loader = nullptr;

    explicit Scene(const QString& body) {
        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        engine.setIncubationController(window.incubationController());
        QQmlComponent component(&engine);
        component.setData(
            ("pragma ComponentBehavior: Bound\nimport QtQuick\nimport Vorel.UI\n" + body).toUtf8(),
            QUrl(QStringLiteral("file:///scene.qml")));
        root.reset(qobject_cast<QQuickItem*>(component.create()));
        if (!root) {
            qWarning("%s", qPrintable(component.errorString()));
            return;
        }
        root->setParentItem(window.contentItem());
        loader = root->findChild<BoundLoader*>(QStringLiteral("loader"));
    }
};

} // namespace

// The loader of bound components: its item sees the ids of the file that declares the component, comes
// and goes with `active` and the component, and is sized as a Loader sizes its item.
class TestBoundLoader : public QObject {
    Q_OBJECT

private slots:
    void init() { QTest::failOnWarning(QRegularExpression(QStringLiteral(".*"))); }

    void itemKeepsLiveBindingsToItsDeclaringFile() {
        Scene scene("Item { id: root; property string label: 'first'\n"
                    " BoundLoader { objectName: 'loader'; sourceComponent: shown }\n"
                    " Component { id: shown; Text { text: root.label } } }");
        QVERIFY(scene.loader);
        QCOMPARE(scene.loader->status(), BoundLoader::Ready);
        QQuickItem* item = scene.loader->item();
        QVERIFY(item);
        QCOMPARE(item->parentItem(), scene.loader);
        QCOMPARE(item->property("text").toString(), QStringLiteral("first"));
        scene.root->setProperty("label", QStringLiteral("second"));
        QCOMPARE(item->property("text").toString(), QStringLiteral("second"));
    }

    void activeAndComponentDecideTheItem() {
        Scene scene("Item { id: root; property bool on: false; property bool second: false\n"
                    " BoundLoader { objectName: 'loader'; active: root.on\n"
                    "  sourceComponent: root.second ? b : a }\n"
                    " Component { id: a; Item { objectName: 'a' } }\n"
                    " Component { id: b; Item { objectName: 'b' } } }");
        QVERIFY(scene.loader);
        QCOMPARE(scene.loader->item(), nullptr);
        QCOMPARE(scene.loader->status(), BoundLoader::Null);
        QSignalSpy loaded(scene.loader, &BoundLoader::loaded);

        scene.root->setProperty("on", true);
        QPointer<QQuickItem> first = scene.loader->item();
        QVERIFY(first);
        QCOMPARE(first->objectName(), QStringLiteral("a"));
        QCOMPARE(loaded.size(), 1);

        scene.root->setProperty("second", true);
        QCOMPARE(scene.loader->item()->objectName(), QStringLiteral("b"));
        QCOMPARE(loaded.size(), 2);
        // The replaced item leaves the scene at once and is deleted once control returns to the loop.
        QVERIFY(!first->parentItem());
        QVERIFY(!first->isVisible());
        QTRY_VERIFY(first.isNull());

        QPointer<QQuickItem> second = scene.loader->item();
        scene.root->setProperty("on", false);
        QCOMPARE(scene.loader->item(), nullptr);
        QCOMPARE(scene.loader->status(), BoundLoader::Null);
        QCOMPARE(scene.loader->implicitWidth(), 0.0);
        QTRY_VERIFY(second.isNull());
    }

    void sizing_data() {
        QTest::addColumn<QString>("loaderSize");
        QTest::addColumn<QSizeF>("loaderAfter");
        QTest::addColumn<QSizeF>("itemAfter");
        // The item wants 30 by 40 and later grows to 50 wide.
        QTest::newRow("loader sized") << "width: 200; height: 100" << QSizeF(200, 100) << QSizeF(200, 100);
        QTest::newRow("unsized") << "visible: true" << QSizeF(50, 40) << QSizeF(50, 40);
        QTest::newRow("width only") << "width: 200" << QSizeF(200, 40) << QSizeF(200, 40);
    }

    void sizing() {
        QFETCH(QString, loaderSize);
        QFETCH(QSizeF, loaderAfter);
        QFETCH(QSizeF, itemAfter);
        Scene scene(QStringLiteral("Item { id: root; property real wanted: 30\n"
                                   " BoundLoader { objectName: 'loader'; %1; sourceComponent: box }\n"
                                   " Component { id: box; Rectangle { implicitWidth: root.wanted;"
                                   " implicitHeight: 40 } } }")
                        .arg(loaderSize));
        QVERIFY(scene.loader);
        scene.root->setProperty("wanted", 50);
        QCOMPARE(scene.loader->size(), loaderAfter);
        QCOMPARE(scene.loader->item()->size(), itemAfter);
    }

    void nestedLoadersTearDownQuietly_data() {
        QTest::addColumn<bool>("deleteLoader");
        QTest::newRow("item dropped") << false;
        QTest::newRow("loader deleted") << true;
    }

    void nestedLoadersTearDownQuietly() {
        // The inner loader goes with the outer item; its item's rows must not warn about a null parent.
        QFETCH(bool, deleteLoader);
        Scene scene("Item { id: root; property bool on: true\n"
                    " BoundLoader { objectName: 'loader'; active: root.on; sourceComponent: outer }\n"
                    " Component { id: outer; Item { BoundLoader { sourceComponent: inner } } }\n"
                    " Component { id: inner; Column { width: 100; Repeater { model: 3\n"
                    "  Item { width: parent.width; height: 4 } } } } }");
        QVERIFY(scene.loader);
        QPointer<QQuickItem> item = scene.loader->item();
        if (deleteLoader)
            scene.loader->deleteLater();
        else
            scene.root->setProperty("on", false);
        QTRY_VERIFY(item.isNull());
    }

    void asynchronousItemArrivesOverLaterFrames() {
        Scene scene("Item { id: root\n"
                    " BoundLoader { objectName: 'loader'; asynchronous: true; sourceComponent: slow }\n"
                    " Component { id: slow; Text { text: root.objectName } } }");
        QVERIFY(scene.loader);
        QSignalSpy loaded(scene.loader, &BoundLoader::loaded);
        QCOMPARE(scene.loader->status(), BoundLoader::Loading);
        QCOMPARE(scene.loader->item(), nullptr);
        QTRY_COMPARE(scene.loader->status(), BoundLoader::Ready);
        QCOMPARE(loaded.size(), 1);
        QVERIFY(scene.loader->item());
        QCOMPARE(scene.loader->item()->parentItem(), scene.loader);
    }

    void sourceFileIsReadWhenFirstNeededAndTakesItsProperties() {
        // The file does not exist yet while the loader is inactive: it must not be read before it is needed.
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("Screen.qml"));
        Scene scene(
            QStringLiteral("Item { id: root; property bool on: false; property string label: 'first'\n"
                           " BoundLoader { objectName: 'loader'; active: root.on; width: 80\n"
                           "  source: '%1'; properties: ({ label: root.label, notOnTheItem: 1 }) } }")
                .arg(QUrl::fromLocalFile(file).toString()));
        QVERIFY(scene.loader);
        QCOMPARE(scene.loader->status(), BoundLoader::Null);
        QFile qml(file);
        QVERIFY(qml.open(QIODevice::WriteOnly));
        // `seen` records the label its bindings found when they first ran.
        qml.write("import QtQuick\nItem { property string label; property string seen: label;"
                  " implicitHeight: 20 }\n");
        qml.close();

        scene.root->setProperty("on", true);
        QCOMPARE(scene.loader->status(), BoundLoader::Ready);
        QPointer<QQuickItem> item = scene.loader->item();
        QVERIFY(item);
        QCOMPARE(item->parentItem(), scene.loader);
        QCOMPARE(item->property("seen").toString(), QStringLiteral("first"));
        QCOMPARE(item->size(), QSizeF(80, 20));
        scene.root->setProperty("label", QStringLiteral("second"));
        QCOMPARE(item->property("label").toString(), QStringLiteral("second"));

        scene.root->setProperty("on", false);
        QCOMPARE(scene.loader->item(), nullptr);
        QTRY_VERIFY(item.isNull());
        scene.root->setProperty("on", true);
        QVERIFY(scene.loader->item());
        QCOMPARE(scene.loader->item()->property("seen").toString(), QStringLiteral("second"));
    }

    void missingSourceFileIsAnError() {
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("Absent.qml")));
        Scene scene("Item { BoundLoader { objectName: 'loader'; source: 'file:///nowhere/Absent.qml' } }");
        QVERIFY(scene.loader);
        QCOMPARE(scene.loader->status(), BoundLoader::Error);
        QCOMPARE(scene.loader->item(), nullptr);
    }
};

QTEST_MAIN(TestBoundLoader)

#include "BoundLoaderTest.moc"
