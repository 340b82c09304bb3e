// Both settings containers, offscreen with the real QML: what a user's clicks and keys store, and how
// many change reports reach the main window and the rest of the application.
#include "AppHarness.h"
#include "ComposeFixture.h"
#include "PrivateRuntimeDir.h"
#include "StdoutCapture.h"
#include "app/APIKeyStatusModel.h"
#include "app/ComposeViewModel.h"
#include "app/MainViewModel.h"
#include "app/settings/LLMConfigForm.h"
#include "store/AppSetting.h"
#include "store/ConfigNotifier.h"
#include "store/DateCoding.h"
#include "store/LLMConfig.h"

#include <QAccessible>
#include <QApplication>
#include <QDesktopServices>
#include <QQuickStyle>
#include <QSignalSpy>
#include <QtQuickTest/quicktest.h>
#include <QtTest>

#define CHECKED(call)                                                                                        \
    do {                                                                                                     \
        call;                                                                                                \
        if (QTest::currentTestFailed())                                                                      \
            return;                                                                                          \
    } while (false)

class TestSettings : public QObject {
    Q_OBJECT

private slots:
    void init() {
        QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
        m_events.clear();
        m_harness = std::make_unique<AppHarness>();
        QDesktopServices::setUrlHandler(QStringLiteral("https"), this, "receiveUrl");
        m_openedUrls.clear();
    }
    void cleanup() {
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
        m_harness.reset();
    }

    void keyRowSavesAsTypedAndReportsOnce() {
        CHECKED(openSettingsTab());
        AppHarness& h = *m_harness;
        QTRY_VERIFY(h.shows("keyField_openai"));
        QCOMPARE(statusText("openai"), QStringLiteral("Not set"));

        // The status and the hint follow the field before anything is stored.
        CHECKED(typeInto("keyField_openai", QStringLiteral("sk-test ")));
        QCOMPARE(statusText("openai"), QStringLiteral("Configured"));
        QVERIFY(h.shows("keyHint_openai"));
        QCOMPARE(setting("openai-api-key"), std::optional<QString>());
        QVERIFY(m_events.isEmpty());

        QAccessibleInterface* field = QAccessible::queryAccessibleInterface(h.find("keyField_openai"));
        QVERIFY(field);
        QCOMPARE(field->text(QAccessible::Name), QStringLiteral("OpenAI API key"));
        QVERIFY(!field->text(QAccessible::Description).contains(QStringLiteral("sk-test")));

        QTest::keyClick(h.window(), Qt::Key_Return);
        QCOMPARE(setting("openai-api-key"), std::optional<QString>("sk-test "));
        QCOMPARE(m_events, (QStringList{"configVersion 1", "vorelConfigChanged"}));
        QTRY_VERIFY(keyBarHasKey(0)); // the bar follows the notification

        // "Save" on an emptied field stores the empty text, and the bar turns red again.
        CHECKED(typeInto("keyField_openai", QString()));
        QCOMPARE(statusText("openai"), QStringLiteral("Not set"));
        CHECKED(clickShown("saveKey_openai"));
        QCOMPARE(setting("openai-api-key"), std::optional<QString>(""));
        QCOMPARE(m_events.size(), 4);
        QTRY_VERIFY(!keyBarHasKey(0));

        CHECKED(clickShown("getKey_anthropic"));
        QCOMPARE(m_openedUrls, QList<QUrl>{*LLMProvider(LLMProvider::anthropic).apiKeyURL()});
    }

    void exclusionsAreStoredAtOnce() {
        CHECKED(openSettingsTab());
        AppHarness& h = *m_harness;
        CHECKED(clickShown("excludeSwitch_ollama"));
        QCOMPARE(setting("provider-excluded-ollama"), std::optional<QString>("true"));
        QCOMPARE(m_events, (QStringList{"configVersion 1", "vorelConfigChanged"}));

        CHECKED(clickShown("excludeCheck_openai"));
        QCOMPARE(statusText("openai"), QStringLiteral("Excluded"));
        QCOMPARE(m_events.size(), 4);
        // What the compose screen computes from the store on its next load.
        const auto store = h.app()->store();
        const auto [excluded, withKeys] = store->dbQueue().read([](DatabaseTransaction& db) {
            return std::pair(AppSetting::allExcludedProviders(db), AppSetting::providersWithKeys(db));
        });
        const LLMConfig gpt = LLMConfig::defaultConfigs().first();
        QCOMPARE(gpt.provider, QStringLiteral("openai"));
        QCOMPARE(gpt.unrunnableReason(excluded, withKeys), std::optional<QString>("provider excluded"));

        CHECKED(clickShown("excludeCheck_openai"));
        QCOMPARE(setting("provider-excluded-openai"), std::optional<QString>("false"));
        QCOMPARE(statusText("openai"), QStringLiteral("Not set"));
    }

