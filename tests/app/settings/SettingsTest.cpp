// Both settings containers, offscreen with the real QML: what a user's clicks and keys store, and how
// many change reports reach the main window and the rest of the application.
#include "AppHarness.h"
#include "ComposeFixture.h"
#include "LogCapture.h"
#include "PrivateRuntimeDir.h"
#include "app/compose/ComposeViewModel.h"
#include "app/compose/ModelPickerModel.h"
#include "app/settings/LLMConfigForm.h"
#include "app/shell/APIKeyStatusModel.h"
#include "app/shell/MainViewModel.h"
#include "store/AppSetting.h"
#include "store/ConfigNotifier.h"
#include "store/DateCoding.h"
#include "store/LLMConfig.h"
#include "ui/Theme.h"

#include <QAccessible>
#include <QApplication>
#include <QDesktopServices>
#include <QQuickStyle>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QtQuickTest/quicktest.h>
#include <QtTest>

// Runs a helper that may record a QTest failure and returns from the calling test when it did. A
// QVERIFY inside a helper returns only from the helper, so without this the test would carry on
// against a screen in the wrong state. The do/while(false) wrapper makes the macro one statement,
// so it can follow an if without braces.
#define CHECKED(call)                                                                                        \
    do {                                                                                                     \
        call;                                                                                                \
        if (QTest::currentTestFailed())                                                                      \
            return;                                                                                          \
    } while (false)

// Each private slot is one test case that QTest::qExec runs in declaration order, with init before
// it and cleanup after it. m_events and m_openedUrls hold what a case observed, and m_harness
// holds the application under test.
class TestSettings : public QObject {
    Q_OBJECT

private slots:
    // Each case gets a new harness, so store contents, windows and counters never carry over from
    // the case before. The event list is emptied before the harness exists, so nothing from the
    // old harness can remain in it.
    void init() {
        // Any warning logged during a case now fails that case, so a QML binding or runtime
        // warning cannot pass unnoticed.
        QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
        m_events.clear();
        m_harness = std::make_unique<AppHarness>();
        // Opening an https URL through QDesktopServices now calls receiveUrl instead of starting a
        // browser, so a "get key" link can be checked without side effects. The slot is named as a
        // string, which is why receiveUrl is a public slot.
        QDesktopServices::setUrlHandler(QStringLiteral("https"), this, "receiveUrl");
        m_openedUrls.clear();
    }
    // The URL handler is removed while the test object still exists, then the harness and its
    // windows are destroyed.
    void cleanup() {
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
        m_harness.reset();
    }

    // A key typed into the Settings tab is stored only on Return or Save, exactly as typed, and
    // each save gives one report.
    void keyRowSavesAsTypedAndReportsOnce() {
        CHECKED(openSettingsTab());
        AppHarness& h = *m_harness;
        // QTRY_ polls the event loop until the condition holds or its timeout runs out, because
        // the QML items appear only after loading.
        QTRY_VERIFY(h.shows("keyField_openai"));
        QCOMPARE(statusText("openai"), QStringLiteral("Not set"));

        // The status and the hint follow the field before anything is stored; the key is only
        // "Configured" once it is saved.
        CHECKED(typeInto("keyField_openai", QStringLiteral("sk-test ")));
        // "Not saved" shows while the field holds text the store does not have yet.
        QCOMPARE(statusText("openai"), QStringLiteral("Not saved"));
        QVERIFY(h.shows("keyHint_openai"));
        // An empty optional means no row for the key exists yet. This differs from the stored
        // empty string checked further down.
        QCOMPARE(setting("openai-api-key"), std::optional<QString>());
        // Typing alone writes nothing and announces nothing.
        QVERIFY(m_events.isEmpty());

        // The accessible name identifies the field. The description must not echo the typed key to
        // a screen reader.
        QAccessibleInterface* field = QAccessible::queryAccessibleInterface(h.find("keyField_openai"));
        QVERIFY(field);
        QCOMPARE(field->text(QAccessible::Name), QStringLiteral("OpenAI API key"));
        QVERIFY(!field->text(QAccessible::Description).contains(QStringLiteral("sk-test")));

        // Return in the focused key field saves it. The trailing space survives, so nothing trims
        // the key before it is stored.
        QTest::keyClick(h.window(), Qt::Key_Return);
        QCOMPARE(setting("openai-api-key"), std::optional<QString>("sk-test "));
        QCOMPARE(statusText("openai"), QStringLiteral("Configured"));
        // One save gives exactly one step of the main window's counter, to 1, followed by one
        // application-wide notice.
        QCOMPARE(m_events, (QStringList{"configVersion 1", "vorelConfigChanged"}));
        // This test expects row 0 of the key bar to follow the openai key. The bar updates from
        // the notice, hence the polling.
        QTRY_VERIFY(keyBarHasKey(0)); // the bar follows the notification

        // "Save" on an emptied field stores the empty text, and the bar turns red again.
        CHECKED(typeInto("keyField_openai", QString()));
        QCOMPARE(statusText("openai"), QStringLiteral("Not saved"));
        CHECKED(clickShown("saveKey_openai"));
        QCOMPARE(statusText("openai"), QStringLiteral("Not set"));
        // Saving an emptied field stores an empty string rather than deleting the row, and the
        // status counts that as "Not set".
        QCOMPARE(setting("openai-api-key"), std::optional<QString>(""));
        // The second save adds a second counter step and notice, four entries in all.
        QCOMPARE(m_events.size(), 4);
        QTRY_VERIFY(!keyBarHasKey(0));

        CHECKED(clickShown("getKey_anthropic"));
        // The "get key" button opened exactly the provider's own key URL, caught by the handler
        // installed in init.
        QCOMPARE(m_openedUrls, QList<QUrl>{*LLMProvider(LLMProvider::anthropic).apiKeyURL()});
    }

    // Exclusion switches and checkboxes write at once, with no Save step.
    void exclusionsAreStoredAtOnce() {
        CHECKED(openSettingsTab());
        AppHarness& h = *m_harness;
        CHECKED(clickShown("excludeSwitch_ollama"));
        // The exclusion is stored as the text "true" under a key built from the provider name.
        QCOMPARE(setting("provider-excluded-ollama"), std::optional<QString>("true"));
        QCOMPARE(m_events, (QStringList{"configVersion 1", "vorelConfigChanged"}));

        CHECKED(clickShown("excludeCheck_openai"));
        QCOMPARE(statusText("openai"), QStringLiteral("Excluded"));
        // The second exclusion is a second announced write, giving four entries.
        QCOMPARE(m_events.size(), 4);
        // What the compose screen computes from the store on its next load.
        const auto store = h.app()->store();
        // The two lists are read in one transaction and returned as a pair, then split by a
        // structured binding.
        const auto [excluded, withKeys] = store->dbQueue().read([](DatabaseTransaction& db) {
            return std::pair(AppSetting::allExcludedProviders(db), AppSetting::providersWithKeys(db));
        });
        // The test relies on the first default configuration belonging to the openai provider.
        const LLMConfig gpt = LLMConfig::defaultConfigs().first();
        QCOMPARE(gpt.provider, QStringLiteral("openai"));
        // With openai excluded, unrunnableReason gives "provider excluded" for its default,
        // whatever keys are stored.
        QCOMPARE(gpt.unrunnableReason(excluded, withKeys), std::optional<QString>("provider excluded"));

        CHECKED(clickShown("excludeCheck_openai"));
        // Unchecking stores "false" instead of removing the setting.
        QCOMPARE(setting("provider-excluded-openai"), std::optional<QString>("false"));
        // With no key stored, the status falls back from "Excluded" to "Not set".
        QCOMPARE(statusText("openai"), QStringLiteral("Not set"));
    }

