// The Ollama chips of a server that lists 10,000 models, drawn in a real window:
// - BM_TagsToFirstChipFrame: from the answer of /api/tags (the list of names being replaced) to the first
//   frame that shows a chip;
// - BM_ScrollFrame: one frame while scrolling through the chips, a third of the window per frame;
// - BM_SizeChips: measuring the sizes of 10,000 chips without building them;
// - BM_ArrangeChips: the flow layout's pass over 10,000 chip sizes.
//
//   QT_QPA_PLATFORM=offscreen build/bench/localmodels/bench_localmodels   (or under xvfb-run -a)
#include "LoopbackServer.h"
#include "TempDataDir.h"
#include "app/settings/LocalModelsViewModel.h"
#include "app/settings/ModelChipSizer.h"
#include "app/settings/OllamaDiscovery.h"
#include "app/shell/DatabaseHandle.h"
#include "invoke/MLXInferenceService.h"
#include "store/AppDatabase.h"
#include "ui/FlowLayout.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>

#include <algorithm>
#include <memory>

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

Q_IMPORT_QML_PLUGIN(Vorel_UIPlugin)
Q_IMPORT_QML_PLUGIN(Vorel_AppPlugin)

namespace {

constexpr int modelCount = 10'000;

QString modelName(int i) {
    return QStringLiteral("model-%1:latest").arg(i, 5, 10, QLatin1Char('0'));
}

QByteArray tagsBody() {
    nlohmann::json models = nlohmann::json::array();
    for (int i = 0; i < modelCount; ++i)
        models.push_back({{"name", modelName(i).toStdString()}, {"size", 1234}});
    return QByteArray::fromStdString(nlohmann::json{{"models", models}}.dump());
}

QQuickItem* findIn(QQuickItem* root, const QString& name) {
    if (root->objectName() == name)
        return root;
    for (QQuickItem* child : root->childItems()) {
        if (QQuickItem* found = findIn(child, name))
            return found;
    }
    return nullptr;
}

// Runs the event loop until `done` holds right after a frame was shown; false when `seconds` passed first.
template <class Done> bool frameWhere(QQuickWindow* window, Done done, int seconds) {
    QEventLoop loop;
    bool met = false;
    const auto swap = QObject::connect(window, &QQuickWindow::frameSwapped, &loop, [&] {
        if (done()) {
            met = true;
            loop.quit();
        } else {
            window->update();
        }
    });
    window->update();
    QTimer::singleShot(seconds * 1000, &loop, &QEventLoop::quit);
    loop.exec();
    QObject::disconnect(swap);
    return met;
}

// The "Local Models" section in a 640 by 720 window, its Ollama check answered by a loopback server.
struct Section {
    TempDataDir dataDir;
    std::shared_ptr<AppDatabase> store = std::make_shared<AppDatabase>(AppDatabase::databasePath());
    DatabaseHandle handle{store};
    MLXInferenceService mlx;
    LoopbackServer server;
    QQmlEngine engine;
    std::unique_ptr<QQuickWindow> window;
    QQuickItem* root = nullptr;

    // `listing`: the server lists all 10,000 names from the start, or none.
    explicit Section(bool listing) {
        answer(listing);
        OllamaDiscovery::endpoint().address = QUrl(server.baseUrl());
        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        QQmlComponent component(&engine);
        component.setData("import QtQuick\nimport Vorel.App\n"
                          "Window { width: 640; height: 720; visible: true\n"
                          "  property alias section: section\n"
                          "  LocalModelsSection { id: section; anchors.fill: parent } }",
                          QUrl());
        window.reset(qobject_cast<QQuickWindow*>(component.create()));
        if (!window)
            qFatal("%s", qPrintable(component.errorString()));
        engine.setIncubationController(window->incubationController());
        root = window->property("section").value<QQuickItem*>();
        root->setProperty("mlxInference", QVariant::fromValue(&mlx));
        root->setProperty("database", QVariant::fromValue(&handle));
    }