    void switchingSectionsDropsUnsavedInputAndEachReports() {
        CHECKED(openSettingsTab());
        AppHarness& h = *m_harness;
        QCOMPARE(h.find("settingsSectionTitle")->property("text").toString(), QStringLiteral("API Keys"));
        CHECKED(typeInto("keyField_groq", QStringLiteral("unsaved")));
        CHECKED(h.click("settingsSectionModels"));
        QTRY_VERIFY(h.shows("inlineLLMConfigSection"));
        QVERIFY(!h.find("inlineAPIKeySection"));
        QCOMPARE(h.find("settingsSectionTitle")->property("text").toString(), QStringLiteral("Models"));
        CHECKED(h.click("settingsSectionAPIKeys"));
        QTRY_VERIFY(h.shows("keyField_groq"));
        QCOMPARE(h.find("keyField_groq")->property("text").toString(), QString());
        QVERIFY(m_events.isEmpty());

        // The local-models section reports through the same path as the others.
        CHECKED(h.click("settingsSectionLocalModels"));
        QTRY_VERIFY(h.find("localModelsSection"));
        QCOMPARE(h.find("settingsSectionTitle")->property("text").toString(), QStringLiteral("Local Models"));
        QVERIFY(QMetaObject::invokeMethod(h.find("localModelsSection"), "changed"));
        QCOMPARE(m_events, (QStringList{"configVersion 1", "vorelConfigChanged"}));
    }

    void inlineModelsAddEditToggleDelete() {
        CHECKED(openSettingsTab());
        AppHarness& h = *m_harness;
        CHECKED(h.click("settingsSectionModels"));
        QTRY_COMPARE(h.find("configCount")->property("text").toString(), QStringLiteral("45 models"));

        CHECKED(h.click("addModelButton"));
        QObject* add = h.find("addLLMConfigDialog");
        QTRY_VERIFY(add->property("opened").toBool());
        QTRY_VERIFY(h.item("addNameField")->hasActiveFocus());
        QVERIFY(!h.item("addSaveButton")->isEnabled());
        // Tab follows the form.
        QTest::keyClick(h.window(), Qt::Key_Tab);
        QVERIFY(h.item("addProviderPicker")->hasActiveFocus());
        QTest::keyClick(h.window(), Qt::Key_Tab);
        QVERIFY(h.item("addModelIdField")->hasActiveFocus());

        form(add)->chooseProvider(int(LLMProvider::custom));
        QTRY_VERIFY(h.shows("addBaseUrlField"));
        QVERIFY(!h.shows("addApiKeyField"));
        QCOMPARE(h.find("addNameField")->property("text").toString(), QStringLiteral("Custom"));
        CHECKED(typeInto("addBaseUrlField", QStringLiteral("http://127.0.0.1:8787/v1")));
        CHECKED(typeInto("addModelIdField", QStringLiteral("gpt-mock")));
        CHECKED(typeInto("addMaxTokensField", QStringLiteral("256")));
        CHECKED(typeInto("addTempMinField", QStringLiteral("0.3")));
        CHECKED(h.click("addSaveButton"));
        QTRY_VERIFY(!add->property("visible").toBool());
        QCOMPARE(m_events, (QStringList{"configVersion 1", "vorelConfigChanged"}));
        const LLMConfig added = onlyConfigNamed(QStringLiteral("Custom"));
        QCOMPARE(added.provider, QStringLiteral("custom"));
        QCOMPARE(added.baseUrl, std::optional<QString>("http://127.0.0.1:8787/v1"));
        QCOMPARE(added.maxTokens, std::optional<qint64>(256));
        QCOMPARE(added.tempMin, std::optional<double>(0.3));
        QCOMPARE(h.find("configCount")->property("text").toString(), QStringLiteral("46 models"));
        // Custom is the catalogue's last provider, so its group ends the list.
        QMetaObject::invokeMethod(h.find("configList"), "positionViewAtEnd");
        QTRY_VERIFY(h.item("configRow_" + added.id));

        // Edit: the first field has focus, Return saves.
        CHECKED(clickShown("editConfig_" + added.id));
        QObject* edit = h.find("editLLMConfigDialog");
        QTRY_VERIFY(edit->property("opened").toBool());
        QCOMPARE(h.find("editNameField")->property("text").toString(), QStringLiteral("Custom"));
        QCOMPARE(h.find("editTempMinField")->property("text").toString(), QStringLiteral("0.3"));
        QTRY_VERIFY(h.item("editNameField")->hasActiveFocus());
        QTest::keyClick(h.window(), Qt::Key_A, Qt::ControlModifier);
        typeKeys(h.window(), QStringLiteral("Mock"));
        QTest::keyClick(h.window(), Qt::Key_Return);
        QTRY_VERIFY(!edit->property("visible").toBool());
        QCOMPARE(m_events.size(), 4);
        QCOMPARE(config(added.id)->name, QStringLiteral("Mock"));

        CHECKED(clickShown("toggleConfig_" + added.id));
        QVERIFY(!config(added.id)->isEnabled);
        QCOMPARE(h.find("toggleConfig_" + added.id)->property("text").toString(), QStringLiteral("Enable"));
        CHECKED(clickShown("toggleConfig_" + added.id));
        QVERIFY(config(added.id)->isEnabled);
        QCOMPARE(m_events.size(), 8);

        CHECKED(clickShown("deleteConfig_" + added.id));
        QVERIFY(!config(added.id));
        QCOMPARE(m_events.size(), 10);
        QCOMPARE(h.find("configCount")->property("text").toString(), QStringLiteral("45 models"));
        QCOMPARE(h.find("mainView")->property("model").value<MainViewModel*>()->configVersion(), 5);
    }

