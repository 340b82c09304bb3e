#include <QApplication>
#include <QQuickWindow>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(Vorel_UIPlugin)
Q_IMPORT_QML_PLUGIN(Vorel_AnalysisPlugin)

int runDivergenceTest(int argc, char** argv);
int runMetricsTest(int argc, char** argv);
int runRadarTest(int argc, char** argv);
int runMarkdownTest(int argc, char** argv);
int runViewsTest(int argc, char** argv);

// One executable for the analysis area; the bar charts need a widget application object.
int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    QApplication app(argc, argv);
    int failures = 0;
    failures += runDivergenceTest(argc, argv);
    failures += runMetricsTest(argc, argv);
    failures += runRadarTest(argc, argv);
    failures += runMarkdownTest(argc, argv);
    failures += runViewsTest(argc, argv);
    return failures;
}
