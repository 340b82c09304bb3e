#include "LocalModelsFixture.h"

#include "ui/FlowView.h"

#include "LogCapture.h"
#include "LoopbackServer.h"
#include "app/settings/DeleteConfirmation.h"
#include "app/settings/LocalModelsViewModel.h"
#include "app/settings/MLXConfigViewModel.h"
#include "app/settings/MLXStatus.h"
#include "app/settings/OllamaDiscovery.h"

#include <QAbstractItemModelTester>
#include <QAccessible>
#include <QDesktopServices>
#include <QQuickStyle>
#include <QSignalSpy>
#include <QTcpServer>
#include <QtQuickTest/quicktest.h>
#include <QtTest>

#include <nlohmann/json.hpp>

Q_DECLARE_METATYPE(ScriptedResponse)
Q_DECLARE_METATYPE(MLXInferenceService::State)

using Status = LocalModelsViewModel::OllamaStatus;
using Content = LocalModelsViewModel::OllamaContent;

// Stops the test at once when a fixture helper has already failed.
#define CHECKED(call)                                                                                        \
    do {                                                                                                     \
        call;                                                                                                \
        if (QTest::currentTestFailed())                                                                      \
            return;                                                                                          \
    } while (false)

namespace {

QByteArray tagsBody(const QStringList& names) {
    nlohmann::json models = nlohmann::json::array();
    for (const QString& name : names)
        models.push_back({{"name", name.toStdString()}, {"size", 1234}});
    return QByteArray::fromStdString(nlohmann::json{{"models", models}}.dump());
}

// An address on which nothing listens: a port that was free a moment ago.
QUrl closedAddress() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    const quint16 port = probe.serverPort();
    probe.close();
    return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(port));
}

// Waits for the check in flight to end.
bool settled(const LocalModelsViewModel& vm) {
    return QTest::qWaitFor([&] { return vm.ollamaStatus() != Status::Checking; }, 10'000);
}

QString modelName(int i) {
    return QStringLiteral("model-%1:latest").arg(i, 5, 10, QLatin1Char('0'));
}

QString accessibleName(QQuickItem* item) {
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(item);
    return face ? face->text(QAccessible::Name) : QString();
}

QList<QQuickItem*> itemsOf(QQuickItem* root, const char* className) {
    QList<QQuickItem*> found;
    if (root->inherits(className) && root->isVisible())
        found.append(root);
    for (QQuickItem* child : root->childItems())
        found += itemsOf(child, className);
    return found;
}

} // namespace

class TestLocalModels : public QObject {
    Q_OBJECT

public slots:
    void receiveUrl(const QUrl& url) { m_openedUrls.append(url); }

private slots:
    void initTestCase() {
        QQuickStyle::setStyle(QStringLiteral("Fusion"));
        // A server that never answers is given up on after half a second instead of a minute.
        OllamaDiscovery::endpoint().limits.requestTimeout = std::chrono::milliseconds(500);
    }

    void init() {
        QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
        m_server = std::make_unique<LoopbackServer>();
        OllamaDiscovery::endpoint().address = QUrl(m_server->baseUrl());
        m_fixture = std::make_unique<SectionFixture>();
    }

    void cleanup() {
        m_fixture.reset();
        m_server.reset();
    }

    void checkReadsTheServersAnswer_data() {
        QTest::addColumn<ScriptedResponse>("answer");
        QTest::addColumn<bool>("listening");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("badge");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<int>("content");

        const QStringList earlier{"old:1"};
        const auto json = [](const char* body) { return ScriptedResponse::json(200, body); };
        QTest::newRow("nothing listening") << ScriptedResponse() << false << int(Status::NotRunning)
                                           << "Not running" << earlier << int(Content::NotRunningContent);
        QTest::newRow("500") << ScriptedResponse::json(500, "{\"models\": []}") << true
                             << int(Status::NotRunning) << "Not running" << earlier
                             << int(Content::NotRunningContent);
        QTest::newRow("404") << ScriptedResponse::json(404, "not found") << true << int(Status::NotRunning)
                             << "Not running" << earlier << int(Content::NotRunningContent);
        QTest::newRow("connection dropped")
            << ScriptedResponse::withDelivery(ScriptedResponse::Delivery::drop) << true
            << int(Status::NotRunning) << "Not running" << earlier << int(Content::NotRunningContent);
        QTest::newRow("never answers")
            << ScriptedResponse::withDelivery(ScriptedResponse::Delivery::hang) << true
            << int(Status::NotRunning) << "Not running" << earlier << int(Content::NotRunningContent);
        // An answer that cannot be read keeps the chips listed before.
        QTest::newRow("not JSON") << json("<html>Ollama</html>") << true << int(Status::Running)
                                  << "Running (model list unreadable)" << earlier
                                  << int(Content::ChipsContent);
        QTest::newRow("not an object")
            << json("[{\"name\": \"a\"}]") << true << int(Status::Running)
            << "Running (model list unreadable)" << earlier << int(Content::ChipsContent);
        QTest::newRow("models not an array")
            << json("{\"models\": {\"name\": \"a\"}}") << true << int(Status::Running)
            << "Running (model list unreadable)" << earlier << int(Content::ChipsContent);
        QTest::newRow("models holds a string")
            << json("{\"models\": [{\"name\": \"a\"}, \"b\"]}") << true << int(Status::Running)
            << "Running (model list unreadable)" << earlier << int(Content::ChipsContent);
        QTest::newRow("no models") << json("{\"models\": []}") << true << int(Status::Running)
                                   << "Running (0 models)" << QStringList() << int(Content::NoModelsContent);
        QTest::newRow("objects without a string name are skipped")
            << json("{\"models\": [{\"name\": \"zeta:1\"}, {\"model\": \"x\"}, {\"name\": 7}, {\"name\": "
                    "null},"
                    " {\"name\": \"Alpha\", \"size\": \"big\"}, {\"name\": \"alpha\"}]}")
            << true << int(Status::Running) << "Running (3 models)" << QStringList{"Alpha", "alpha", "zeta:1"}
            << int(Content::ChipsContent);
        QTest::newRow("one model") << json("{\"models\": [{\"name\": \"qwen2.5:7b\"}]}") << true
                                   << int(Status::Running) << "Running (1 model)" << QStringList{"qwen2.5:7b"}
                                   << int(Content::ChipsContent);
    }