    void dialogCancelsAndFailsWithoutWriting() {
        CHECKED(openSettingsTab());
        AppHarness& h = *m_harness;
        CHECKED(h.click("settingsSectionModels"));
        CHECKED(h.click("addModelButton"));
        QObject* add = h.find("addLLMConfigDialog");
        QTRY_VERIFY(add->property("opened").toBool());
        CHECKED(typeInto("addNameField", QStringLiteral("Never")));
        CHECKED(typeInto("addModelIdField", QStringLiteral("never")));
        QTest::keyClick(h.window(), Qt::Key_Escape);
        QTRY_VERIFY(!add->property("visible").toBool());
        QCOMPARE(configCount(), 45);

        h.app()->store()->dbQueue().write([](DatabaseTransaction& db) {
            db.execute("CREATE TRIGGER refuse BEFORE INSERT ON llmConfig BEGIN SELECT RAISE(ABORT, 'disk is "
                       "full'); END");
        });
        CHECKED(h.click("addModelButton"));
        QTRY_VERIFY(add->property("opened").toBool());
        QCOMPARE(h.find("addNameField")->property("text").toString(), QString()); // a fresh form
        CHECKED(typeInto("addNameField", QStringLiteral("Kept")));
        CHECKED(typeInto("addModelIdField", QStringLiteral("kept")));
        StdoutCapture out;
        CHECKED(h.click("addSaveButton"));
        QCOMPARE(out.take("Failed"), QList<QByteArray>{"Failed to save config: disk is full"});
        QVERIFY(add->property("visible").toBool());
        QCOMPARE(h.find("addNameField")->property("text").toString(), QStringLiteral("Kept"));
        QCOMPARE(configCount(), 45);
        QVERIFY(m_events.isEmpty());
    }