    // A key typed but not saved is never dropped without a word: leaving the section asks Save, Discard or
    // Cancel. Without unsaved keys a section switch goes ahead at once.
    void leavingASectionWithAnUnsavedKeyAsks() {
        // Section changes here are made by clicking the section buttons, with "API Keys" as the
        // first section shown.
        CHECKED(openSettingsTab());
        AppHarness& h = *m_harness;
        QCOMPARE(sectionTitle(), QStringLiteral("API Keys"));
        CHECKED(typeInto("keyField_groq", QStringLiteral("gsk-typed")));

        CHECKED(h.click("settingsSectionModels"));
        // Cancel keeps the current section and the typed text in place.
        CHECKED(answerLeave(2)); // Cancel
        QCOMPARE(sectionTitle(), QStringLiteral("API Keys"));
        QCOMPARE(h.find("keyField_groq")->property("text").toString(), QStringLiteral("gsk-typed"));

        CHECKED(h.click("settingsSectionModels"));
        // Discard switches sections and unloads the key section, so the typed text goes with it.
        CHECKED(answerLeave(1)); // Discard
        QTRY_VERIFY(h.shows("inlineLLMConfigSection"));
        QVERIFY(!h.find("inlineAPIKeySection"));
        QCOMPARE(sectionTitle(), QStringLiteral("Models"));
        // The key section is loaded again with an empty field, so no unsaved text is pending and
        // no question appears.
        CHECKED(h.click("settingsSectionAPIKeys")); // nothing to lose: no question
        QTRY_VERIFY(h.shows("keyField_groq"));
        // The discarded text is not restored when the key section returns.
        QCOMPARE(h.find("keyField_groq")->property("text").toString(), QString());
        QCOMPARE(setting("groq-api-key"), std::optional<QString>());
        // Neither the Cancel nor the Discard wrote or announced anything.
        QVERIFY(m_events.isEmpty());

        CHECKED(typeInto("keyField_groq", QStringLiteral("gsk-typed")));
        CHECKED(h.click("settingsSectionLocalModels"));
        // Save stores the typed key first, then the switch to Local Models goes ahead.
        CHECKED(answerLeave(0)); // Save
        QTRY_VERIFY(h.find("localModelsSection"));
        QCOMPARE(sectionTitle(), QStringLiteral("Local Models"));
        QCOMPARE(setting("groq-api-key"), std::optional<QString>("gsk-typed"));
        // The Save gives one counter step and one notice.
        QCOMPARE(m_events, (QStringList{"configVersion 1", "vorelConfigChanged"}));

        // A section's report tells its container only: what the application hears comes from the store,
        // so a saved change is never announced twice.
        QVERIFY(QMetaObject::invokeMethod(h.find("localModelsSection"), "changed"));
        QCOMPARE(m_events.size(), 2);
    }

    // The same question guards the tab itself: another tab, by click or shortcut, and closing the main
    // window with a key typed but not saved.
    void leavingTheSettingsTabWithAnUnsavedKeyAsks() {
        // The tab-level guard covers a keyboard shortcut, a tab click and closing the main window.
        CHECKED(openSettingsTab());
        AppHarness& h = *m_harness;
        // Counts quit requests, to tell whether closing the window really ended the application.
        QSignalSpy quit(&h.engine(), &QQmlEngine::quit);
        CHECKED(typeInto("keyField_groq", QStringLiteral("gsk-typed")));

        // Ctrl+1 leads away from the Settings tab, so the same leave question appears.
        QTest::keyClick(h.window(), Qt::Key_1, Qt::ControlModifier);
        CHECKED(answerLeave(2)); // Cancel
        QVERIFY(h.shows("inlineSettingsView"));
        QCOMPARE(h.find("keyField_groq")->property("text").toString(), QStringLiteral("gsk-typed"));

        // Closing is held back by the question. After Cancel the window stays visible and no quit
        // is requested.
        h.window()->close();
        CHECKED(answerLeave(2)); // Cancel
        QVERIFY(h.window()->isVisible());
        QCOMPARE(quit.count(), 0);

        // Clicking another tab and choosing Discard leaves Settings with nothing stored.
        CHECKED(h.click("tabHistory"));
        CHECKED(answerLeave(1)); // Discard
        QTRY_VERIFY(h.shows("historyView"));
        QCOMPARE(setting("groq-api-key"), std::optional<QString>());

        CHECKED(h.click("tabSettings"));
        QTRY_VERIFY(h.shows("keyField_groq"));
        CHECKED(typeInto("keyField_groq", QStringLiteral("gsk-kept")));
        // A second close with a new unsaved key; this time Save is chosen.
        h.window()->close();
        CHECKED(answerLeave(0)); // Save
        QCOMPARE(setting("groq-api-key"), std::optional<QString>("gsk-kept"));
        // The quit request comes after the key has been stored, and exactly once.
        QTRY_COMPARE(quit.count(), 1);
    }

    // A model configuration is added, edited, disabled and enabled, then deleted from the Settings
    // tab, with each step counted as one write.
    void inlineModelsAddEditToggleDelete() {
        CHECKED(openSettingsTab());
        AppHarness& h = *m_harness;
        CHECKED(h.click("settingsSectionModels"));
        // 45 is the number of configurations the harness's store starts with.
        QTRY_COMPARE(h.find("configCount")->property("text").toString(), QStringLiteral("45 models"));

        CHECKED(h.click("addModelButton"));
        QObject* add = h.find("addLLMConfigDialog");
        QTRY_VERIFY(add->property("opened").toBool());
        // The add dialog puts focus in the name field when it opens. Save stays disabled while
        // required fields are empty.
        QTRY_VERIFY(h.item("addNameField")->hasActiveFocus());
        QVERIFY(!h.item("addSaveButton")->isEnabled());
        // Tab follows the form.
        QTest::keyClick(h.window(), Qt::Key_Tab);
        QVERIFY(h.item("addProviderPicker")->hasActiveFocus());
        QTest::keyClick(h.window(), Qt::Key_Tab);
        QVERIFY(h.item("addModelIdField")->hasActiveFocus());

        // The provider is chosen through the form object, not through clicks on the picker; the
        // enum is passed as an int.
        form(add)->chooseProvider(int(LLMProvider::custom));
        // Custom shows a base URL field, hides the API key field and fills the name with "Custom".
        QTRY_VERIFY(h.shows("addBaseUrlField"));
        QVERIFY(!h.shows("addApiKeyField"));
        QCOMPARE(h.find("addNameField")->property("text").toString(), QStringLiteral("Custom"));
        CHECKED(typeInto("addBaseUrlField", QStringLiteral("http://127.0.0.1:8787/v1")));
        CHECKED(typeInto("addModelIdField", QStringLiteral("gpt-mock")));
        // Numbers are typed as text and stored as optional integer and double fields.
        CHECKED(typeInto("addMaxTokensField", QStringLiteral("256")));
        CHECKED(typeInto("addTempMinField", QStringLiteral("0.3")));
        CHECKED(h.click("addSaveButton"));
        QTRY_VERIFY(!add->property("visible").toBool());
        // Adding one configuration is one write: one counter step and one notice.
        QCOMPARE(m_events, (QStringList{"configVersion 1", "vorelConfigChanged"}));
        // onlyConfigNamed returns a default-constructed config unless exactly one row has that
        // name, so a duplicate would fail the checks below.
        const LLMConfig added = onlyConfigNamed(QStringLiteral("Custom"));
        QCOMPARE(added.provider, QStringLiteral("custom"));
        QCOMPARE(added.baseUrl, std::optional<QString>("http://127.0.0.1:8787/v1"));
        QCOMPARE(added.maxTokens, std::optional<qint64>(256));
        QCOMPARE(added.tempMin, std::optional<double>(0.3));
        // The count label follows the store, going from 45 to 46.
        QCOMPARE(h.find("configCount")->property("text").toString(), QStringLiteral("46 models"));
        // Custom is the catalogue's last provider, so its group ends the list.
        QTRY_VERIFY(h.item("configRow_" + added.id));

        // Edit: the first field has focus, Return saves.
        CHECKED(clickShown("editConfig_" + added.id));
        // Edit opens with the stored values filled in, the temperature shown as typed.
        QObject* edit = h.find("editLLMConfigDialog");
        QTRY_VERIFY(edit->property("opened").toBool());
        QCOMPARE(h.find("editNameField")->property("text").toString(), QStringLiteral("Custom"));
        QCOMPARE(h.find("editTempMinField")->property("text").toString(), QStringLiteral("0.3"));
        QTRY_VERIFY(h.item("editNameField")->hasActiveFocus());
        // Ctrl+A selects the whole name, so the typed text replaces it.
        QTest::keyClick(h.window(), Qt::Key_A, Qt::ControlModifier);
        typeKeys(h.window(), QStringLiteral("Mock"));
        // Return in the edit form saves and closes it.
        QTest::keyClick(h.window(), Qt::Key_Return);
        QTRY_VERIFY(!edit->property("visible").toBool());
        // The edit is the second write, giving four entries.
        QCOMPARE(m_events.size(), 4);
        QCOMPARE(config(added.id)->name, QStringLiteral("Mock"));

        // Each toggle click is a separate write, so disabling and enabling add four entries and
        // reach eight.
        CHECKED(clickShown("toggleConfig_" + added.id));
        QVERIFY(!config(added.id)->isEnabled);
        // While the configuration is disabled its button offers "Enable".
        QCOMPARE(h.find("toggleConfig_" + added.id)->property("text").toString(), QStringLiteral("Enable"));
        CHECKED(clickShown("toggleConfig_" + added.id));
        QVERIFY(config(added.id)->isEnabled);
        QCOMPARE(m_events.size(), 8);

        // Delete asks first; Cancel keeps the configuration.
        CHECKED(clickShown("deleteConfig_" + added.id));
        // In the delete confirmation, button 0 keeps the configuration and writes nothing.
        CHECKED(answerAlert("deleteConfirmation", 0));
        QVERIFY(config(added.id));
        QCOMPARE(m_events.size(), 8);
        CHECKED(clickShown("deleteConfig_" + added.id));
        // Button 1 deletes it, which is the fifth write and brings the entries to ten.
        CHECKED(answerAlert("deleteConfirmation", 1));
        QVERIFY(!config(added.id));
        QCOMPARE(m_events.size(), 10);
        QCOMPARE(h.find("configCount")->property("text").toString(), QStringLiteral("45 models"));
        // Five writes give counter value 5: the add, the edit, two toggles and the delete.
        QCOMPARE(h.find("mainView")->property("model").value<MainViewModel*>()->configVersion(), 5);
    }