    void checkReadsTheServersAnswer() {
        QFETCH(ScriptedResponse, answer);
        QFETCH(bool, listening);
        QFETCH(int, status);
        QFETCH(QString, badge);
        QFETCH(QStringList, names);
        QFETCH(int, content);

        LocalModelsViewModel vm;
        QAbstractItemModelTester tester(vm.ollamaModels());
        QCOMPARE(vm.ollamaStatus(), Status::Unknown);
        QCOMPARE(vm.ollamaContent(), Content::NoContent);
        m_server->enqueue(ScriptedResponse::json(200, tagsBody({"old:1"})));
        vm.checkOllama();
        QVERIFY(settled(vm));
        QCOMPARE(vm.ollamaModels()->names(), QStringList{"old:1"});

        m_server->enqueue(answer);
        if (!listening)
            vm.setOllamaAddress(closedAddress());
        vm.checkOllama();
        QCOMPARE(vm.ollamaStatus(), Status::Checking);
        QCOMPARE(vm.ollamaContent(), Content::CheckingContent);
        QVERIFY(settled(vm));
        QCOMPARE(int(vm.ollamaStatus()), status);
        QCOMPARE(vm.statusText(), badge);
        QCOMPARE(vm.ollamaModels()->names(), names);
        QCOMPARE(int(vm.ollamaContent()), content);

        const RecordedRequest& request = m_server->requests().last();
        QCOMPARE(request.method, "GET");
        QCOMPARE(request.path, "/api/tags");
        QVERIFY(request.body.isEmpty());
    }

    void laterAnswerWins() {
        LocalModelsViewModel vm;
        ScriptedResponse slow = ScriptedResponse::json(200, tagsBody({"first:1"}));
        slow.delivery = ScriptedResponse::Delivery::held;
        m_server->enqueue(slow);
        m_server->enqueue(ScriptedResponse::json(200, tagsBody({"second:1", "second:2"})));

        vm.checkOllama();
        QTRY_COMPARE(m_server->requests().size(), 1);
        vm.checkOllama();
        QTRY_COMPARE(vm.ollamaModels()->names(), (QStringList{"second:1", "second:2"}));
        QCOMPARE(vm.statusText(), "Running (2 models)");

        m_server->releaseHeld();
        QTRY_COMPARE(vm.ollamaModels()->names(), QStringList{"first:1"});
        QCOMPARE(vm.statusText(), "Running (1 model)");
    }

    void checkThatOutlivesItsSectionTouchesNothing() {
        ScriptedResponse held = ScriptedResponse::json(200, tagsBody({"late:1"}));
        held.delivery = ScriptedResponse::Delivery::held;
        m_server->enqueue(held);
        CHECKED(QVERIFY(m_fixture->load("LocalModelsSection")));
        QTRY_COMPARE(m_server->requests().size(), 1);
        QVERIFY(m_fixture->shows("ollamaChecking"));

        m_fixture->unload();
        m_server->releaseHeld();
        QTest::qWait(50);

        // A new section starts over on its own and is not disturbed by the old check.
        m_server->setHandler(
            [](const RecordedRequest&) { return ScriptedResponse::json(200, tagsBody({})); });
        CHECKED(QVERIFY(m_fixture->load("LocalModelsSection")));
        auto* vm = m_fixture->model<LocalModelsViewModel>();
        QVERIFY(settled(*vm));
        QCOMPARE(vm->statusText(), "Running (0 models)");
        QCOMPARE(vm->ollamaModels()->count(), 0);
    }