    void settingsWindowReportsNothing() {
        AppHarness& h = *m_harness;
        CHECKED(h.load());
        QTRY_VERIFY(h.shows("mainView"));
        CHECKED(record());
        LLMConfig stray;
        stray.id = newRecordId();
        stray.name = QStringLiteral("Hand-edited");
        stray.provider = QStringLiteral("Ollama");
        stray.createdAt = stray.updatedAt = currentDatabaseDate();
        h.app()->store()->dbQueue().write([&](DatabaseTransaction& db) {
            AppSetting::setValue(QStringLiteral("kept"), QStringLiteral("anthropic-api-key"), db);
            stray.insert(db);
        });

        h.trigger(QStringLiteral("settingsAction"));
        QTRY_VERIFY(h.shows("windowKeyField_openai"));
        QCOMPARE(h.find("windowKeyField_anthropic")->property("text").toString(), QStringLiteral("kept"));
        CHECKED(typeInto("windowKeyField_anthropic", QString()));
        CHECKED(typeInto("windowKeyField_openai", QStringLiteral("sk-w")));
        CHECKED(h.click("saveAllButton"));
        QVERIFY(h.shows("savedLabel"));
        QCOMPARE(setting("openai-api-key"), std::optional<QString>("sk-w"));
        QCOMPARE(setting("anthropic-api-key"), std::optional<QString>("kept")); // empty fields are skipped
        QTRY_VERIFY_WITH_TIMEOUT(!h.shows("savedLabel"), 5000);                 // the real two seconds

        CHECKED(h.click("settingsTab1"));
        QTRY_VERIFY(h.item("windowConfigRow_" + stray.id));
        QCOMPARE(h.find("settingsTitle")->property("text").toString(), QStringLiteral("Models"));
        // A click on the row edits it; an unknown provider is shown as custom and saves without trouble.
        CHECKED(clickShown("windowConfigRow_" + stray.id));
        QObject* edit = h.find("editLLMConfigDialog");
        QTRY_VERIFY(edit->property("opened").toBool());
        QVERIFY(!h.item("editSaveButton")->isEnabled()); // empty model id
        CHECKED(typeInto("editModelIdField", QStringLiteral("fixed")));
        CHECKED(h.click("editSaveButton"));
        QTRY_VERIFY(!edit->property("visible").toBool());
        QCOMPARE(config(stray.id)->provider, QStringLiteral("custom"));

        CHECKED(h.click("windowAddModelButton"));
        QObject* add = h.find("addLLMConfigDialog");
        QTRY_VERIFY(add->property("opened").toBool());
        CHECKED(typeInto("addNameField", QStringLiteral("Window model")));
        CHECKED(typeInto("addModelIdField", QStringLiteral("w")));
        QTest::keyClick(h.item("addModelIdField")->window(), Qt::Key_Return);
        QTRY_VERIFY(!add->property("visible").toBool());
        const LLMConfig added = onlyConfigNamed(QStringLiteral("Window model"));
        CHECKED(clickShown("windowDeleteConfig_" + added.id));
        QVERIFY(!config(added.id));

        QVERIFY(m_events.isEmpty());
        QCOMPARE(h.find("mainView")->property("model").value<MainViewModel*>()->configVersion(), 0);
    }

