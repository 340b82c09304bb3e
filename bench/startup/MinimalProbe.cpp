#include "FirstFrame.h"

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickStyle>

// The reference: the smallest Qt Quick window with one label, in the same style and at the same size as
// the application's main window, so that both pay the same for drawing a frame.
int main(int argc, char* argv[]) {
    QGuiApplication app(argc, argv);
    QQuickStyle::setStyle(QStringLiteral("Fusion"));
    QQmlApplicationEngine engine;
    engine.loadData("import QtQuick\nimport QtQuick.Controls\n"
                    "Window { visible: true; width: 1200; height: 800; title: \"Minimal\"\n"
                    "  Label { anchors.centerIn: parent; text: \"Hello\" } }");
    auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().value(0));
    if (!window)
        return 1;
    announceFirstFrame(window, [] { return true; });
    return app.exec();
}