    void displayName_data() {
        QTest::addColumn<QString>("model");
        QTest::addColumn<QString>("name");
        QTest::newRow("tag dropped") << "llama3.2:latest"
                                     << "Llama3.2";
        QTest::newRow("other tag, same name") << "llama3.2:1b"
                                              << "Llama3.2";
        QTest::newRow("no tag") << "mistral"
                                << "Mistral";
        QTest::newRow("upper case lowered") << "MIXTRAL:8x7b"
                                            << "Mixtral";
        QTest::newRow("words after a hyphen") << "deepseek-r1:8b"
                                              << "Deepseek-R1";
        QTest::newRow("only the first colon") << "a:b:c"
                                              << "A";
        QTest::newRow("starts with a colon") << ":latest"
                                             << "";
        QTest::newRow("non-ASCII") << "ÿes-ǆx"
                                   << "Ÿes-ǅx";
    }

    void displayName() {
        QFETCH(QString, model);
        QFETCH(QString, name);
        QCOMPARE(OllamaDiscovery::displayName(model), name);
    }

    void addingADiscoveredModel() {
        m_fixture->insert({localConfig("Qwen elsewhere", "custom", "qwen2.5:7b")});
        m_server->setHandler([](const RecordedRequest&) {
            return ScriptedResponse::json(200, tagsBody({"qwen2.5:7b", "llama3.2:latest", "llama3.2:1b"}));
        });
        CHECKED(QVERIFY(m_fixture->load("LocalModelsSection")));
        auto* vm = m_fixture->model<LocalModelsViewModel>();
        QSignalSpy changed(m_fixture->section(), SIGNAL(changed()));
        QAbstractItemModelTester tester(vm->ollamaModels());
        QSignalSpy rowChanges(vm->ollamaModels(), &QAbstractItemModel::dataChanged);
        QVERIFY(settled(*vm));
        QVERIFY(m_fixture->shows("localConfigsEmpty"));
        // The same model id under another provider does not count as added.
        QTRY_VERIFY(m_fixture->item("ollamaChip:qwen2.5:7b"));
        QVERIFY(m_fixture->item("ollamaChip:qwen2.5:7b")->isEnabled());

        CHECKED(m_fixture->click("ollamaChip:llama3.2:latest"));
        QCOMPARE(changed.count(), 1);
        QCOMPARE(rowChanges.count(), 1);
        QCOMPARE(rowChanges.first().at(0).toModelIndex().row(), 1);
        QList<LLMConfig> stored = m_fixture->storedConfigs();
        QCOMPARE(stored.size(), 2);
        const LLMConfig& added = stored.first().provider == "ollama" ? stored.first() : stored.last();
        QCOMPARE(added.name, "Llama3.2");
        QCOMPARE(added.modelId, "llama3.2:latest");
        QCOMPARE(added.baseUrl.value_or(QString()), "http://localhost:11434/v1");
        QVERIFY(!added.apiKey);
        QCOMPARE(added.temperature, 0.7);
        QCOMPARE(added.maxTokens.value_or(0), qint64(4096));
        QVERIFY(added.isEnabled);
        QCOMPARE(added.sortOrder, 0);
        QVERIFY(!added.tempMin && !added.tempMax);
        QVERIFY(QRegularExpression("^[0-9A-F]{8}(-[0-9A-F]{4}){3}-[0-9A-F]{12}$").match(added.id).hasMatch());
        QCOMPARE(added.createdAt, added.updatedAt);

        QQuickItem* chip = m_fixture->item("ollamaChip:llama3.2:latest");
        QVERIFY(!chip->isEnabled());
        QVERIFY(chip->property("added").toBool());
        QCOMPARE(accessibleName(chip), "llama3.2:latest");
        QVERIFY(m_fixture->shows("localConfigRow0"));
        QVERIFY(!m_fixture->shows("localConfigsEmpty"));

        // The other tag of the same model gets the same name and is told apart by its model id.
        CHECKED(m_fixture->click("ollamaChip:llama3.2:1b"));
        QCOMPARE(changed.count(), 2);
        stored = m_fixture->storedConfigs();
        QCOMPARE(stored.size(), 3);
        QStringList ollamaNames;
        for (const LLMConfig& config : stored) {
            if (config.provider == "ollama")
                ollamaNames << config.name + " " + config.modelId;
        }
        ollamaNames.sort();
        QCOMPARE(ollamaNames, (QStringList{"Llama3.2 llama3.2:1b", "Llama3.2 llama3.2:latest"}));
        QVERIFY(m_fixture->shows("localConfigRow1"));
        m_fixture->shoot("ollama-running");

        // A click on an added chip that reaches the view model anyway adds nothing.
        vm->addOllamaModel("llama3.2:1b");
        QCOMPARE(m_fixture->storedConfigs().size(), 3);
        QCOMPARE(changed.count(), 2);

        // A later check with other models shows their chips instead.
        m_server->setHandler([](const RecordedRequest&) {
            return ScriptedResponse::json(200, tagsBody({"llama3.2:1b", "phi3:mini"}));
        });
        CHECKED(m_fixture->click("ollamaRefreshButton"));
        QTRY_VERIFY(m_fixture->item("ollamaChip:phi3:mini"));
        QVERIFY(!m_fixture->item("ollamaChip:qwen2.5:7b"));
        QVERIFY(!m_fixture->item("ollamaChip:llama3.2:1b")->isEnabled());
    }