    // A new user's first run: a custom endpoint added and a provider excluded in the Settings tab reach
    // the compose screen without a restart, and the new configuration runs.
    void newUserAddsAnEndpointAndRunsIt() {
        LoopbackServer server;
        server.setHandler(answerByModel);
        CHECKED(openSettingsTab());
        AppHarness& h = *m_harness;
        h.window()->resize(1300, 860);
        CHECKED(h.click("settingsSectionModels"));
        CHECKED(h.click("addModelButton"));
        QObject* add = h.find("addLLMConfigDialog");
        QTRY_VERIFY(add->property("opened").toBool());
        form(add)->chooseProvider(int(LLMProvider::custom));
        CHECKED(typeInto("addNameField", QStringLiteral("Loopback")));
        CHECKED(typeInto("addModelIdField", QStringLiteral("mock-e2e")));
        CHECKED(typeInto("addBaseUrlField", server.baseUrl() + "/v1"));
        CHECKED(h.click("addSaveButton"));
        QTRY_VERIFY(!add->property("visible").toBool());
        const LLMConfig added = onlyConfigNamed(QStringLiteral("Loopback"));
        QVERIFY(!added.id.isEmpty());
        CHECKED(h.click("settingsSectionAPIKeys"));
        CHECKED(clickShown("excludeCheck_openai"));
        QCOMPARE(m_events.size(), 4);

        CHECKED(h.click("tabCompose"));
        auto* compose = h.find("composeView")->property("model").value<ComposeViewModel*>();
        QVERIFY(compose);
        const auto reasonOf = [compose](const QString& id) {
            for (int row = 0; row < compose->picker()->rowCount(); ++row) {
                const QModelIndex at = compose->picker()->index(row);
                if (at.data(ModelPickerModel::ConfigIdRole).toString() == id)
                    return at.data(ModelPickerModel::UnrunnableReasonRole).toString();
            }
            return QStringLiteral("not listed");
        };
        QTRY_COMPARE(reasonOf(added.id), QString());
        QCOMPARE(reasonOf(LLMConfig::defaultConfigs().first().id), QStringLiteral("provider excluded"));

        CHECKED(h.click("userPromptEditorArea"));
        typeKeys(h.window(), QStringLiteral("Hello"));
        CHECKED(h.click("pickerFilter"));
        typeKeys(h.window(), QStringLiteral("mock-e2e"));
        QTRY_COMPARE(compose->picker()->rowCount(), 1);
        CHECKED(h.click("modelRow-" + added.id));
        CHECKED(h.click("runButton"));
        QTRY_VERIFY(h.shows("resultsView"));
        auto* results = h.find("resultsView")->property("model").value<ResultsViewModel*>();
        QTRY_COMPARE(results->completedCount(), 1);
        QCOMPARE(server.requests().size(), 1);
        QCOMPARE(server.requests().first().path, QStringLiteral("/v1/chat/completions"));
        QCOMPARE(bodyOf(server.requests().first()).value("model").toString(), QStringLiteral("mock-e2e"));
    }

    // What a screen reader finds: every visible control of both containers and the add dialog has a name,
    // and no name or description carries a key.
    void everyControlHasAName() {
        CHECKED(openSettingsTab());
        AppHarness& h = *m_harness;
        h.app()->store()->dbQueue().write([](DatabaseTransaction& db) {
            AppSetting::setValue(QStringLiteral("sk-stored-secret"), QStringLiteral("openai-api-key"), db);
        });
        QStringList unnamed;
        const auto check = [&](const QString& root) {
            QTRY_VERIFY(h.find(root));
            // A dialog is a popup; its controls hang under its content item.
            QQuickItem* item =
                h.item(root) ? h.item(root) : h.find(root)->property("contentItem").value<QQuickItem*>();
            QVERIFY(item);
            QVERIFY(QQuickTest::qWaitForPolish(item->window()));
            collectUnnamed(item, root, unnamed);
        };
        CHECKED(h.click("settingsSectionModels"));
        CHECKED(check("inlineSettingsView"));
        CHECKED(h.click("addModelButton"));
        QTRY_VERIFY(h.find("addLLMConfigDialog")->property("opened").toBool());
        CHECKED(check("addLLMConfigDialog"));
        QTest::keyClick(h.window(), Qt::Key_Escape);
        CHECKED(h.click("settingsSectionAPIKeys"));
        CHECKED(check("inlineSettingsView"));
        h.trigger(QStringLiteral("settingsAction"));
        CHECKED(check("apiKeySection"));
        CHECKED(h.click("settingsTab1"));
        CHECKED(check("settingsView"));
        QCOMPARE(unnamed, QStringList());
    }

