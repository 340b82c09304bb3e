#include "FirstFrame.h"
#include "app/shell/VorelApp.h"

#include <QApplication>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QtQml/qqmlextensionplugin.h>
#include <cstdio>

Q_IMPORT_QML_PLUGIN(Vorel_UIPlugin)
Q_IMPORT_QML_PLUGIN(Vorel_AppPlugin)

// The application's own start-up (as in main.cpp), reporting the first frame of the main screen.
int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vorel"));
    QQuickStyle::setStyle(QStringLiteral("Fusion"));
    QQmlApplicationEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    engine.load(QUrl(QStringLiteral("qrc:/qt/qml/Vorel/App/shell/Main.qml")));
    auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().value(0));
    auto* vorel = engine.singletonInstance<VorelApp*>(qmlTypeId("Vorel.App", 1, 0, "VorelApp"));
    if (!window || !vorel)
        return 1;
    announceFirstFrame(window, [vorel] { return vorel->database() != nullptr; });
    QObject::connect(vorel, &VorelApp::launchCopySettled, vorel, [] {
        std::puts("launch-copy-settled");
        std::fflush(stdout);
    });
    return app.exec();
}