    // Prices are typed in dollars per million tokens: what cannot be read is refused beside the fields and
    // nothing is saved; a good price is stored, shown in the list and typed back in the edit form.
    void pricesAreRefusedOrSavedAndListed() {
        // Prices go through the add and edit forms, where refused text is reported and valid text
        // is stored in micros.
        CHECKED(openSettingsTab());
        AppHarness& h = *m_harness;
        CHECKED(h.click("settingsSectionModels"));
        QTRY_COMPARE(h.find("configCount")->property("text").toString(), QStringLiteral("45 models"));
        CHECKED(h.click("addModelButton"));
        QObject* add = h.find("addLLMConfigDialog");
        QTRY_VERIFY(add->property("opened").toBool());
        CHECKED(typeInto("addNameField", QStringLiteral("Priced")));
        CHECKED(typeInto("addModelIdField", QStringLiteral("priced-model")));
        QVERIFY(h.shows("addInputPriceField") && h.shows("addOutputPriceField"));
        QVERIFY(!h.shows("addPriceError"));
        // The fields say what they take, in full.
        for (const char* name : {"addInputPriceField", "addOutputPriceField"}) {
            const QList<QQuickItem*> parts = h.item(name)->findChildren<QQuickItem*>();
            const auto placeholder = std::find_if(parts.cbegin(), parts.cend(), [](QQuickItem* part) {
                return part->property("text").toString() == QStringLiteral("$ per 1M tokens");
            });
            QVERIFY2(placeholder != parts.cend(), name);
            QVERIFY2(!(*placeholder)->property("truncated").toBool(), name);
        }

        // Each refused input is paired with the message expected after "Input price: ".
        const QList<std::pair<QString, QString>> refused{
            {"1,5", "Use a point for decimals, as in 1.5."},
            {"-1", "A price cannot be negative."},
            {"abc", "Enter dollars per million tokens, such as 2.50."},
            {"1e309", "Enter dollars per million tokens, such as 2.50."},
            {"12345678901234567890", "At most $1,000,000 per million tokens."}};
        // For each refused value the error shows, Save is disabled, Return leaves the dialog open
        // and nothing is added.
        for (const auto& [typed, message] : refused) {
            CHECKED(typeInto("addInputPriceField", typed));
            QTRY_VERIFY2(h.shows("addPriceError"), qPrintable(typed));
            QCOMPARE(h.find("addPriceError")->property("text").toString(), "Input price: " + message);
            QVERIFY(!h.item("addSaveButton")->isEnabled());
            QTest::keyClick(h.window(), Qt::Key_Return); // Return saves only what can be saved
            QVERIFY(add->property("visible").toBool());
            QCOMPARE(configCount(), 45);
        }
        // The input field still holds the last refused value, the long number. With both fields
        // wrong, the messages are joined input first, then output, with a space between.
        CHECKED(typeInto("addOutputPriceField", QStringLiteral("-2")));
        QCOMPARE(
            h.find("addPriceError")->property("text").toString(),
            "Input price: At most $1,000,000 per million tokens. Output price: A price cannot be negative.");

        CHECKED(typeInto("addInputPriceField", QStringLiteral("2.50")));
        CHECKED(typeInto("addOutputPriceField", QStringLiteral("10")));
        // Two valid prices clear the error line.
        QTRY_VERIFY(!h.shows("addPriceError"));
        CHECKED(h.click("addSaveButton"));
        QTRY_VERIFY(!add->property("visible").toBool());
        const LLMConfig added = onlyConfigNamed(QStringLiteral("Priced"));
        // Prices are stored as micros per million tokens: 2.50 × 1,000,000 = 2,500,000 and 10 ×
        // 1,000,000 = 10,000,000.
        QCOMPARE(added.inputPriceMicros, std::optional<qint64>(2'500'000));
        QCOMPARE(added.outputPriceMicros, std::optional<qint64>(10'000'000));
        QTRY_VERIFY(h.item("configPrice_" + added.id));
        // The list shows both prices with two decimals, input first.
        QCOMPARE(h.find("configPrice_" + added.id)->property("text").toString(),
                 QStringLiteral("$2.50 / $10.00"));
        // The price label's accessible name spells out which price is which.
        QAccessibleInterface* price =
            QAccessible::queryAccessibleInterface(h.item("configPrice_" + added.id));
        QVERIFY(price);
        QCOMPARE(price->text(QAccessible::Name),
                 QStringLiteral("Input $2.50, output $10.00 per million tokens"));

        // Editing shows the prices as they would be typed; emptying one makes it unknown again.
        CHECKED(clickShown("editConfig_" + added.id));
        QObject* edit = h.find("editLLMConfigDialog");
        QTRY_VERIFY(edit->property("opened").toBool());
        // The edit form shows the shortest form of each price, 2.5 and 10, not the list's
        // two-decimal form.
        QCOMPARE(h.find("editInputPriceField")->property("text").toString(), QStringLiteral("2.5"));
        QCOMPARE(h.find("editOutputPriceField")->property("text").toString(), QStringLiteral("10"));
        // Emptying a price field saves it as unknown (an empty optional) and leaves the other
        // price as it was.
        CHECKED(typeInto("editInputPriceField", QString()));
        CHECKED(h.click("editSaveButton"));
        QTRY_VERIFY(!edit->property("visible").toBool());
        QCOMPARE(config(added.id)->inputPriceMicros, std::optional<qint64>());
        QCOMPARE(config(added.id)->outputPriceMicros, std::optional<qint64>(10'000'000));
        // With the input price unknown, the row no longer shows its price label.
        QTRY_VERIFY(!h.shows("configPrice_" + added.id));
    }

