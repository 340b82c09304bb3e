#include "cli/CommandLine.h"

#include <QApplication>
#include <QIcon>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(Vorel_UIPlugin)
Q_IMPORT_QML_PLUGIN(Vorel_AppPlugin)

int main(int argc, char* argv[]) {
    // A command runs on a QCoreApplication: no display, no GUI platform.
    if (CommandLine::wantsCommand(argc, argv))
        return CommandLine::run(argc, argv);

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vorel"));
    QApplication::setDesktopFileName(QStringLiteral("app.vorel.Vorel"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/app.vorel.Vorel.svg")));
    QQuickStyle::setStyle(QStringLiteral("Fusion"));

    QQmlApplicationEngine engine;
    // Qt 6.4 does not search the resource prefix our QML modules are compiled into by default.
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    QObject::connect(
        &engine, &QQmlApplicationEngine::objectCreationFailed, &app, [] { QCoreApplication::exit(1); },
        Qt::QueuedConnection);
    engine.load(QUrl(QStringLiteral("qrc:/qt/qml/Vorel/App/shell/Main.qml")));
    return app.exec();
}