    // Pictures for a person to look at: VOREL_SETTINGS_SHOTS=<folder> writes them.
    void screenshots() {
        const QString folder = qEnvironmentVariable("VOREL_SETTINGS_SHOTS");
        if (folder.isEmpty())
            QSKIP("VOREL_SETTINGS_SHOTS is not set");
        AppHarness& h = *m_harness;
        CHECKED(h.load());
        QTRY_VERIFY(h.shows("mainView"));
        h.app()->store()->dbQueue().write([](DatabaseTransaction& db) {
            LLMConfig c = LLMConfig::defaultConfigs().first();
            c.id = newRecordId();
            c.name = QStringLiteral("A configuration with a very long name that goes on and on and on and on "
                                    "until it has to be cut");
            c.modelId =
                QStringLiteral("some-provider/an-equally-long-model-identifier-that-needs-eliding-too");
            c.isEnabled = false;
            c.insert(db);
            AppSetting::setValue(QStringLiteral("sk-saved"), QStringLiteral("openai-api-key"), db);
            AppSetting::setProviderExcluded(LLMProvider::mistral, true, db);
        });
        const auto shoot = [&](QQuickWindow* window, const QString& name) {
            QVERIFY(QQuickTest::qWaitForPolish(window));
            QTest::qWait(100);
            QVERIFY(window->grabWindow().save(folder + "/" + name + ".png"));
        };
        CHECKED(h.click("tabSettings"));
        QTRY_VERIFY(h.shows("keyField_anthropic"));
        CHECKED(typeInto("keyField_anthropic", QStringLiteral("sk-ant ")));
        CHECKED(shoot(h.window(), "inline-keys"));
        CHECKED(reveal("excludeSwitch_custom"));
        CHECKED(shoot(h.window(), "inline-filters"));
        CHECKED(h.click("settingsSectionModels"));
        QTRY_VERIFY(h.shows("configList"));
        CHECKED(shoot(h.window(), "inline-models"));
        CHECKED(h.click("addModelButton"));
        QTRY_VERIFY(h.find("addLLMConfigDialog")->property("opened").toBool());
        CHECKED(typeInto("addModelIdField", QStringLiteral("gpt-mock")));
        CHECKED(shoot(h.window(), "add-dialog"));
        QTest::keyClick(h.window(), Qt::Key_Escape);
        const QString first = LLMConfig::defaultConfigs().first().id;
        QTRY_VERIFY(!h.find("addLLMConfigDialog")->property("visible").toBool());
        CHECKED(h.click("editConfig_" + first));
        QTRY_VERIFY(h.find("editLLMConfigDialog")->property("opened").toBool());
        CHECKED(shoot(h.window(), "edit-dialog"));
        QTest::keyClick(h.window(), Qt::Key_Escape);

        h.trigger(QStringLiteral("settingsAction"));
        QTRY_VERIFY(h.shows("windowKeyField_openai"));
        auto* settings = h.item("apiKeySection")->window();
        CHECKED(shoot(settings, "window-keys"));
        CHECKED(h.click("settingsTab1"));
        QTRY_VERIFY(h.shows("windowConfigList"));
        CHECKED(shoot(settings, "window-models"));
        CHECKED(h.click("windowAddModelButton"));
        QTRY_VERIFY(h.find("addLLMConfigDialog")->property("opened").toBool());
        CHECKED(shoot(settings, "window-add-dialog"));
    }

public slots:
    void receiveUrl(const QUrl& url) { m_openedUrls.append(url); }

private:
    void openSettingsTab() {
        AppHarness& h = *m_harness;
        CHECKED(h.load());
        QTRY_VERIFY(h.shows("mainView"));
        CHECKED(record());
        CHECKED(h.click("tabSettings"));
        QTRY_VERIFY(h.shows("inlineSettingsView"));
    }

    // Records the main window's counter steps and the application-wide notices, in order.
    void record() {
        auto* main = m_harness->find("mainView")->property("model").value<MainViewModel*>();
        QVERIFY(main);
        connect(main, &MainViewModel::configVersionChanged, this,
                [this, main] { m_events.append("configVersion " + QString::number(main->configVersion())); });
        connect(&ConfigNotifier::instance(), &ConfigNotifier::vorelConfigChanged, m_harness->window(),
                [this] { m_events.append(QStringLiteral("vorelConfigChanged")); });
    }

    // Scrolls the item's scroll area so that the item is in view, as a user would before clicking it.
    void reveal(const QString& objectName) {
        QTRY_VERIFY2(m_harness->item(objectName), qPrintable("no item " + objectName));
        QQuickItem* target = m_harness->item(objectName);
        QVERIFY(QQuickTest::qWaitForPolish(target->window()));
        for (QQuickItem* p = target->parentItem(); p; p = p->parentItem()) {
            if (!p->inherits("QQuickFlickable"))
                continue;
            const QRectF inView = target->mapRectToItem(p, QRectF(0, 0, target->width(), target->height()));
            if (inView.top() >= 0 && inView.bottom() <= p->height())
                return;
            const qreal originY = p->property("originY").toReal();
            const qreal maxY = originY + qMax(0.0, p->property("contentHeight").toReal() - p->height());
            const qreal wanted = p->property("contentY").toReal() + inView.center().y() - p->height() / 2;
            p->setProperty("contentY", qBound(originY, wanted, maxY));
            return;
        }
    }
    void clickShown(const QString& objectName) {
        CHECKED(reveal(objectName));
        CHECKED(m_harness->click(objectName));
    }

