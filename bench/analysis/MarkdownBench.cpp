// Parsing a 5,000-line answer into blocks and building its rendered document (the text document the
// answer view shows), with headings, paragraphs, lists, tables, code and inline styles mixed; and, for
// reference, the whole way to a drawn answer view (build, layout and one rendered frame).
#include "analysis/MarkdownBlocks.h"
#include "analysis/MarkdownDocument.h"
#include "ui/Theme.h"

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QStringList>
#include <QTextDocument>
#include <QtQml/qqmlextensionplugin.h>

#include <memory>

#include <benchmark/benchmark.h>

namespace {

QString makeAnswer(int lines) {
    QStringList out;
    int section = 0;
    while (out.size() < lines) {
        ++section;
        out << QStringLiteral("## Section %1: **results** and `notes`").arg(section)
            << QStringLiteral(
                   "This paragraph explains the *first* point with a [link](https://example.com/%1) and")
                   .arg(section)
            << QStringLiteral("continues on a second line with ~~old~~ new wording and some `inline code`.")
            << QString() << QStringLiteral("- First bullet with **bold** text")
            << QStringLiteral("- Second bullet with *emphasis*") << QStringLiteral("1. Numbered step one")
            << QStringLiteral("2. Numbered step two with `code`") << QString()
            << QStringLiteral("| Model | Latency | Score |") << QStringLiteral("|---|---:|---|")
            << QStringLiteral("| alpha | 1.2s | **9** |") << QStringLiteral("| beta | 0.8s | 7 |")
            << QStringLiteral("| gamma | 2.4s | 8 |") << QString() << QStringLiteral("```python")
            << QStringLiteral("def handler(event):")
            << QStringLiteral("    return {\"status\": 200, \"body\": event}") << QStringLiteral("```")
            << QStringLiteral("---");
    }
    out.resize(lines);
    return out.join(QLatin1Char('\n'));
}

MarkdownStyle style() {
    return MarkdownStyle::fromTheme(*Theme::instance());
}

void BM_MarkdownParse(benchmark::State& state) {
    const QString answer = makeAnswer(5000);
    for (auto _ : state)
        benchmark::DoNotOptimize(Markdown::parseBlocks(answer));
}

void BM_MarkdownParseAndBuildDocument(benchmark::State& state) {
    const QString answer = makeAnswer(5000);
    const MarkdownStyle s = style();
    int blocks = 0;
    for (auto _ : state) {
        QTextDocument document;
        const QList<Block> parsed = Markdown::parseBlocks(answer);
        MarkdownDocument::build(&document, parsed, s);
        blocks = int(parsed.size());
        benchmark::DoNotOptimize(document.characterCount());
    }
    state.counters["blocks"] = blocks;
    state.counters["lines"] = 5000;
}

// The answer view in a window: each iteration gives it a new source (two answers that differ in their
// first line take turns) and waits for the frame that shows it. With a display (xvfb-run) the window
// draws the way the application does; without one it falls back to the software scene graph, which is
// far slower at replacing a large text and says so in the label.
void BM_MarkdownViewShown(benchmark::State& state) {
    const QString answers[2] = {makeAnswer(5000), QStringLiteral("# Other\n") + makeAnswer(4999)};
    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    QQmlComponent component(&engine);
    component.setData(R"(
import QtQuick
import Vorel.Analysis
Window {
    width: 800
    height: 600
    MarkdownText { objectName: "view"; width: 780 }
}
)",
                      QUrl(QStringLiteral("qrc:/bench/MarkdownView.qml")));
    std::unique_ptr<QQuickWindow> window(qobject_cast<QQuickWindow*>(component.create()));
    if (!window) {
        state.SkipWithError(qPrintable(component.errorString()));
        return;
    }
    window->show();
    QQuickItem* view = window->findChild<QQuickItem*>(QStringLiteral("view"));
    int turn = 0;
    for (auto _ : state) {
        view->setProperty("source", answers[turn++ % 2]);
        benchmark::DoNotOptimize(window->grabWindow());
    }
    state.counters["height_px"] = view->property("contentHeight").toDouble();
    if (window->rendererInterface()->graphicsApi() == QSGRendererInterface::Software)
        state.SetLabel("software scene graph");
}

} // namespace

BENCHMARK(BM_MarkdownParse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MarkdownParseAndBuildDocument)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MarkdownViewShown)->Unit(benchmark::kMillisecond);

Q_IMPORT_QML_PLUGIN(Vorel_UIPlugin)
Q_IMPORT_QML_PLUGIN(Vorel_AnalysisPlugin)

int main(int argc, char** argv) {
    // Fonts are measured while the document is built, which needs a GUI application object. Without a
    // display the offscreen platform stands in, and only the software scene graph draws there.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM") && !qEnvironmentVariableIsSet("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qgetenv("QT_QPA_PLATFORM") == "offscreen")
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
