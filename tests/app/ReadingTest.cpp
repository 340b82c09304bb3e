#include <QApplication>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QtTest>

int runFocusTest(int argc, char** argv);
int runRunAgainTest(int argc, char** argv);
int runCompareTest(int argc, char** argv);

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    // The metrics card's bar charts need a widget application object.
    QApplication app(argc, argv);
    QQuickStyle::setStyle(QStringLiteral("Fusion")); // as the application
    int failures = 0;
    failures += runFocusTest(argc, argv);
    failures += runRunAgainTest(argc, argv);
    failures += runCompareTest(argc, argv);
    return failures;
}