    void togglingAndDeletingConfigurations() {
        LLMConfig ollama = localConfig("Llama", "ollama", "llama3.2:latest", 1);
        const LLMConfig mlx = localConfig("Mistral MLX", "mlx", "mlx-community/Mistral-7B", 1);
        const LLMConfig unknown = localConfig("Spelled", "Ollama", "x");
        m_fixture->insert({ollama, mlx, unknown, localConfig("Hosted", "openai", "gpt-4o")});
        m_server->setHandler(
            [](const RecordedRequest&) { return ScriptedResponse::json(200, tagsBody({})); });
        CHECKED(QVERIFY(m_fixture->load("LocalModelsSection")));
        auto* vm = m_fixture->model<LocalModelsViewModel>();
        QSignalSpy changed(m_fixture->section(), SIGNAL(changed()));
        QAbstractItemModelTester tester(vm->localConfigs());
        QSignalSpy resets(vm->localConfigs(), &QAbstractItemModel::modelReset);
        QVERIFY(settled(*vm));

        // Only the two local providers, by sort order and then name, with the catalogue's provider name.
        ConfigListModel* list = vm->localConfigs();
        QCOMPARE(list->count(), 2);
        QCOMPARE(list->data(list->index(0), ConfigListModel::DetailRole).toString(),
                 "Ollama / llama3.2:latest");
        QCOMPARE(list->data(list->index(1), ConfigListModel::DetailRole).toString(),
                 "MLX (Local) / mlx-community/Mistral-7B");

        CHECKED(m_fixture->click("localConfigToggle0"));
        QCOMPARE(changed.count(), 1);
        QCOMPARE(resets.count(), 0);
        QCOMPARE(m_fixture->item("localConfigToggle0")->property("symbol").toString(), "eye.slash");
        QCOMPARE(accessibleName(m_fixture->item("localConfigToggle0")), "Enable Llama");
        const QList<LLMConfig> enabled = m_fixture->store().dbQueue().read(
            [](DatabaseTransaction& db) { return LLMConfig::allEnabled(db); });
        QVERIFY(std::none_of(enabled.cbegin(), enabled.cend(),
                             [&](const LLMConfig& c) { return c.id == ollama.id; }));
        const LLMConfig toggled = list->configs().at(0);
        QVERIFY(!toggled.isEnabled);
        QVERIFY(toggled.updatedAt >= ollama.updatedAt);
        QCOMPARE(toggled.createdAt, ollama.createdAt);
        m_fixture->shoot("local-configs");

        CHECKED(m_fixture->click("localConfigToggle0"));
        QCOMPARE(m_fixture->item("localConfigToggle0")->property("symbol").toString(), "eye.fill");
        // Delete asks first: dismissed, nothing happens; confirmed, the row goes.
        CHECKED(m_fixture->click("localConfigDelete0"));
        QVERIFY(vm->confirmation()->active());
        QCOMPARE(vm->confirmation()->message(), QStringLiteral("Delete \u201cLlama\u201d?"));
        vm->confirmation()->answer(-1);
        QCOMPARE(changed.count(), 2);
        QCOMPARE(list->count(), 2);
        CHECKED(m_fixture->click("localConfigDelete0"));
        vm->confirmation()->answer(deleteconfirmation::Delete);
        QCOMPARE(changed.count(), 3);
        QCOMPARE(list->count(), 1);
        QCOMPARE(list->configs().at(0).id, mlx.id);
        QCOMPARE(m_fixture->storedConfigs().size(), 3);
    }