    // A deleted default stays deleted when the defaults are seeded again (as at every start), until
    // "Restore Default Models".
    void deletedDefaultStaysDeletedUntilRestored() {
        // Deletes one default, seeds the defaults again by hand and checks the deletion holds
        // until an explicit restore.
        CHECKED(openSettingsTab());
        AppHarness& h = *m_harness;
        CHECKED(h.click("settingsSectionModels"));
        QTRY_COMPARE(h.find("configCount")->property("text").toString(), QStringLiteral("45 models"));
        // The first default's id is the same one its list row and buttons are named after.
        const QString gpt5 = LLMConfig::defaultConfigs().first().id;
        CHECKED(clickShown("deleteConfig_" + gpt5));
        CHECKED(answerAlert("deleteConfirmation", 1));
        QVERIFY(!config(gpt5));
        // Seeding is called directly, as a start would call it. The count stays 44 and no "GPT-5"
        // row comes back; the empty id is onlyConfigNamed's "not exactly one" result.
        h.app()->store()->seedDefaultConfigs();
        QCOMPARE(configCount(), 44);
        QCOMPARE(onlyConfigNamed(QStringLiteral("GPT-5")).id, QString());

        // Restore brings back the deleted default and reports how many it restored.
        CHECKED(clickShown("restoreDefaultsButton"));
        QCOMPARE(h.find("restoreDefaultsResult")->property("text").toString(),
                 QStringLiteral("1 default model restored"));
        QCOMPARE(configCount(), 45);
        QCOMPARE(onlyConfigNamed(QStringLiteral("GPT-5")).modelId, QStringLiteral("gpt-5"));
        QCOMPARE(h.find("configCount")->property("text").toString(), QStringLiteral("45 models"));
        // Four entries in all across the delete, the re-seed and the restore.
        QCOMPARE(m_events.size(), 4);
        // A second restore finds nothing missing, says so and adds no entries.
        CHECKED(clickShown("restoreDefaultsButton"));
        QCOMPARE(h.find("restoreDefaultsResult")->property("text").toString(),
                 QStringLiteral("Every default model is already there"));
        QCOMPARE(m_events.size(), 4);
    }

    // Escape on the add dialog writes nothing, and a failed insert is reported while the dialog
    // keeps what was typed.
    void dialogCancelsAndFailsWithoutWriting() {
        CHECKED(openSettingsTab());
        AppHarness& h = *m_harness;
        CHECKED(h.click("settingsSectionModels"));
        CHECKED(h.click("addModelButton"));
        QObject* add = h.find("addLLMConfigDialog");
        QTRY_VERIFY(add->property("opened").toBool());
        CHECKED(typeInto("addNameField", QStringLiteral("Never")));
        CHECKED(typeInto("addModelIdField", QStringLiteral("never")));
        // Escape closes the add dialog without saving the filled-in form.
        QTest::keyClick(h.window(), Qt::Key_Escape);
        QTRY_VERIFY(!add->property("visible").toBool());
        QCOMPARE(configCount(), 45);

        // An SQLite trigger aborts every insert into llmConfig with the message "disk is full", so
        // the next add fails inside the store.
        h.app()->store()->dbQueue().write([](DatabaseTransaction& db) {
            db.execute("CREATE TRIGGER refuse BEFORE INSERT ON llmConfig BEGIN SELECT RAISE(ABORT, 'disk is "
                       "full'); END");
        });
        CHECKED(h.click("addModelButton"));
        QTRY_VERIFY(add->property("opened").toBool());
        // After Escape, the reopened dialog starts empty instead of keeping the abandoned entry.
        QCOMPARE(h.find("addNameField")->property("text").toString(), QString()); // a fresh form
        CHECKED(typeInto("addNameField", QStringLiteral("Kept")));
        CHECKED(typeInto("addModelIdField", QStringLiteral("kept")));
        // Collects what is logged while it exists; take() returns those lines for the comparison
        // below.
        LogCapture out;
        CHECKED(h.click("addSaveButton"));
        // Exactly one log line: the fixed text followed by the database's own message.
        QCOMPARE(out.take(), QList<QByteArray>{"The model configuration could not be saved: disk is full"});
        // The alert splits the failure into a fixed message and the database text as informative
        // text.
        QCOMPARE(h.app()->alert()->message(), QStringLiteral("The model configuration could not be saved."));
        QCOMPARE(h.app()->alert()->informativeText(), QStringLiteral("disk is full"));
        QTRY_VERIFY(h.find("alertView")->property("opened").toBool());
        // Answering the alert leaves the dialog open with its text, and the store unchanged with
        // no notice.
        h.app()->alert()->answer(0);
        QVERIFY(add->property("visible").toBool());
        QCOMPARE(h.find("addNameField")->property("text").toString(), QStringLiteral("Kept"));
        QCOMPARE(configCount(), 45);
        QVERIFY(m_events.isEmpty());
    }

