#include "ui/IconFont.h"
#include "ui/Theme.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QRawFont>
#include <QtPlugin>
#include <QtQml/qqmlextensionplugin.h>
#include <QtTest>

Q_IMPORT_QML_PLUGIN(Vorel_UIPlugin)

// The shared look: every icon name the screens use must land on a real glyph of the bundled font, and
// the shared components must load without a single QML warning.
class TestUi : public QObject {
    Q_OBJECT

private slots:
    void init() { QTest::failOnWarning(QRegularExpression(QStringLiteral(".*"))); }

    void everySymbolHasAGlyphInTheBundledFont() {
        QFile file(IconFont::fontResourcePath());
        QVERIFY2(file.open(QIODevice::ReadOnly), "icon font is not bundled into the resources");
        QRawFont font(file.readAll(), 16);
        QVERIFY(font.isValid());
        const QStringList names = IconFont::symbolNames();
        QVERIFY(names.contains(QStringLiteral("exclamationmark.triangle")));
        for (const QString& name : names) {
            const QString glyph = IconFont::glyph(name);
            QCOMPARE(glyph.size(), 1);
            QVERIFY2(font.supportsCharacter(glyph.at(0)), qPrintable(name));
        }
        QVERIFY(!IconFont::family().isEmpty());
    }

    void unknownSymbolWarnsAndDrawsNothing() {
        QTest::ignoreMessage(QtWarningMsg, "IconFont: no glyph for symbol \"no.such.symbol\"");
        QVERIFY(IconFont::glyph(QStringLiteral("no.such.symbol")).isEmpty());
    }

    void componentsLoadCleanly_data() {
        QTest::addColumn<QString>("qml");
        QTest::newRow("icon") << "Icon { name: \"clock\"; style: Theme.largeTitle; color: Theme.red }";
        QTest::newRow("badge") << "Badge { symbol: \"brain\"; text: \"x\"; tint: Theme.purple }";
        QTest::newRow("capsule") << "Capsule { Text { text: \"0.7\"; font: Theme.caption } }";
        QTest::newRow("group") << "GroupCard { width: 200; title: \"Status\"; Text { text: \"a\" } }";
        QTest::newRow("buttons")
            << "Column { ProminentButton { text: \"Go\" } IconButton { symbol: \"trash\" }"
               " Divider { width: 10 } Dot { diameter: 6; color: Theme.green } }";
        QTest::newRow("fonts") << "Text { text: \"x\"; font: Theme.monospaced(Theme.bold(Theme.caption2)) }";
    }

    void componentsLoadCleanly() {
        QFETCH(QString, qml);
        QQmlEngine engine;
        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        QQmlComponent component(&engine);
        component.setData(("import QtQuick\nimport Vorel.UI\n" + qml).toUtf8(), QUrl());
        std::unique_ptr<QObject> object(component.create());
        QVERIFY2(object, qPrintable(component.errorString()));
        auto* item = qobject_cast<QQuickItem*>(object.get());
        QVERIFY(item);
        QVERIFY(item->implicitWidth() > 0 || item->width() > 0);
    }

    void iconShowsTheMappedGlyphAtTheStyleSize() {
        QQmlEngine engine;
        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        QQmlComponent component(&engine);
        component.setData(
            "import QtQuick\nimport Vorel.UI\nIcon { name: \"gearshape\"; style: Theme.title2 }", QUrl());
        std::unique_ptr<QObject> icon(component.create());
        QVERIFY2(icon, qPrintable(component.errorString()));
        QCOMPARE(icon->property("text").toString(), QString(QChar(0xe8b8)));
        const QFont font = icon->property("font").value<QFont>();
        QCOMPARE(font.family(), IconFont::family());
        QVERIFY(font.pixelSize() > 17);
    }