    static void collectUnnamed(QQuickItem* item, const QString& root, QStringList& unnamed) {
        static const QSet<QAccessible::Role> controls{
            QAccessible::Button, QAccessible::CheckBox, QAccessible::EditableText, QAccessible::ComboBox,
            QAccessible::Slider, QAccessible::ListItem, QAccessible::PageTab,      QAccessible::RadioButton};
        if (!item->isVisible())
            return;
        if (QAccessibleInterface* a = QAccessible::queryAccessibleInterface(item)) {
            const QString name = a->text(QAccessible::Name);
            if (controls.contains(a->role()) && name.trimmed().isEmpty())
                unnamed.append(root + ": " + item->metaObject()->className() + " " + item->objectName());
            for (const QString& shown : {name, a->text(QAccessible::Description)}) {
                if (shown.contains(QStringLiteral("sk-stored-secret")))
                    unnamed.append(root + ": a key shown by " + item->objectName());
            }
        }
        for (QQuickItem* child : item->childItems())
            collectUnnamed(child, root, unnamed);
    }

    // Focuses the field, replaces its text by typing, as a user would.
    void typeInto(const QString& objectName, const QString& text) {
        AppHarness& h = *m_harness;
        CHECKED(clickShown(objectName));
        QQuickItem* field = h.item(objectName);
        QTRY_VERIFY(field->hasActiveFocus());
        QTest::keyClick(field->window(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(field->window(), Qt::Key_Backspace);
        typeKeys(field->window(), text);
        QCOMPARE(field->property("text").toString(), text);
    }

    // QtTest types strings only into widgets; this one types ASCII into a Quick window.
    static void typeKeys(QWindow* window, const QString& text) {
        for (QChar c : text)
            QTest::keyClick(window, c.toLatin1());
    }

    QString statusText(const QString& provider) const {
        QQuickItem* status = m_harness->item("keyStatus_" + provider);
        return status ? status->childItems().last()->property("text").toString() : QString();
    }

    bool keyBarHasKey(int row) const {
        auto* bar = m_harness->find("apiKeyStatusBar")->property("model").value<APIKeyStatusModel*>();
        return bar->index(row).data(APIKeyStatusModel::HasKeyRole).toBool();
    }

    static LLMConfigForm* form(QObject* dialog) { return dialog->property("form").value<LLMConfigForm*>(); }

    std::optional<QString> setting(const QString& key) const {
        return m_harness->app()->store()->dbQueue().read(
            [&](DatabaseTransaction& db) { return AppSetting::getValue(key, db); });
    }
    std::optional<LLMConfig> config(const QString& id) const {
        return m_harness->app()->store()->dbQueue().read(
            [&](DatabaseTransaction& db) { return LLMConfig::fetchOne(db, id); });
    }
    int configCount() const {
        return int(m_harness->app()
                       ->store()
                       ->dbQueue()
                       .read([](DatabaseTransaction& db) { return LLMConfig::fetchAll(db); })
                       .size());
    }
    LLMConfig onlyConfigNamed(const QString& name) const {
        QList<LLMConfig> found;
        for (const LLMConfig& c : m_harness->app()->store()->dbQueue().read(
                 [](DatabaseTransaction& db) { return LLMConfig::fetchAll(db); })) {
            if (c.name == name)
                found.append(c);
        }
        return found.size() == 1 ? found.first() : LLMConfig();
    }

    std::unique_ptr<AppHarness> m_harness;
    QStringList m_events;
    QList<QUrl> m_openedUrls;
};

int main(int argc, char** argv) {
    PrivateRuntimeDir runtime;
    QApplication app(argc, argv);
    QQuickStyle::setStyle(QStringLiteral("Fusion"));
    TestSettings test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_settings.moc"