    // The settings window: what "Save All" and the Models tab store reaches the key bar and the compose
    // screen's picker at once, through the application-wide notification.
    void settingsWindowChangesReachTheApp() {
        // The separate settings window writes to the same store, so its changes reach the key bar
        // and the compose picker too.
        AppHarness& h = *m_harness;
        CHECKED(h.load());
        QTRY_VERIFY(h.shows("mainView"));
        // Recording starts once the main view exists, before the direct write below.
        CHECKED(record());
        // A row like one edited outside the app: an unknown provider spelling, no model id and the
        // same time for creation and update.
        LLMConfig stray;
        stray.id = newRecordId();
        stray.name = QStringLiteral("Hand-edited");
        stray.provider = QStringLiteral("Ollama");
        stray.createdAt = stray.updatedAt = currentDatabaseDate();
        // A key and the stray row are written in one transaction, counted below as a single write.
        h.app()->store()->dbQueue().write([&](DatabaseTransaction& db) {
            AppSetting::setValue(QStringLiteral("kept"), QStringLiteral("anthropic-api-key"), db);
            stray.insert(db);
        });
        // A write of the store is announced once, whoever made it.
        QCOMPARE(m_events, (QStringList{"configVersion 1", "vorelConfigChanged"}));

        // The action opens the settings window, whose fields carry the "window" prefix.
        h.trigger(QStringLiteral("settingsAction"));
        QTRY_VERIFY(h.shows("windowKeyField_openai"));
        QVERIFY(!keyBarHasKey(0));
        // Without an openai key the picker marks that provider's configuration "no API key".
        QTRY_COMPARE(pickerReason("openai"), QStringLiteral("no API key"));
        QCOMPARE(h.find("windowKeyField_anthropic")->property("text").toString(), QStringLiteral("kept"));
        // The anthropic field is emptied and an openai key typed, then everything is saved at
        // once.
        CHECKED(typeInto("windowKeyField_anthropic", QString()));
        CHECKED(typeInto("windowKeyField_openai", QStringLiteral("sk-w")));
        CHECKED(h.click("saveAllButton"));
        QVERIFY(h.shows("savedLabel"));
        QCOMPARE(setting("openai-api-key"), std::optional<QString>("sk-w"));
        // Save All skips empty fields, so the stored anthropic key is kept.
        QCOMPARE(setting("anthropic-api-key"), std::optional<QString>("kept")); // empty fields are skipped
        // Save All is the second write: counter value 2 and a second notice.
        QCOMPARE(m_events, (QStringList{"configVersion 1", "vorelConfigChanged", "configVersion 2",
                                        "vorelConfigChanged"}));
        QVERIFY(keyBarHasKey(0));
        // Once the key is saved, the picker's reason for openai becomes empty, meaning it can run.
        QTRY_COMPARE(pickerReason("openai"), QString());
        // The timeout is longer than QTRY's default, to leave room for the label's own delay.
        QTRY_VERIFY_WITH_TIMEOUT(!h.shows("savedLabel"), 5000); // the real two seconds

        // settingsTab1 is the window's Models tab; its rows carry the "windowConfigRow_" prefix.
        CHECKED(h.click("settingsTab1"));
        QTRY_VERIFY(h.item("windowConfigRow_" + stray.id));
        QCOMPARE(h.find("settingsTitle")->property("text").toString(), QStringLiteral("Models"));
        // A click on the row edits it; an unknown provider is shown as custom and saves without trouble.
        CHECKED(clickShown("windowConfigRow_" + stray.id));
        QObject* edit = h.find("editLLMConfigDialog");
        QTRY_VERIFY(edit->property("opened").toBool());
        // Save starts disabled because the stray row has no model id.
        QVERIFY(!h.item("editSaveButton")->isEnabled()); // empty model id
        CHECKED(typeInto("editModelIdField", QStringLiteral("fixed")));
        CHECKED(typeInto("editBaseUrlField", QStringLiteral("http://127.0.0.1:8787/v1")));
        CHECKED(h.click("editSaveButton"));
        QTRY_VERIFY(!edit->property("visible").toBool());
        // The unknown provider text is saved as "custom".
        QCOMPARE(config(stray.id)->provider, QStringLiteral("custom"));
        // The edit is the third write, six entries.
        QCOMPARE(m_events.size(), 6);

        CHECKED(h.click("windowAddModelButton"));
        QObject* add = h.find("addLLMConfigDialog");
        QTRY_VERIFY(add->property("opened").toBool());
        CHECKED(typeInto("addNameField", QStringLiteral("Window model")));
        CHECKED(typeInto("addModelIdField", QStringLiteral("w")));
        // Return goes to the window that holds the field. Here the dialog is shown over the
        // settings window, not the main one.
        QTest::keyClick(h.item("addModelIdField")->window(), Qt::Key_Return);
        QTRY_VERIFY(!add->property("visible").toBool());
        const LLMConfig added = onlyConfigNamed(QStringLiteral("Window model"));
        // Adding is the fourth write.
        QCOMPARE(m_events.size(), 8);
        CHECKED(clickShown("windowDeleteConfig_" + added.id));
        CHECKED(answerAlert("windowDeleteConfirmation", 1));
        QVERIFY(!config(added.id));
        QCOMPARE(m_events.size(), 10);
        // Five writes give value 5: the direct write, Save All, the edit, the add and the delete.
        QCOMPARE(h.find("mainView")->property("model").value<MainViewModel*>()->configVersion(), 5);

        // A failure while the window is shown is told in the window, not behind it.
        h.app()->store()->dbQueue().write([](DatabaseTransaction& db) {
            db.execute("CREATE TRIGGER refuse BEFORE INSERT ON llmConfig BEGIN SELECT RAISE(ABORT, 'disk is "
                       "full'); END");
        });
        CHECKED(h.click("windowAddModelButton"));
        QTRY_VERIFY(add->property("opened").toBool());
        CHECKED(typeInto("addNameField", QStringLiteral("Refused")));
        CHECKED(typeInto("addModelIdField", QStringLiteral("r")));
        LogCapture out;
        CHECKED(h.click("addSaveButton"));
        // The failure is logged once.
        QCOMPARE(out.take().size(), 1);
        QTRY_VERIFY(h.find("settingsAlertView")->property("opened").toBool());
        QCOMPARE(h.app()->settingsAlert()->message(),
                 QStringLiteral("The model configuration could not be saved."));
        // The error appears in the settings window's own alert; the main window's alert stays
        // inactive.
        QVERIFY(!h.app()->alert()->active());
        h.app()->settingsAlert()->answer(0);
        QTRY_VERIFY(!h.find("settingsAlertView")->property("opened").toBool());
        // Answering the alert leaves the add dialog open.
        QVERIFY(add->property("visible").toBool()); // what was typed stays
    }

    // Leaving the window's "API Keys" tab, or closing the window, with a key typed but not saved asks
    // first; Escape closes the window.
    void settingsWindowAsksBeforeDroppingAKey() {
        // A key typed in the settings window guards leaving its API Keys tab and closing the
        // window.
        AppHarness& h = *m_harness;
        CHECKED(h.load());
        QTRY_VERIFY(h.shows("mainView"));
        h.trigger(QStringLiteral("settingsAction"));
        QTRY_VERIFY(h.shows("windowKeyField_gemini"));
        // The settings view lives in its own window, so keys for it are sent there.
        QQuickWindow* window = h.item("settingsView")->window();
        CHECKED(typeInto("windowKeyField_gemini", QStringLiteral("g-typed")));

        CHECKED(h.click("settingsTab1"));
        // Cancel keeps the API Keys tab, both as its title and as tab index 0, along with the
        // typed text.
        CHECKED(answerAlert("leaveSettingsWindowAlert", 2)); // Cancel
        QCOMPARE(h.find("settingsTitle")->property("text").toString(), QStringLiteral("API Keys"));
        QCOMPARE(h.find("settingsTabBar")->property("currentIndex").toInt(), 0);
        QCOMPARE(h.find("windowKeyField_gemini")->property("text").toString(), QStringLiteral("g-typed"));

        CHECKED(h.click("settingsCloseButton"));
        // The close button asks the same question; Cancel keeps the window open.
        CHECKED(answerAlert("leaveSettingsWindowAlert", 2)); // Cancel: the window stays
        QVERIFY(window->isVisible());
        // Escape asks too. Save stores the key and then closes the window.
        QTest::keyClick(window, Qt::Key_Escape);
        CHECKED(answerAlert("leaveSettingsWindowAlert", 0)); // Save, then close
        QTRY_VERIFY(!window->isVisible());
        QCOMPARE(setting("gemini-api-key"), std::optional<QString>("g-typed"));

        // Nothing typed: Escape closes at once, also from a field; an open dialog takes Escape first.
        h.trigger(QStringLiteral("settingsAction"));
        QTRY_VERIFY(h.shows("windowKeyField_gemini"));
        // The reopened window shows the key saved before it closed.
        QCOMPARE(h.find("windowKeyField_gemini")->property("text").toString(), QStringLiteral("g-typed"));
        CHECKED(h.click("settingsTab1"));
        QTRY_VERIFY(h.shows("windowAddModelButton"));
        CHECKED(h.click("windowAddModelButton"));
        QObject* add = h.find("addLLMConfigDialog");
        QTRY_VERIFY(add->property("opened").toBool());
        // The first Escape closes only the dialog; the window stays.
        QTest::keyClick(window, Qt::Key_Escape);
        QTRY_VERIFY(!add->property("visible").toBool());
        QVERIFY(window->isVisible());
        // The second Escape, with nothing unsaved and no dialog open, closes the window.
        QTest::keyClick(window, Qt::Key_Escape);
        QTRY_VERIFY(!window->isVisible());
    }