    void failedStoreOperations() {
        m_fixture->insert({localConfig("Llama", "ollama", "llama3.2:latest")});
        m_server->setHandler(
            [](const RecordedRequest&) { return ScriptedResponse::json(200, tagsBody({"phi3:mini"})); });
        CHECKED(QVERIFY(m_fixture->load("LocalModelsSection")));
        auto* vm = m_fixture->model<LocalModelsViewModel>();
        QVERIFY(settled(*vm));
        QSignalSpy changed(m_fixture->section(), SIGNAL(changed()));
        m_fixture->store().dbQueue().write([](DatabaseTransaction& db) {
            db.execute("CREATE TRIGGER refuse_insert BEFORE INSERT ON llmConfig BEGIN SELECT RAISE(FAIL, "
                       "'refused insert'); END");
            db.execute("CREATE TRIGGER refuse_update BEFORE UPDATE ON llmConfig BEGIN SELECT RAISE(FAIL, "
                       "'refused update'); END");
            db.execute("CREATE TRIGGER refuse_delete BEFORE DELETE ON llmConfig BEGIN SELECT RAISE(FAIL, "
                       "'refused delete'); END");
        });

        LogCapture output;
        CHECKED(m_fixture->click("ollamaChip:phi3:mini"));
        CHECKED(m_fixture->click("localConfigToggle0"));
        CHECKED(m_fixture->click("localConfigDelete0"));
        vm->confirmation()->answer(deleteconfirmation::Delete);
        m_fixture->store().dbQueue().write(
            [](DatabaseTransaction& db) { db.execute("DROP TABLE llmConfig"); });
        vm->loadLocalConfigs();
        // Adding and loading say why; toggling and deleting fail silently.
        QCOMPARE(
            output.take(),
            (QList<QByteArray>{"The Ollama model could not be added: refused insert",
                               "The model configurations could not be loaded: no such table: llmConfig"}));
        QCOMPARE(changed.count(), 0);
        QCOMPARE(vm->localConfigs()->count(), 1);
        QVERIFY(vm->localConfigs()->configs().at(0).isEnabled);
        QVERIFY(m_fixture->item("ollamaChip:phi3:mini")->isEnabled());
    }

    void ollamaStatesOnScreen() {
        ScriptedResponse held = ScriptedResponse::json(500, "{}");
        held.delivery = ScriptedResponse::Delivery::held;
        m_server->enqueue(held);
        CHECKED(QVERIFY(m_fixture->load("LocalModelsSection")));
        auto* vm = m_fixture->model<LocalModelsViewModel>();

        QTRY_COMPARE(m_server->requests().size(), 1);
        QVERIFY(m_fixture->shows("ollamaChecking"));
        QVERIFY(m_fixture->shows("ollamaBadgeProgress"));
        QVERIFY(!m_fixture->shows("ollamaBadge"));
        // The spinners fade in.
        QTest::qWait(400);
        m_fixture->shoot("ollama-checking");

        m_server->releaseHeld();
        QVERIFY(settled(*vm));
        QVERIFY(m_fixture->shows("ollamaNotRunning"));
        QVERIFY(m_fixture->shows("getOllamaButton"));
        QCOMPARE(m_fixture->item("ollamaBadge")->property("text").toString(), "Not running");
        QVERIFY(!m_fixture->shows("ollamaBadgeProgress"));
        m_fixture->shoot("ollama-not-running");
        QDesktopServices::setUrlHandler("https", this, "receiveUrl");
        CHECKED(m_fixture->click("getOllamaButton"));
        QDesktopServices::unsetUrlHandler("https");
        QCOMPARE(m_openedUrls, QList<QUrl>{LocalModelsViewModel::ollamaSite()});

        m_server->enqueue(ScriptedResponse::json(200, tagsBody({})));
        CHECKED(m_fixture->click("ollamaRefreshButton"));
        QVERIFY(settled(*vm));
        QVERIFY(m_fixture->shows("ollamaNoModels"));
        QVERIFY(!m_fixture->shows("ollamaNotRunning"));
        QCOMPARE(m_fixture->item("ollamaBadge")->property("text").toString(), "Running (0 models)");
        m_fixture->shoot("ollama-no-models");
    }