    void answer(bool listing) {
        const QByteArray body = listing ? tagsBody() : QByteArray("{\"models\": []}");
        server.setHandler([body](const RecordedRequest&) { return ScriptedResponse::json(200, body); });
    }

    LocalModelsViewModel* model() const { return root->property("model").value<LocalModelsViewModel*>(); }
    QQuickItem* chip(int i) const { return findIn(window->contentItem(), "ollamaChip:" + modelName(i)); }
    bool showsChip(int i) const {
        QQuickItem* item = chip(i);
        return item && item->isVisible();
    }
    QObject* flickable() const { return root->property("contentItem").value<QObject*>(); }
};

void BM_TagsToFirstChipFrame(benchmark::State& state) {
    Section section(false);
    OllamaModelList* names = section.model()->ollamaModels();
    for (auto _ : state) {
        // Each round starts from an empty list, so the answer replaces it with all 10,000 names.
        section.answer(false);
        section.model()->checkOllama();
        const auto emptied = [&] {
            return section.model()->ollamaStatus() == LocalModelsViewModel::Running && !names->count();
        };
        if (!frameWhere(section.window.get(), emptied, 30))
            qFatal("the empty answer was not read");
        section.answer(true);

        QElapsedTimer timer;
        const auto start =
            QObject::connect(names, &QAbstractItemModel::modelAboutToBeReset, [&] { timer.start(); });
        section.model()->checkOllama();
        if (!frameWhere(
                section.window.get(), [&] { return section.showsChip(0); }, 600))
            qFatal("no chip was shown within ten minutes");
        QObject::disconnect(start);
        const double seconds = double(timer.nsecsElapsed()) / 1e9;
        state.SetIterationTime(seconds);
        state.counters["first_chip_frame_ms"] = seconds * 1000;
    }
}
BENCHMARK(BM_TagsToFirstChipFrame)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_ScrollFrame(benchmark::State& state) {
    Section section(true);
    if (!frameWhere(
            section.window.get(), [&] { return section.showsChip(0); }, 600))
        qFatal("no chip was shown within ten minutes");
    QObject* flickable = section.flickable();
    std::vector<double> samples;
    qreal step = section.window->height() / 3.0;
    for (auto _ : state) {
        const qreal y = flickable->property("contentY").toReal();
        const qreal end = flickable->property("contentHeight").toReal() - section.window->height();
        if ((step > 0 && y + step > end) || (step < 0 && y + step < 0))
            step = -step;
        QElapsedTimer timer;
        timer.start();
        flickable->setProperty("contentY", y + step);
        frameWhere(
            section.window.get(), [] { return true; }, 30);
        const double seconds = double(timer.nsecsElapsed()) / 1e9;
        samples.push_back(seconds * 1000);
        state.SetIterationTime(seconds);
    }
    std::sort(samples.begin(), samples.end());
    state.counters["median_ms"] = samples[samples.size() / 2];
    state.counters["max_ms"] = samples.back();
}
BENCHMARK(BM_ScrollFrame)->Iterations(120)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_SizeChips(benchmark::State& state) {
    OllamaModelList names;
    QStringList list;
    for (int i = 0; i < modelCount; ++i)
        list << modelName(i);
    names.setNames(list);
    ModelChipSizer sizer;
    QFont font;
    font.setPixelSize(10);
    sizer.setFont(font);
    sizer.setMaximumTextWidth(320);
    for (auto _ : state)
        benchmark::DoNotOptimize(sizer.idealSizes(names, 0, modelCount - 1));
}
BENCHMARK(BM_SizeChips)->Unit(benchmark::kMillisecond);

void BM_ArrangeChips(benchmark::State& state) {
    QList<QSizeF> sizes;
    for (int i = 0; i < modelCount; ++i)
        sizes.append(QSizeF(80 + i % 40, 18));
    for (auto _ : state)
        benchmark::DoNotOptimize(FlowLayout::arrange(sizes, 600, 6));
}
BENCHMARK(BM_ArrangeChips)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QQuickStyle::setStyle(QStringLiteral("Fusion"));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