    // A new user's first run: a custom endpoint added and a provider excluded in the Settings tab reach
    // the compose screen without a restart, and the new configuration runs.
    void newUserAddsAnEndpointAndRunsIt() {
        // A local HTTP server answers the chat requests through the answerByModel handler and
        // records every request it gets.
        LoopbackServer server;
        server.setHandler(answerByModel);
        CHECKED(openSettingsTab());
        AppHarness& h = *m_harness;
        // A larger window gives room for the compose screen's controls.
        h.window()->resize(1300, 860);
        CHECKED(h.click("settingsSectionModels"));
        CHECKED(h.click("addModelButton"));
        QObject* add = h.find("addLLMConfigDialog");
        QTRY_VERIFY(add->property("opened").toBool());
        // The provider is chosen through the form, then the fields are filled as a user would.
        form(add)->chooseProvider(int(LLMProvider::custom));
        CHECKED(typeInto("addNameField", QStringLiteral("Loopback")));
        CHECKED(typeInto("addModelIdField", QStringLiteral("mock-e2e")));
        // The base URL points at the loopback server with a "/v1" path.
        CHECKED(typeInto("addBaseUrlField", server.baseUrl() + "/v1"));
        CHECKED(h.click("addSaveButton"));
        QTRY_VERIFY(!add->property("visible").toBool());
        const LLMConfig added = onlyConfigNamed(QStringLiteral("Loopback"));
        QVERIFY(!added.id.isEmpty());
        CHECKED(h.click("settingsSectionAPIKeys"));
        CHECKED(clickShown("excludeCheck_openai"));
        // The add and the exclusion are two writes, four entries.
        QCOMPARE(m_events.size(), 4);

        CHECKED(h.click("tabCompose"));
        auto* compose = h.find("composeView")->property("model").value<ComposeViewModel*>();
        QVERIFY(compose);
        // Finds a configuration's reason by config id. "not listed" tells a missing row apart from
        // an empty reason, which means runnable.
        const auto reasonOf = [compose](const QString& id) {
            for (int row = 0; row < compose->picker()->rowCount(); ++row) {
                const QModelIndex at = compose->picker()->index(row);
                if (at.data(ModelPickerModel::ConfigIdRole).toString() == id)
                    return at.data(ModelPickerModel::UnrunnableReasonRole).toString();
            }
            return QStringLiteral("not listed");
        };
        // The compose picker updates after the notice, so the new endpoint becomes runnable
        // without a reload.
        QTRY_COMPARE(reasonOf(added.id), QString());
        // The excluded provider's default is marked as such in the picker.
        QCOMPARE(reasonOf(LLMConfig::defaultConfigs().first().id), QStringLiteral("provider excluded"));

        // The prompt is typed first, then the picker is filtered down to the new configuration's
        // row.
        CHECKED(h.click("userPromptEditorArea"));
        typeKeys(h.window(), QStringLiteral("Hello"));
        CHECKED(h.click("pickerFilter"));
        typeKeys(h.window(), QStringLiteral("mock-e2e"));
        // The filter leaves exactly one row.
        QTRY_COMPARE(compose->picker()->rowCount(), 1);
        CHECKED(h.click("modelRow-" + added.id));
        CHECKED(h.click("runButton"));
        QTRY_VERIFY(h.shows("resultsView"));
        auto* results = h.find("resultsView")->property("model").value<ResultsViewModel*>();
        // The endpoint is the only configuration that can run, so it also becomes the default judge: the
        // answer and the judge's call both go to it, and nothing goes anywhere the user did not set up.
        QTRY_COMPARE(server.requests().size(), 2);
        // Each request uses the chat completions path under the base URL and names the model id
        // typed in the form.
        for (const auto& request : server.requests()) {
            QCOMPARE(request.path, QStringLiteral("/v1/chat/completions"));
            QCOMPARE(bodyOf(request).value("model").toString(), QStringLiteral("mock-e2e"));
        }
        // Waits until the run is over.
        QTRY_VERIFY(!results->isRunning());
    }

    // What a screen reader finds: every visible control of both containers and the add dialog has a name,
    // and no name or description carries a key.
    void everyControlHasAName() {
        // Every visible control has a name, and no accessible text carries the stored key.
        CHECKED(openSettingsTab());
        AppHarness& h = *m_harness;
        // A stored key whose text must never show up in any name or description.
        h.app()->store()->dbQueue().write([](DatabaseTransaction& db) {
            AppSetting::setValue(QStringLiteral("sk-stored-secret"), QStringLiteral("openai-api-key"), db);
        });
        QStringList unnamed;
        // Resolves the root to an item, or to a popup's content item, waits for layout, then adds
        // each finding to unnamed.
        const auto check = [&](const QString& root) {
            QTRY_VERIFY(h.find(root));
            // A dialog is a popup; its controls hang under its content item.
            QQuickItem* item =
                h.item(root) ? h.item(root) : h.find(root)->property("contentItem").value<QQuickItem*>();
            QVERIFY(item);
            // Waits until pending polish is done, so visibility and layout are final before the
            // tree is walked.
            QVERIFY(QQuickTest::qWaitForPolish(item->window()));
            collectUnnamed(item, root, unnamed);
        };
        CHECKED(h.click("settingsSectionModels"));
        CHECKED(check("inlineSettingsView"));
        CHECKED(h.click("addModelButton"));
        QTRY_VERIFY(h.find("addLLMConfigDialog")->property("opened").toBool());
        CHECKED(check("addLLMConfigDialog"));
        // Escape closes the dialog before the section changes.
        QTest::keyClick(h.window(), Qt::Key_Escape);
        CHECKED(h.click("settingsSectionAPIKeys"));
        CHECKED(check("inlineSettingsView"));
        h.trigger(QStringLiteral("settingsAction"));
        // The window's key section and then its Models tab are walked too.
        CHECKED(check("apiKeySection"));
        CHECKED(h.click("settingsTab1"));
        CHECKED(check("settingsView"));
        // An empty list means no unnamed control and no exposed key in any root checked.
        QCOMPARE(unnamed, QStringList());
    }

    // On a dark palette the fields ("Filter models", the key fields, the form's fields) and the checkboxes
    // show an edge that stands 3:1 from their inside, and a disabled "Save" is not drawn in the accent.
    void darkPaletteOutlinesFieldsAndDimsDisabledButtons() {
        // Sets a dark palette on the application before loading, then samples drawn pixels.
        const QPalette before = QGuiApplication::palette();
        // The guard puts the old palette back even when a check returns early, so later cases
        // start with it.
        const auto restore = qScopeGuard([&] { QGuiApplication::setPalette(before); });
        QPalette dark = before;
        // Active and Inactive groups get the same colours. For Disabled, only Button and
        // ButtonText are set.
        for (auto group : {QPalette::Active, QPalette::Inactive}) {
            dark.setColor(group, QPalette::Window, QColor(0x35, 0x35, 0x35));
            dark.setColor(group, QPalette::Button, QColor(0x35, 0x35, 0x35));
            dark.setColor(group, QPalette::Base, QColor(0x2d, 0x2d, 0x2d));
            for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
                dark.setColor(group, role, QColor(0xee, 0xee, 0xec));
        }
        dark.setColor(QPalette::Disabled, QPalette::Button, QColor(0x35, 0x35, 0x35));
        dark.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(0x91, 0x91, 0x90));
        // The palette is set before the app loads, so the QML starts with it.
        QGuiApplication::setPalette(dark);

        AppHarness& h = *m_harness;
        CHECKED(h.load());
        QTRY_VERIFY(h.shows("pickerFilter"));
        CHECKED(checkEdge(h.item("pickerFilter")));
        CHECKED(h.click("tabSettings"));
        QTRY_VERIFY(h.shows("keyField_openai"));
        CHECKED(checkEdge(h.item("keyField_openai")));
        CHECKED(checkEdge(h.item("excludeCheck_openai")->property("indicator").value<QQuickItem*>()));