    void tenThousandModelsWrap() {
        m_fixture->insert({localConfig("Last", "ollama", modelName(9'999))});
        serveModels(10'000);
        CHECKED(QVERIFY(m_fixture->load("LocalModelsSection")));
        auto* vm = m_fixture->model<LocalModelsViewModel>();
        QVERIFY(settled(*vm));
        QCOMPARE(vm->statusText(), "Running (10000 models)");
        QTRY_VERIFY(m_fixture->shows("ollamaChip:" + modelName(0)));

        // Only the chips in sight are built, wrapped into rows within the width.
        auto* flow = qobject_cast<FlowView*>(m_fixture->item("ollamaChips"));
        QVERIFY(flow);
        QCOMPARE(flow->count(), 10'000);
        QVERIFY2(flow->builtCount() < 500, qPrintable(QString::number(flow->builtCount())));
        QList<QQuickItem*> chips = itemsOf(flow, "QQuickAbstractButton");
        QVERIFY(chips.size() > 20);
        QCOMPARE(chips.first()->objectName(), "ollamaChip:" + modelName(0));
        QVERIFY(chips.at(1)->x() > 0);
        const auto wrapsWithin = [flow](const QList<QQuickItem*>& built) {
            return std::all_of(built.cbegin(), built.cend(), [flow](QQuickItem* chip) {
                return chip->x() == 0 || chip->x() + chip->width() <= flow->width();
            });
        };
        QVERIFY(wrapsWithin(chips));
        QVERIFY(
            std::any_of(chips.cbegin() + 1, chips.cend(), [](QQuickItem* chip) { return chip->x() == 0; }));
        m_fixture->shoot("ollama-10000-top");

        // Scrolled to the bottom, the last chip is there, added, and ends the layout.
        QObject* scroller = m_fixture->section()->property("contentItem").value<QObject*>();
        QVERIFY(scroller->property("contentHeight").toReal() > 10'000);
        scroller->setProperty("contentY",
                              scroller->property("contentHeight").toReal() - m_fixture->window()->height());
        QVERIFY(QQuickTest::qWaitForPolish(m_fixture->window()));
        QQuickItem* last = m_fixture->item("ollamaChip:" + modelName(9'999));
        QVERIFY(last && last->isVisible());
        QVERIFY(last->property("added").toBool());
        const QRectF inSight = last->mapRectToScene(QRectF(0, 0, last->width(), last->height()));
        QVERIFY(QRectF(QPointF(0, 0), m_fixture->window()->size()).contains(inSight));
        QCOMPARE(flow->height(), last->y() + last->height());
        chips = itemsOf(flow, "QQuickAbstractButton");
        QVERIFY(wrapsWithin(chips));
        QVERIFY2(flow->builtCount() < 500, qPrintable(QString::number(flow->builtCount())));
        m_fixture->shoot("ollama-10000-bottom");

        // A click on a chip far down still adds it.
        const QString picked = chips.at(chips.size() / 2)->property("name").toString();
        CHECKED(m_fixture->click("ollamaChip:" + picked));
        QVERIFY(m_fixture->item("ollamaChip:" + picked)->property("added").toBool());
        QCOMPARE(vm->localConfigs()->count(), 2);
    }

    // Chips are placed by a size measured without building them; a chip once built must be exactly that
    // large, or rows would overlap or leave gaps.
    void chipsAreAsLargeAsTheirPlaces() {
        const QStringList names{"a",      "llama3.2:latest",
                                "ÿes-ǆx", "日本語モデル:7b",
                                "WWWWW",  QString(120, QLatin1Char('m')) + ":elided"};
        m_fixture->insert(
            {localConfig("Llama", "ollama", "llama3.2:latest"), localConfig("Wide", "ollama", names.last())});
        m_server->setHandler(
            [names](const RecordedRequest&) { return ScriptedResponse::json(200, tagsBody(names)); });
        CHECKED(QVERIFY(m_fixture->load("LocalModelsSection")));
        QTRY_VERIFY(m_fixture->shows("ollamaChip:a"));
        auto* flow = qobject_cast<FlowView*>(m_fixture->item("ollamaChips"));
        QCOMPARE(flow->builtCount(), names.size());
        int added = 0;
        for (int i = 0; i < names.size(); ++i) {
            QQuickItem* chip = flow->itemAtIndex(i);
            QVERIFY(chip);
            added += chip->property("added").toBool();
            const QRectF place = flow->entryRect(i);
            QCOMPARE(chip->position(), place.topLeft());
            QCOMPARE(chip->implicitWidth(), place.width());
            QCOMPARE(chip->implicitHeight(), place.height());
        }
        QCOMPARE(added, 2);
        // The long name is cut at the label's limit instead of widening its chip past the row.
        QVERIFY(flow->entryRect(names.size() - 1).width() < 360);
        m_fixture->shoot("ollama-chip-sizes");
    }

    void tabWalksTheChipsInOrder() {
        m_fixture->insert({localConfig("Llama", "ollama", "llama3.2:latest")});
        serveModels(2'000);
        CHECKED(QVERIFY(m_fixture->load("LocalModelsSection")));
        QTRY_VERIFY(m_fixture->shows("ollamaChip:" + modelName(0)));
        QObject* scroller = m_fixture->section()->property("contentItem").value<QObject*>();
        QQuickWindow* window = m_fixture->window();
        const auto focusedChip = [window]() -> QString {
            QQuickItem* focused = window->activeFocusItem();
            return focused ? focused->objectName() : QString();
        };
        const auto inSight = [window](QQuickItem* item) {
            const QRectF rect = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
            return QRectF(QPointF(0, 0), window->size()).contains(rect);
        };

        m_fixture->item("ollamaRefreshButton")->forceActiveFocus();
        for (int i = 0; i < 150; ++i) {
            QTest::keyClick(window, Qt::Key_Tab);
            QCOMPARE(focusedChip(), "ollamaChip:" + modelName(i));
            QVERIFY(QQuickTest::qWaitForPolish(window));
            QVERIFY2(inSight(window->activeFocusItem()), qPrintable(focusedChip()));
        }
        QVERIFY(scroller->property("contentY").toReal() > 0);

        // Backwards from the first control after the chips: the last chip, scrolled into sight.
        m_fixture->item("localConfigToggle0")->forceActiveFocus();
        QTest::keyClick(window, Qt::Key_Tab, Qt::ShiftModifier);
        QCOMPARE(focusedChip(), "ollamaChip:" + modelName(1'999));
        QVERIFY(QQuickTest::qWaitForPolish(window));
        QVERIFY(inSight(window->activeFocusItem()));
        QTest::keyClick(window, Qt::Key_Tab, Qt::ShiftModifier);
        QCOMPARE(focusedChip(), "ollamaChip:" + modelName(1'998));
        // Space adds the focused chip, and the focus goes on to the next one rather than back to the
        // window's start.
        QTest::keyClick(window, Qt::Key_Space);
        QTRY_VERIFY(m_fixture->item("ollamaChip:" + modelName(1'998))->property("added").toBool());
        QCOMPARE(focusedChip(), "ollamaChip:" + modelName(1'999));
        QTest::keyClick(window, Qt::Key_Space);
        QTRY_VERIFY(m_fixture->item("ollamaChip:" + modelName(1'999))->property("added").toBool());
        QCOMPARE(focusedChip(), QStringLiteral("localConfigToggle0"));
    }

    void mlxGroupFollowsTheService_data() {
        QTest::addColumn<MLXInferenceService::State>("state");
        QTest::addColumn<int>("memory");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("badge");
        QTest::addColumn<QString>("detail");
        QTest::newRow("idle") << MLXInferenceService::State::idle() << 0 << "mlxIdle"
                              << "Idle"
                              << "";
        QTest::newRow("loading") << MLXInferenceService::State::loading(0.4299) << 0 << "mlxLoading"
                                 << "Loading"
                                 << "42%";
        QTest::newRow("ready") << MLXInferenceService::State::ready("mlx-community/Llama") << 512
                               << "mlxReady"
                               << "Ready"
                               << "512 MB";
        QTest::newRow("ready, no memory figure")
            << MLXInferenceService::State::ready("mlx-community/Llama") << 0 << "mlxReady"
            << "Ready"
            << "";
        QTest::newRow("error") << MLXInferenceService::State::error("<b>broken</b>") << 0 << "mlxError"
                               << "Error"
                               << "<b>broken</b>";
    }

    void mlxGroupFollowsTheService() {
        QFETCH(MLXInferenceService::State, state);
        QFETCH(int, memory);
        QFETCH(QString, shown);
        QFETCH(QString, badge);
        QFETCH(QString, detail);
        m_server->setHandler(
            [](const RecordedRequest&) { return ScriptedResponse::json(200, tagsBody({})); });
        CHECKED(QVERIFY(m_fixture->load("LocalModelsSection")));
        m_fixture->mlx().setState(state);
        m_fixture->mlx().setMemoryUsageMB(memory);

        for (const char* name : {"mlxIdle", "mlxLoading", "mlxReady", "mlxError"})
            QCOMPARE(m_fixture->shows(name), shown == name);
        QCOMPARE(m_fixture->item("mlxBadge")->property("text").toString(), badge);
        auto* status = m_fixture->section()->property("mlx").value<MLXStatus*>();
        QCOMPARE(state.phase == MLXInferenceService::Loading ? status->progressText()
                 : state.phase == MLXInferenceService::Error ? status->errorMessage()
                                                             : status->memoryText(),
                 detail);

        if (state.phase == MLXInferenceService::Ready) {
            CHECKED(m_fixture->click("mlxUnloadButton"));
            QCOMPARE(m_fixture->mlx().state(), MLXInferenceService::State::idle());
            QCOMPARE(m_fixture->mlx().memoryUsageMB(), 0);
            QVERIFY(m_fixture->shows("mlxIdle"));
        }
    }

    void mlxTabListsTheMLXModels() {
        CHECKED(QVERIFY(m_fixture->load("MLXConfigSection")));
        QVERIFY(m_fixture->shows("mlxModelsEmpty"));
        QVERIFY(m_fixture->shows("mlxStatusIdle"));

        const LLMConfig first = localConfig("Zeta", "mlx", "mlx-community/Zeta", 5);
        const LLMConfig second = localConfig("Alpha", "mlx", "mlx-community/Alpha", 1);
        m_fixture->insert(
            {first, localConfig("Capital", "MLX", "x"), second, localConfig("O", "ollama", "o")});
        CHECKED(QVERIFY(m_fixture->load("MLXConfigSection")));
        auto* vm = m_fixture->model<MLXConfigViewModel>();
        QAbstractItemModelTester tester(vm->mlxConfigs());
        // Only provider "mlx", in the order of every list of configurations (sortOrder, then name).
        QCOMPARE(vm->mlxConfigs()->count(), 2);
        QCOMPARE(vm->mlxConfigs()->config(0).id, second.id);
        QCOMPARE(vm->mlxConfigs()->config(1).id, first.id);
        QVERIFY(!m_fixture->shows("mlxModelsEmpty"));

        QCOMPARE(m_fixture->item("mlxStatusIdle")->property("text").toString(),
                 "Local MLX inference is not available on this system.");
        CHECKED(m_fixture->click("mlxLoad1"));
        QCOMPARE(m_fixture->item("mlxStatusError")->property("text").toString(),
                 "Local MLX inference is not available on this system.");
        QVERIFY(!m_fixture->shows("mlxStatusIdle"));
        for (const char* name : {"mlxLoad0", "mlxLoad1"})
            QVERIFY(m_fixture->shows(name));
        for (const char* name : {"mlxUnload0", "mlxUnload1", "mlxLoaded0", "mlxLoaded1"})
            QVERIFY(!m_fixture->shows(name));
        m_fixture->shoot("mlx-tab-after-load");

        // The error outlives the tab.
        CHECKED(QVERIFY(m_fixture->load("MLXConfigSection")));
        QVERIFY(m_fixture->shows("mlxStatusError"));

        vm = m_fixture->model<MLXConfigViewModel>();
        QSignalSpy controls(vm->mlxConfigs(), &QAbstractItemModel::dataChanged);
        m_fixture->mlx().setReady(second.modelId);
        m_fixture->mlx().setMemoryUsageMB(2048);
        QCOMPARE(controls.count(), 1);
        QVERIFY(m_fixture->shows("mlxStatusReady"));
        // `second` sorts first.
        QVERIFY(m_fixture->shows("mlxLoaded0"));
        QVERIFY(m_fixture->shows("mlxUnload0"));
        QVERIFY(m_fixture->shows("mlxLoad1"));

        m_fixture->mlx().setLoading(0.5);
        QVERIFY(m_fixture->shows("mlxStatusLoading"));
        for (const char* name : {"mlxRowLoading0", "mlxRowLoading1"})
            QVERIFY(m_fixture->shows(name));
        for (const char* name : {"mlxLoad0", "mlxLoad1", "mlxUnload0"})
            QVERIFY(!m_fixture->shows(name));

        m_fixture->mlx().setReady(second.modelId);
        CHECKED(m_fixture->click("mlxUnload0"));
        QCOMPARE(m_fixture->mlx().state(), MLXInferenceService::State::idle());
        QCOMPARE(m_fixture->mlx().memoryUsageMB(), 0);
        QVERIFY(m_fixture->shows("mlxLoad0"));

        LogCapture output;
        m_fixture->store().dbQueue().write(
            [](DatabaseTransaction& db) { db.execute("DROP TABLE llmConfig"); });
        vm->loadMLXConfigs();
        QCOMPARE(output.take(),
                 QList<QByteArray>{"The model configurations could not be loaded: no such table: llmConfig"});
        QCOMPARE(vm->mlxConfigs()->count(), 2);
    }

    void buttonsAreNamedAsLabelled() {
        m_fixture->insert({localConfig("Llama", "ollama", "llama3.2:latest"), localConfig("M", "mlx", "m")});
        m_server->setHandler([](const RecordedRequest&) {
            return ScriptedResponse::json(200, tagsBody({"llama3.2:latest", "phi3:mini"}));
        });
        // Refresh, two chips, and enable and delete of both rows; and the one MLX row's Load.
        for (const auto& [type, visibleButtons] :
             {std::pair{"LocalModelsSection", 7}, {"MLXConfigSection", 1}}) {
            CHECKED(QVERIFY(m_fixture->load(type)));
            if (visibleButtons > 1)
                QTRY_VERIFY(m_fixture->item("ollamaChip:phi3:mini"));
            QVERIFY(QQuickTest::qWaitForPolish(m_fixture->window()));
            const QList<QQuickItem*> buttons = itemsOf(m_fixture->section(), "QQuickAbstractButton");
            QCOMPARE(buttons.size(), visibleButtons);
            // A row's buttons say which configuration they act on after their label; the others say their
            // label.
            for (QQuickItem* button : buttons) {
                const QString text = button->property("text").toString();
                QVERIFY2(!text.isEmpty(), qPrintable(button->objectName()));
                const QString said = accessibleName(button);
                QVERIFY2(said == text || said == text + " Llama" || said == text + " M",
                         qPrintable(button->objectName() + ": " + said));
            }
        }
        QCOMPARE(m_fixture->item("mlxLoad0")->property("text").toString(), "Load");
        QCOMPARE(accessibleName(m_fixture->item("mlxLoad0")), "Load M");

        CHECKED(QVERIFY(m_fixture->load("LocalModelsSection")));
        QTRY_VERIFY(m_fixture->item("ollamaChip:phi3:mini"));
        const auto description = [&](const char* name) {
            return QAccessible::queryAccessibleInterface(m_fixture->item(name))
                ->text(QAccessible::Description);
        };
        QCOMPARE(description("ollamaChip:llama3.2:latest"), "Added");
        QCOMPARE(description("ollamaChip:phi3:mini"), "Not added, press to add");
    }

private:
    // The loopback server lists `count` models named model-00000:latest and on.
    void serveModels(int count) {
        QStringList names;
        for (int i = 0; i < count; ++i)
            names << modelName(i);
        const QByteArray body = tagsBody(names);
        m_server->setHandler([body](const RecordedRequest&) { return ScriptedResponse::json(200, body); });
    }

    std::unique_ptr<LoopbackServer> m_server;
    std::unique_ptr<SectionFixture> m_fixture;
    QList<QUrl> m_openedUrls;
};

QTEST_MAIN(TestLocalModels)
#include "LocalModelsTest.moc"