    void themeFollowsTheApplicationPalette() {
        // QML's Theme and the painters' Theme are one object, and its base colours come from the palette:
        // a dark palette turns text light in a binding that is already live, with the named hues unchanged.
        QQmlEngine engine;
        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        QQmlComponent component(&engine);
        component.setData("import QtQuick\nimport Vorel.UI\n"
                          "Text { property QtObject theme: Theme; property bool dark: Theme.isDark;"
                          " color: Theme.primary; property color back: Theme.textBackground;"
                          " property color hue: Theme.red }",
                          QUrl());
        std::unique_ptr<QObject> text(component.create());
        QVERIFY2(text, qPrintable(component.errorString()));
        QCOMPARE(text->property("theme").value<QObject*>(), Theme::instance());
        const QPalette light = QGuiApplication::palette();
        QVERIFY(!text->property("dark").toBool());
        QVERIFY(text->property("color").value<QColor>().lightnessF() < 0.3);

        QPalette dark = light;
        dark.setColor(QPalette::Window, QColor(0x24, 0x24, 0x24));
        dark.setColor(QPalette::WindowText, QColor(0xf0, 0xf0, 0xf0));
        dark.setColor(QPalette::Base, QColor(0x1c, 0x1c, 0x1c));
        QSignalSpy changed(Theme::instance(), &Theme::paletteChanged);
        QGuiApplication::setPalette(dark);
        QCOMPARE(changed.size(), 1);
        QVERIFY(text->property("dark").toBool());
        QVERIFY(text->property("color").value<QColor>().lightnessF() > 0.7);
        QCOMPARE(text->property("back").value<QColor>(), QColor(0x1c, 0x1c, 0x1c));
        QCOMPARE(text->property("hue").value<QColor>(), QColor(0xff, 0x3b, 0x30));
        // Text on the dark base stays a blend of the palette's text into its window colour.
        QCOMPARE(Theme::instance()->primary(),
                 Theme::blend(QColor(0xf0, 0xf0, 0xf0), QColor(0x24, 0x24, 0x24), 0.1));

        QGuiApplication::setPalette(light);
        QVERIFY(!text->property("dark").toBool());
    }

    // Fields and checkboxes are outlined 3:1 against the base inside them and the window around them
    // (WCAG 1.4.11), on light and dark palettes alike; disabled filled buttons take the palette's
    // disabled roles.
    void controlEdgesStandOutOnEveryPalette_data() {
        QTest::addColumn<QColor>("window");
        QTest::addColumn<QColor>("base");
        QTest::addColumn<QColor>("text");
        QTest::newRow("light") << QColor(0xef, 0xef, 0xef) << QColor(Qt::white) << QColor(Qt::black);
        QTest::newRow("dark") << QColor(0x35, 0x35, 0x35) << QColor(0x2d, 0x2d, 0x2d)
                              << QColor(0xee, 0xee, 0xec);
        QTest::newRow("dark, base as window")
            << QColor(0x24, 0x24, 0x24) << QColor(0x24, 0x24, 0x24) << QColor(0xff, 0xff, 0xff);
        QTest::newRow("dark, dim text")
            << QColor(0x30, 0x30, 0x30) << QColor(0x20, 0x20, 0x20) << QColor(0x90, 0x90, 0x90);
    }
    void controlEdgesStandOutOnEveryPalette() {
        QFETCH(QColor, window);
        QFETCH(QColor, base);
        QFETCH(QColor, text);
        QCOMPARE(Theme::contrastRatio(Qt::black, Qt::white), 21.0);
        QCOMPARE(Theme::contrastRatio(window, window), 1.0);
        const QPalette before = QGuiApplication::palette();
        QPalette palette = before;
        palette.setColor(QPalette::Window, window);
        palette.setColor(QPalette::Base, base);
        palette.setColor(QPalette::Text, text);
        palette.setColor(QPalette::Disabled, QPalette::Button, QColor(0x44, 0x44, 0x44));
        palette.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(0x88, 0x88, 0x88));
        QGuiApplication::setPalette(palette);
        const Theme& theme = *Theme::instance();
        const QColor edge = theme.fieldBorder();
        const QString shown = edge.name() + " on " + base.name() + " / " + window.name();
        QVERIFY2(Theme::contrastRatio(edge, base) >= 3.0 || edge == text, qPrintable(shown));
        QVERIFY2(Theme::contrastRatio(edge, window) >= 3.0 || edge == text, qPrintable(shown));
        QCOMPARE(theme.disabledFill(), QColor(0x44, 0x44, 0x44));
        QCOMPARE(theme.disabledText(), QColor(0x88, 0x88, 0x88));
        QGuiApplication::setPalette(before);
    }
};

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    QQuickStyle::setStyle(QStringLiteral("Fusion"));
    TestUi test;
    return QTest::qExec(&test, argc, argv);
}

#include "UiTest.moc"