        CHECKED(h.click("settingsSectionModels"));
        CHECKED(h.click("addModelButton"));
        QTRY_VERIFY(h.find("addLLMConfigDialog")->property("opened").toBool());
        CHECKED(checkEdge(h.item("addModelIdField")));
        QQuickItem* save = h.item("addSaveButton");
        QVERIFY(!save->isEnabled());
        QVERIFY(QQuickTest::qWaitForPolish(h.window()));
        // A pixel 3 px inside the disabled Save button, at mid-height, must have less than 1.5
        // contrast with the window colour set above, so its fill is close to the background.
        const QImage shot = h.window()->grabWindow();
        const QPointF inside = save->mapToScene(QPointF(3, save->height() / 2));
        const QColor fill = shot.pixelColor(inside.toPoint());
        QVERIFY2(Theme::contrastRatio(fill, QColor(0x35, 0x35, 0x35)) < 1.5,
                 qPrintable("a disabled button filled with " + fill.name()));
    }

    // Pictures for a person to look at: VOREL_SETTINGS_SHOTS=<folder> writes them, with the main window
    // at VOREL_SETTINGS_SHOTS_SIZE (e.g. 1024x726) when given.
    void screenshots() {
        // Without the variable the case is skipped, so a normal run writes no files.
        const QString folder = qEnvironmentVariable("VOREL_SETTINGS_SHOTS");
        if (folder.isEmpty())
            QSKIP("VOREL_SETTINGS_SHOTS is not set");
        AppHarness& h = *m_harness;
        CHECKED(h.load());
        QTRY_VERIFY(h.shows("mainView"));
        // The size is split at 'x'. Anything other than two parts leaves the window size as it is.
        const QStringList size = qEnvironmentVariable("VOREL_SETTINGS_SHOTS_SIZE").split('x');
        if (size.size() == 2)
            h.window()->resize(size[0].toInt(), size[1].toInt());
        // Adds a disabled configuration with a very long name and model id, a saved key and an
        // excluded provider, so these states appear in the pictures.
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
        // Waits for polish and 100 ms more before grabbing. A failed save of the PNG fails the
        // case.
        const auto shoot = [&](QQuickWindow* window, const QString& name) {
            QVERIFY(QQuickTest::qWaitForPolish(window));
            QTest::qWait(100);
            QVERIFY(window->grabWindow().save(folder + "/" + name + ".png"));
        };
        CHECKED(shoot(h.window(), "compose"));
        CHECKED(h.click("tabSettings"));
        QTRY_VERIFY(h.shows("keyField_anthropic"));
        CHECKED(typeInto("keyField_anthropic", QStringLiteral("sk-ant ")));
        CHECKED(shoot(h.window(), "inline-keys"));
        // Scrolls so that the last exclusion switch is in view for its picture.
        CHECKED(reveal("excludeSwitch_custom"));
        CHECKED(shoot(h.window(), "inline-filters"));
        CHECKED(h.click("settingsSectionModels"));
        CHECKED(shoot(h.window(), "inline-leave-alert"));
        // Cancels the leave question, then saves the typed key, so the next section change asks
        // nothing.
        CHECKED(answerLeave(2));
        CHECKED(clickShown("saveKey_anthropic"));
        CHECKED(h.click("settingsSectionModels"));
        QTRY_VERIFY(h.shows("configList"));
        CHECKED(shoot(h.window(), "inline-models"));
        // Opens the delete confirmation for the second default, confirms it and then restores the
        // defaults for the next picture.
        CHECKED(clickShown("deleteConfig_" + LLMConfig::defaultConfigs().at(1).id));
        QTRY_VERIFY(h.find("deleteConfirmation")->property("opened").toBool());
        CHECKED(shoot(h.window(), "inline-delete-confirmation"));
        CHECKED(answerAlert("deleteConfirmation", 1));
        CHECKED(clickShown("restoreDefaultsButton"));
        CHECKED(shoot(h.window(), "inline-models-restored"));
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
        // The settings window is reached through its key section.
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
    // Called by QDesktopServices for each https URL opened while the handler installed in init is
    // active.
    void receiveUrl(const QUrl& url) { m_openedUrls.append(url); }

private:
    // Loads the app, starts recording, then opens the Settings tab. Entries therefore cover only
    // what the case does after loading.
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
        // The main view's model holds the counter that every announced write steps.
        auto* main = m_harness->find("mainView")->property("model").value<MainViewModel*>();
        QVERIFY(main);
        // Each change is recorded with the counter value it reached.
        connect(main, &MainViewModel::configVersionChanged, this,
                [this, main] { m_events.append("configVersion " + QString::number(main->configVersion())); });
        // The window is the connection's context, so the connection ends when that window is
        // destroyed. The notifier itself persists across cases, and this keeps an old harness from
        // adding notices to a later case.
        connect(&ConfigNotifier::instance(), &ConfigNotifier::vorelConfigChanged, m_harness->window(),
                [this] { m_events.append(QStringLiteral("vorelConfigChanged")); });
    }

    // The item's left edge, as drawn, stands 3:1 from its inside (a few pixels in, at mid-height).
    void checkEdge(QQuickItem* item) {
        // Waits for polish, grabs the window and compares the drawn left edge with a pixel inside
        // the item.
        QVERIFY(item);
        QVERIFY(QQuickTest::qWaitForPolish(item->window()));
        const QImage shot = item->window()->grabWindow();
        // The edge is sampled at x 0 at mid-height, the inside at (4, 4). Both points are in item
        // coordinates mapped to the scene.
        const QPointF left = item->mapToScene(QPointF(0, item->height() / 2));
        const QColor inside = shot.pixelColor(item->mapToScene(QPointF(4, 4)).toPoint());
        double best = 1;
        QString seen;
        // Samples the rounded edge pixel and one on each side and keeps the highest ratio. An edge
        // that falls between pixels still counts.
        for (int dx = -1; dx <= 1; ++dx) {
            const QColor edge = shot.pixelColor(QPoint(qRound(left.x()) + dx, qRound(left.y())));
            best = std::max(best, Theme::contrastRatio(edge, inside));
            seen += edge.name() + " ";
        }
        // On failure, the message names the item, the three edge colours, the inside colour and
        // the best ratio.
        QVERIFY2(best >= 3.0, qPrintable(item->objectName() + ": edge " + seen + "on " + inside.name() +
                                         ", contrast " + QString::number(best)));
    }

    // The Settings tab's section title, used to tell which section is showing.
    QString sectionTitle() const {
        return m_harness->find("settingsSectionTitle")->property("text").toString();
    }

    // Depth-first search through visual children for the first item with that objectName. A null
    // start gives null.
    static QQuickItem* below(QQuickItem* item, const QString& name) {
        if (!item)
            return nullptr;
        if (item->objectName() == name)
            return item;
        for (QQuickItem* child : item->childItems()) {
            if (QQuickItem* found = below(child, name))
                return found;
        }
        return nullptr;
    }

    // Waits for the alert popup of that name and clicks its button `index`, as a user would.
    // The answer may take the popup's screen away with it (leaving the tab), and the popup with it.
    void answerAlert(const QString& popupName, int index) {
        // A QPointer goes null when its object is destroyed, so the final check stays valid if the
        // answer destroys the popup.
        QPointer<QObject> popup;
        // The popup is looked up again on every poll until it exists and is opened.
        QTRY_VERIFY((popup = m_harness->find(popupName)) && popup->property("opened").toBool());
        QQuickItem* button = below(popup->property("contentItem").value<QQuickItem*>(),
                                   "alertButton" + QString::number(index));
        QVERIFY2(button, qPrintable("no button " + QString::number(index) + " in " + popupName));
        // Polish is waited for so the button's size and position are final before its centre is
        // computed.
        QVERIFY(QQuickTest::qWaitForPolish(button->window()));
        // A real mouse click at the button's centre in its own window.
        QTest::mouseClick(button->window(), Qt::LeftButton, {},
                          button->mapToScene(QPointF(button->width() / 2, button->height() / 2)).toPoint());
        // Done once the popup is gone or hidden.
        QTRY_VERIFY(!popup || !popup->property("visible").toBool());
    }
    // The question asked on leaving the Settings tab's key section: 0 Save, 1 Discard, 2 Cancel.
    void answerLeave(int index) { answerAlert("leaveSettingsAlert", index); }

    // Scrolls the item's scroll area so that the item is in view, as a user would before clicking it.
    void reveal(const QString& objectName) {
        // Waits for the item, then waits for layout so its geometry is final.
        QTRY_VERIFY2(m_harness->item(objectName), qPrintable("no item " + objectName));
        QQuickItem* target = m_harness->item(objectName);
        QVERIFY(QQuickTest::qWaitForPolish(target->window()));
        // Only the nearest Flickable ancestor is scrolled. If the item already fits there, nothing
        // moves.
        for (QQuickItem* p = target->parentItem(); p; p = p->parentItem()) {
            if (!p->inherits("QQuickFlickable"))
                continue;
            // The item's rectangle in the Flickable's coordinates tells whether its top and bottom
            // are in view.
            const QRectF inView = target->mapRectToItem(p, QRectF(0, 0, target->width(), target->height()));
            if (inView.top() >= 0 && inView.bottom() <= p->height())
                return;
            const qreal originY = p->property("originY").toReal();
            // The furthest scroll is originY + max(0, contentHeight − height). For example,
            // content 1000 high in a view 400 high, with originY 0, gives 600.
            const qreal maxY = originY + qMax(0.0, p->property("contentHeight").toReal() - p->height());
            // Centres the item: current contentY + item centre − half the view. From contentY 0, a
            // centre at 700 in a 400 view gives 500.
            const qreal wanted = p->property("contentY").toReal() + inView.center().y() - p->height() / 2;
            // The target is clamped to the range, so the view never scrolls past its content.
            p->setProperty("contentY", qBound(originY, wanted, maxY));
            return;
        }
    }
    // Scrolls the item into view first, so the click lands on it as a user's would.
    void clickShown(const QString& objectName) {
        CHECKED(reveal(objectName));
        CHECKED(m_harness->click(objectName));
    }

    // Adds visible controls whose trimmed name is empty, and any item whose name or description
    // contains the stored key, to unnamed.
    static void collectUnnamed(QQuickItem* item, const QString& root, QStringList& unnamed) {
        // Only these accessible roles count as controls that need a name.
        static const QSet<QAccessible::Role> controls{
            QAccessible::Button, QAccessible::CheckBox, QAccessible::EditableText, QAccessible::ComboBox,
            QAccessible::Slider, QAccessible::ListItem, QAccessible::PageTab,      QAccessible::RadioButton};
        // An invisible item is skipped together with all its children.
        if (!item->isVisible())
            return;
        if (QAccessibleInterface* a = QAccessible::queryAccessibleInterface(item)) {
            const QString name = a->text(QAccessible::Name);
            // Each entry names the root, the item's class and its objectName, to locate it.
            if (controls.contains(a->role()) && name.trimmed().isEmpty())
                unnamed.append(root + ": " + item->metaObject()->className() + " " + item->objectName());
            // The name and the description are both searched for the stored key.
            for (const QString& shown : {name, a->text(QAccessible::Description)}) {
                if (shown.contains(QStringLiteral("sk-stored-secret")))
                    unnamed.append(root + ": a key shown by " + item->objectName());
            }
        }
        // Children are visited whether or not the item has an accessible interface.
        for (QQuickItem* child : item->childItems())
            collectUnnamed(child, root, unnamed);
    }

    // Focuses the field, replaces its text by typing, as a user would.
    void typeInto(const QString& objectName, const QString& text) {
        // Clicks the field into view and focus, clears it, types the text, then checks that the
        // field holds exactly that text.
        AppHarness& h = *m_harness;
        CHECKED(clickShown(objectName));
        QQuickItem* field = h.item(objectName);
        QTRY_VERIFY(field->hasActiveFocus());
        // Ctrl+A then Backspace empties the field. With empty text, the field is left empty.
        QTest::keyClick(field->window(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(field->window(), Qt::Key_Backspace);
        typeKeys(field->window(), text);
        // A field that trims or filters input fails this exact comparison.
        QCOMPARE(field->property("text").toString(), text);
    }

    // QtTest types strings only into widgets; this one types ASCII into a Quick window.
    static void typeKeys(QWindow* window, const QString& text) {
        // Characters outside Latin-1 become 0 under toLatin1, so callers pass ASCII only.
        for (QChar c : text)
            QTest::keyClick(window, c.toLatin1());
    }

    // The status text is read from the last child of the provider's status item. Without that item
    // it is empty.
    QString statusText(const QString& provider) const {
        QQuickItem* status = m_harness->item("keyStatus_" + provider);
        return status ? status->childItems().last()->property("text").toString() : QString();
    }

    // Why the compose screen's picker cannot run the provider's first configuration ("" when it can).
    QString pickerReason(const QString& provider) const {
        // Returns the reason from the first picker row for that provider, or "(no row)" when there
        // is none.
        auto* compose = m_harness->find("composeView")->property("model").value<ComposeViewModel*>();
        ModelPickerModel* picker = compose->picker();
        for (int row = 0; row < picker->rowCount(); ++row) {
            if (picker->index(row).data(ModelPickerModel::ProviderRole).toString() == provider)
                return picker->index(row).data(ModelPickerModel::UnrunnableReasonRole).toString();
        }
        return QStringLiteral("(no row)");
    }

    bool keyBarHasKey(int row) const {
        // Reads HasKeyRole of one row of the key bar's model.
        auto* bar = m_harness->find("apiKeyStatusBar")->property("model").value<APIKeyStatusModel*>();
        return bar->index(row).data(APIKeyStatusModel::HasKeyRole).toBool();
    }

    // The dialog's form object, through its "form" property.
    static LLMConfigForm* form(QObject* dialog) { return dialog->property("form").value<LLMConfigForm*>(); }

    // An empty optional when the key has no row; otherwise the stored text, which may be empty.
    std::optional<QString> setting(const QString& key) const {
        return m_harness->app()->store()->dbQueue().read(
            [&](DatabaseTransaction& db) { return AppSetting::getValue(key, db); });
    }
    // An empty optional when no configuration has that id, which the delete checks rely on.
    std::optional<LLMConfig> config(const QString& id) const {
        return m_harness->app()->store()->dbQueue().read(
            [&](DatabaseTransaction& db) { return LLMConfig::fetchOne(db, id); });
    }
    // Counts every stored configuration, disabled ones included.
    int configCount() const {
        return int(m_harness->app()
                       ->store()
                       ->dbQueue()
                       .read([](DatabaseTransaction& db) { return LLMConfig::fetchAll(db); })
                       .size());
    }
    // A default LLMConfig, with an empty id, unless exactly one row has that name.
    LLMConfig onlyConfigNamed(const QString& name) const {
        QList<LLMConfig> found;
        for (const LLMConfig& c : m_harness->app()->store()->dbQueue().read(
                 [](DatabaseTransaction& db) { return LLMConfig::fetchAll(db); })) {
            if (c.name == name)
                found.append(c);
        }
        return found.size() == 1 ? found.first() : LLMConfig();
    }

    // Rebuilt in init and destroyed in cleanup, so each case has its own application and store.
    std::unique_ptr<AppHarness> m_harness;
    // Counter steps and notices, in the order they arrived.
    QStringList m_events;
    // URLs caught by receiveUrl since init.
    QList<QUrl> m_openedUrls;
};

int main(int argc, char** argv) {
    // Created before the QApplication and kept alive for the whole run.
    PrivateRuntimeDir runtime;
    QApplication app(argc, argv);
    // The style must be chosen before any QML loads; Fusion is used for every case.
    QQuickStyle::setStyle(QStringLiteral("Fusion"));
    TestSettings test;
    // Runs every private-slot case and returns the number of failures as the exit code.
    return QTest::qExec(&test, argc, argv);
}

#include "SettingsTest.moc"
