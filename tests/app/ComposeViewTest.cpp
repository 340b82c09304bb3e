#include "AppHarness.h"
#include "ComposeFixture.h"
#include "app/compose/ComposeViewModel.h"
#include "app/results/ResultsViewModel.h"
#include "app/shell/MainViewModel.h"
#include "store/DatabaseQueue.h"

#include <QApplication>
#include <QQuickStyle>
#include <QtQuickTest/quicktest.h>
#include <QtTest>

// Stops the test at once when a harness helper has already failed.
#define CHECKED(call)                                                                                        \
    do {                                                                                                     \
        call;                                                                                                \
        if (QTest::currentTestFailed())                                                                      \
            return;                                                                                          \
    } while (false)

namespace {

// What keyClicks does for widgets: one key press per character (ASCII only).
void typeText(QWindow* window, const QString& text) {
    for (QChar c : text)
        QTest::keyClick(window, c.toLatin1());
}

} // namespace

// The compose screen in the real application window, offscreen, against a loopback provider. Set
// VOREL_COMPOSE_SHOTS to a folder to keep a PNG of each stage for looking at.
class TestComposeView : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QQuickStyle::setStyle(QStringLiteral("Fusion")); }
    void init() {
        QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
        m_harness = std::make_unique<AppHarness>();
    }
    void cleanup() { m_harness.reset(); }

    void composeRunGoBackAndRunVariants() {
        AppHarness& h = *m_harness;
        LoopbackServer server;
        bool hold = true;
        server.setHandler([&hold](const RecordedRequest& request) {
            ScriptedResponse response = answerByModel(request);
            if (hold)
                response.delivery = ScriptedResponse::Delivery::held;
            return response;
        });
        CHECKED(h.load());
        QTRY_VERIFY(h.shows("composeView"));
        h.window()->resize(1300, 860);

        const QString v1 = server.baseUrl() + "/v1";
        AppDatabase& db = *h.app()->store();
        QStringList mockIds;
        for (int i = 1; i <= 3; ++i) {
            const LLMConfig c =
                makeConfig("Mock " + QString::number(i), "custom", "mock-" + QString::number(i), v1, 500 + i);
            insertConfig(db, c);
            mockIds << c.id;
        }
        const LLMConfig claude = makeConfig("Loopback Claude", "anthropic", "claude-loop", v1, 600);
        insertConfig(db, claude);
        putSetting(db, "anthropic-api-key", "sk-ant-test");
        auto* main = h.find("mainView")->property("model").value<MainViewModel*>();
        main->configChanged();

        auto* compose = h.find("composeView")->property("model").value<ComposeViewModel*>();
        QVERIFY(compose);
        QTRY_VERIFY(compose->picker()->rowCount() > 45);
        QVERIFY(!h.item("runButton")->isEnabled());

        h.click("userPromptEditorArea");
        typeText(h.window(), "Compare  these");
        QCOMPARE(compose->userPrompt(), "Compare  these");

        h.click("pickerFilter");
        typeText(h.window(), "MOCK");
        QTRY_COMPARE(compose->picker()->rowCount(), 3);
        for (const QString& id : mockIds)
            CHECKED(h.click("modelRow-" + id));
        QCOMPARE(compose->selectedConfigIds(), QSet<QString>(mockIds.begin(), mockIds.end()));
        QVERIFY(QAccessible::queryAccessibleInterface(h.find("modelRow-" + mockIds[0]))->state().checked);
        QTRY_COMPARE(h.find("pickerFooter")->property("text").toString(), "3 total runs");
        QCOMPARE(h.find("runSummaryLead")->property("text").toString(), "3 models selected");
        shoot("picker-filter");

        int judgeRow = 0;
        while (judgeRow < compose->judgeOptions()->count() &&
               compose->judgeOptions()->config(judgeRow).name != "Loopback Claude")
            ++judgeRow;
        QVERIFY(judgeRow < compose->judgeOptions()->count());
        compose->chooseJudge(judgeRow);
        QTRY_COMPARE(h.find("judgePicker")->property("currentText").toString(), "Loopback Claude");

        CHECKED(h.click("runButton"));
        // The form folds into its one-line bar while the results show; the bar carries the progress.
        QTRY_VERIFY(h.shows("foldedRunProgress"));
        QVERIFY(!h.shows("composeForm"));
        QCOMPARE(h.find("foldedRunProgress")->property("text").toString(), "Running 0/4...");
        QCOMPARE(h.find("foldedPromptLine")->property("text").toString(),
                 compose->userPrompt().split('\n').first());
        QVERIFY(!h.item("runButton")->isEnabled());
        QTRY_COMPARE(server.requests().size(), 3);
        QVERIFY(h.shows("resultsView")); // the cards show from the first moment of the run
        QVERIFY(!h.shows("modelPicker"));
        hold = false;
        server.releaseHeld();
        QTRY_VERIFY(h.shows("resultsView"));
        QVERIFY(!h.shows("modelPicker"));
        QTRY_VERIFY(!h.shows("foldedRunProgress"));
        auto* results = h.find("resultsView")->property("model").value<ResultsViewModel*>();
        QVERIFY(results);
        QCOMPARE(results->totalCount(), 4);
        QCOMPARE(results->completedCount(), 4); // the judge counts once it has finished
        QCOMPARE(results->liveResults()->get(3).value("status").toString(), "completed");
        QCOMPARE(server.requests().size(), 4);
        QVERIFY(server.requests().last().path.endsWith("/messages"));
        shoot("finished-run");
        // The strip widened as the form folded: each card's model id, latency and tokens still stand side
        // by side, not drawn over each other.
        CHECKED(checkSubtitlesApart(h.window()->contentItem()));

        // "Edit" unfolds the form beside the results, with the caret in the prompt.
        CHECKED(h.click("editPromptButton"));
        QTRY_VERIFY(h.shows("composeForm"));
        QVERIFY(!h.shows("foldedComposeBar"));
        QVERIFY(h.shows("resultsView"));
        QCOMPARE(h.window()->activeFocusItem(), h.item("userPromptEditorArea"));

        QVERIFY(QMetaObject::invokeMethod(h.find("resultsView"), "back"));
        QTRY_VERIFY(h.shows("modelPicker"));
        QVERIFY(!h.shows("resultsView"));

        // Again with both variations and the Claude model, started from the keyboard.
        h.click("pickerFilter");
        QTest::keySequence(h.window(), QKeySequence::SelectAll);
        typeText(h.window(), "claude-loop");
        QTRY_COMPARE(compose->picker()->rowCount(), 1);
        CHECKED(h.click("modelRow-" + claude.id));
        QVERIFY(!h.shows("sweepBadge") && !h.shows("thinkingBadge"));
        CHECKED(h.click("sweepToggle"));
        CHECKED(h.click("thinkingToggle"));
        QTRY_COMPARE(h.find("pickerFooter")->property("text").toString(), "21 total runs");
        QCOMPARE(h.find("runSummaryTotal")->property("text").toString(), "21 runs");
        // The row says which variations it runs with.
        QTRY_VERIFY(h.shows("sweepBadge") && h.shows("thinkingBadge"));
        server.clearRequests();
        h.click("systemPromptEditorArea");
        QTest::keyClick(h.window(), Qt::Key_Return, Qt::ControlModifier);
        QTRY_VERIFY(compose->isRunning() || server.requests().size() >= 21);
        QVERIFY(h.shows("resultsView")); // the previous record keeps the results in view
        // The run folds the form again; the keyboard leaves the hidden editor for "Edit", and what is typed
        // next reaches no hidden field. Ctrl+1 opens the form again with the caret in the prompt.
        QTRY_VERIFY(!h.shows("composeForm"));
        QCOMPARE(h.window()->activeFocusItem(), h.item("editPromptButton"));
        QTRY_VERIFY(!compose->isRunning());
        QTest::keyClick(h.window(), Qt::Key_1, Qt::ControlModifier);
        QTRY_VERIFY(h.shows("composeForm"));
        QCOMPARE(h.window()->activeFocusItem(), h.item("userPromptEditorArea"));
        QCOMPARE(server.requests().size(), 22);
        int thinking = 0;
        for (const RecordedRequest& r : server.requests())
            thinking += bodyOf(r).contains("thinking") ? 1 : 0;
        QCOMPARE(thinking, 1);
        results = h.find("resultsView")->property("model").value<ResultsViewModel*>(); // this run's
        QVERIFY(results);
        QTRY_COMPARE(results->completedCount(), 22); // 21 runs and the judge
    }

    // A store that refuses every write of a run: the answers still show, the Results screen says the run is
    // not in History and why, and Export MD still writes the report from the answers on screen.
    void aRunTheStoreRefusesStillShowsAndExports() {
        AppHarness& h = *m_harness;
        LoopbackServer server;
        server.setHandler(answerByModel);
        CHECKED(h.load());
        QTRY_VERIFY(h.shows("composeView"));
        AppDatabase& db = *h.app()->store();
        const LLMConfig mock = makeConfig("Mock 1", "custom", "mock-1", server.baseUrl() + "/v1", 500);
        insertConfig(db, mock);
        h.find("mainView")->property("model").value<MainViewModel*>()->configChanged();
        auto* compose = h.find("composeView")->property("model").value<ComposeViewModel*>();
        QTRY_VERIFY(compose->picker()->rowCount() > 45);
        db.dbQueue().write([](DatabaseTransaction& t) {
            for (const char* table : {"comparisonRun", "comparisonResult"})
                t.execute("CREATE TRIGGER refuse_" + std::string(table) + " BEFORE INSERT ON " + table +
                          " BEGIN SELECT RAISE(ABORT, 'database or disk is full'); END;");
        });

        compose->setUserPrompt("Keep this answer");
        compose->setSummarizerEnabled(false);
        compose->picker()->setSelectedConfigIds({mock.id});
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression("A run's record could not be stored: .*disk is full"));
        CHECKED(h.click("runButton"));
        QTRY_VERIFY(h.shows("storeErrorText"));
        QVERIFY(h.find("storeErrorText")
                    ->property("text")
                    .toString()
                    .startsWith("This run could not be saved to History: "));
        QVERIFY(h.find("storeErrorText")->property("text").toString().contains("disk is full"));
        ResultsViewModel* results = compose->results();
        QTRY_COMPARE(results->completedCount(), 1);
        QCOMPARE(results->liveResults()->get(0).value("status").toString(), "completed");

        CHECKED(h.click("exportButton"));
        QTRY_VERIFY(h.shows("savedReportText"));
        QFile report(results->savedReportPath());
        QVERIFY(report.open(QIODevice::ReadOnly));
        QVERIFY(QString::fromUtf8(report.readAll()).contains("Keep this answer"));
        shoot("store-refused");

        // The next run into a store that works again says nothing of the earlier failure.
        db.dbQueue().write([](DatabaseTransaction& t) {
            t.execute("DROP TRIGGER refuse_comparisonRun");
            t.execute("DROP TRIGGER refuse_comparisonResult");
        });
        compose->back();
        QTRY_VERIFY(h.shows("composeForm"));
        CHECKED(h.click("runButton"));
        QTRY_COMPARE(compose->results()->completedCount(), 1);
        QVERIFY(!h.shows("storeErrorText"));
    }

    void contextEditorKeyboardAndAccessibleNames() {
        AppHarness& h = *m_harness;
        CHECKED(h.load());
        QTRY_VERIFY(h.shows("composeView"));
        h.window()->resize(1300, 860);
        auto* compose = h.find("composeView")->property("model").value<ComposeViewModel*>();

        QVERIFY(!h.shows("contextEditor"));
        QCOMPARE(h.find("contextToggle")->property("text").toString(), "Add Context");
        CHECKED(h.click("contextToggle"));
        QTRY_VERIFY(h.shows("contextEditor"));
        QCOMPARE(h.find("contextToggle")->property("text").toString(), "Hide");
        QVERIFY(!h.shows("contextCount"));
        h.click("contextEditorArea");
        typeText(h.window(), "ab");
        QTRY_COMPARE(h.find("contextCount")->property("text").toString(), "2 chars");
        shoot("context-open");

        // Tab goes from the context editor to "Load File..." rather than typing a tab.
        QTest::keyClick(h.window(), Qt::Key_Tab);
        QCOMPARE(compose->contextText(), "ab");
        QTRY_VERIFY(h.item("loadFileButton")->hasActiveFocus());
        QTest::keyClick(h.window(), Qt::Key_Tab);
        QTRY_VERIFY(h.item("clearContextButton")->hasActiveFocus());

        CHECKED(h.click("clearContextButton"));
        QCOMPARE(compose->contextText(), "");
        QTRY_VERIFY(!h.shows("clearContextButton"));
        CHECKED(h.click("contextToggle"));
        QTRY_VERIFY(!h.shows("contextEditor"));

        const QList<std::pair<QString, QString>> names{
            {"systemPromptEditorArea", "System Prompt (optional)"},
            {"userPromptEditorArea", "User Prompt"},
            {"contextEditorArea", "Context"},
            {"judgeInstructionsEditorArea", "Judge Instructions (optional)"},
            {"runButton", "Run Comparison"},
            {"summarizerSwitch", "Summarize & Compare"},
            {"judgeHideNamesCheck", "Hide model names from the judge"},
            {"judgeTwiceCheck", "Judge twice, in reversed order"},
            {"selectAllButton", "Select All"},
            {"pickerFilter", "Filter models"},
            {"sweepToggle", "Temperature Sweep"},
        };
        for (const auto& [objectName, name] : names) {
            QObject* item = h.find(objectName);
            QVERIFY2(item, qPrintable(objectName));
            auto* attached = qobject_cast<QQuickItem*>(item);
            QVERIFY(attached);
            QAccessibleInterface* face = QAccessible::queryAccessibleInterface(item);
            QVERIFY2(face, qPrintable(objectName));
            QCOMPARE(face->text(QAccessible::Name), name);
        }

        // A picker row says which model it is, whether it is selected and why it cannot run.
        const QString firstId = compose->picker()->index(0).data(ModelPickerModel::ConfigIdRole).toString();
        QTRY_VERIFY(h.find("modelRow-" + firstId));
        QAccessibleInterface* row = QAccessible::queryAccessibleInterface(h.find("modelRow-" + firstId));
        QVERIFY(row);
        QCOMPARE(row->text(QAccessible::Name), "GPT-5, gpt-5");
        QCOMPARE(row->text(QAccessible::Description), "no API key");
        QCOMPARE(row->role(), QAccessible::CheckBox);
        QVERIFY(!row->state().checked);
        QCOMPARE(h.item("modelRow-" + firstId)->opacity(), 0.45);
    }

    void keyboardRunsFromAnywhere_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("from");
        QTest::addColumn<bool>("runs");
        QTest::newRow("Ctrl+Return in the prompt")
            << int(Qt::Key_Return) << int(Qt::ControlModifier) << "userPromptEditorArea" << true;
        QTest::newRow("Ctrl+Enter in the filter")
            << int(Qt::Key_Enter) << int(Qt::ControlModifier | Qt::KeypadModifier) << "pickerFilter" << true;
        QTest::newRow("Return alone")
            << int(Qt::Key_Return) << int(Qt::NoModifier) << "userPromptEditorArea" << false;
    }

    void keyboardRunsFromAnywhere() {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QString, from);
        QFETCH(bool, runs);
        AppHarness& h = *m_harness;
        LoopbackServer server;
        server.setHandler(answerByModel);
        CHECKED(h.load());
        QTRY_VERIFY(h.shows("composeView"));
        insertConfig(*h.app()->store(),
                     makeConfig("Mock", "custom", "mock-1", server.baseUrl() + "/v1", 900));
        h.find("mainView")->property("model").value<MainViewModel*>()->configChanged();
        auto* compose = h.find("composeView")->property("model").value<ComposeViewModel*>();
        compose->picker()->setFilterText("mock-1");
        QTRY_COMPARE(compose->picker()->rowCount(), 1);
        compose->picker()->toggle(0);
        compose->setUserPrompt("Q");
        h.item(from)->forceActiveFocus();
        QTest::keyClick(h.window(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QCOMPARE(compose->engine() != nullptr, runs);
        if (runs)
            QTRY_VERIFY(!compose->isRunning());
    }

    // Offscreen there is no desktop dialog, so this is the file dialog Qt draws itself: it must open
    // (without its QML modules it used to end the process) and close again, leaving the context alone.
    void loadFileOpensTheDialogQtDraws() {
        AppHarness& h = *m_harness;
        CHECKED(h.load());
        QTRY_VERIFY(h.shows("composeView"));
        auto* compose = h.find("composeView")->property("model").value<ComposeViewModel*>();
        compose->setContextText("kept");
        CHECKED(h.click("contextToggle"));
        CHECKED(h.click("loadFileButton"));
        QObject* dialog = h.find("contextFileDialog");
        QVERIFY(dialog);
        QTRY_VERIFY(dialog->property("visible").toBool());
        QCOMPARE(compose->contextNotice(), QString());
        // The dialog's own popup, made of the QML the dialog module ships, is what shows.
        QQuickItem* overlay = nullptr;
        for (QQuickItem* layer : h.window()->contentItem()->childItems())
            if (QByteArray(layer->metaObject()->className()) == "QQuickOverlay")
                overlay = layer;
        QVERIFY(overlay);
        QTRY_VERIFY(std::any_of(overlay->childItems().cbegin(), overlay->childItems().cend(),
                                [](QQuickItem* i) { return i->isVisible() && i->width() > 100; }));
        shoot("file-dialog");
        QVERIFY(QMetaObject::invokeMethod(dialog, "reject"));
        QTRY_VERIFY(!dialog->property("visible").toBool());
        QCOMPARE(compose->contextText(), "kept");
    }

    // At the window's smallest size every control of the compose screen, the picker and the results is
    // still inside the window and inside every view that clips it.
    void everyControlFitsAtTheMinimumSize() {
        AppHarness& h = *m_harness;
        LoopbackServer server;
        server.setHandler(answerByModel);
        CHECKED(h.load());
        QTRY_VERIFY(h.shows("composeView"));
        // A 1366x768 laptop screen less a title bar and a panel.
        QVERIFY(h.window()->minimumWidth() <= 1000);
        QVERIFY(h.window()->minimumHeight() <= 660);
        h.window()->resize(h.window()->minimumSize());
        QTRY_COMPARE(h.window()->size(), h.window()->minimumSize());

        AppDatabase& db = *h.app()->store();
        const LLMConfig mock = makeConfig("Mock", "custom", "mock-1", server.baseUrl() + "/v1", 500);
        insertConfig(db, mock);
        h.find("mainView")->property("model").value<MainViewModel*>()->configChanged();
        auto* compose = h.find("composeView")->property("model").value<ComposeViewModel*>();
        QTRY_VERIFY(compose->picker()->rowCount() > 45);
        for (const char* name : {"pickerFilter", "selectAllButton", "selectNoneButton", "thinkingToggle",
                                 "pickerFooter", "runButton"})
            CHECKED(checkInSight(name));
        shoot("minimum-picker");

        compose->picker()->setSelectedConfigIds({mock.id});
        compose->setSummarizerEnabled(false);
        compose->setUserPrompt("Q");
        compose->executeComparison();
        QTRY_VERIFY(h.shows("resultsView"));
        QTRY_VERIFY(!compose->isRunning());
        for (const char* name :
             {"backButton", "exportButton", "copyAllButton", "scrollToStartButton", "scrollToEndButton"})
            CHECKED(checkInSight(name));
        shoot("minimum-results");
    }

    void tabMovesInReadingOrder() {
        AppHarness& h = *m_harness;
        CHECKED(h.load());
        QTRY_VERIFY(h.shows("composeView"));
        h.window()->resize(1300, 860);
        CHECKED(h.click("contextToggle"));
        h.item("systemPromptEditorArea")->forceActiveFocus(Qt::TabFocusReason);
        QStringList order{"systemPromptEditorArea"};
        for (int i = 0; i < 15; ++i) {
            QTest::keyClick(h.window(), Qt::Key_Tab);
            QQuickItem* focused = h.window()->activeFocusItem();
            // A combo box takes focus on its inner field; name the control that owns it.
            while (focused && focused->objectName().isEmpty())
                focused = focused->parentItem();
            order << (focused ? focused->objectName() : QString());
        }
        QCOMPARE(order, (QStringList{"systemPromptEditorArea", "userPromptEditorArea", "contextToggle",
                                     "contextEditorArea", "loadFileButton", "summarizerSwitch", "judgePicker",
                                     "judgeHideNamesCheck", "judgeTwiceCheck", "judgeInstructionsEditorArea",
                                     "streamSwitch", "pickerFilter", "selectAllButton", "selectNoneButton",
                                     "sweepToggle", "thinkingToggle"}));
    }

    // The form's controls each have a place of their own: none is drawn over another.
    void formControlsDoNotOverlap() {
        AppHarness& h = *m_harness;
        CHECKED(h.load());
        QTRY_VERIFY(h.shows("composeView"));
        h.window()->resize(1300, 860);
        CHECKED(h.click("contextToggle"));
        QVERIFY(QQuickTest::qWaitForPolish(h.window()));
        const QStringList names{"systemPromptEditorArea",
                                "userPromptEditorArea",
                                "contextToggle",
                                "contextEditorArea",
                                "loadFileButton",
                                "summarizerSwitch",
                                "judgePicker",
                                "judgeHideNamesCheck",
                                "judgeTwiceCheck",
                                "judgeInstructionsEditorArea",
                                "streamSwitch"};
        QList<QRectF> places;
        for (const QString& name : names) {
            QQuickItem* item = h.item(name);
            QVERIFY2(item && item->isVisible(), qPrintable(name));
            places << item->mapRectToScene(item->boundingRect());
        }
        for (qsizetype i = 0; i < places.size(); ++i)
            for (qsizetype j = i + 1; j < places.size(); ++j)
                QVERIFY2(!places[i].intersects(places[j]), qPrintable(names[i] + " lies over " + names[j]));
    }

private:
    static void checkSubtitlesApart(QQuickItem* item) {
        if (!item->isVisible())
            return;
        const auto shown = [item](const char* name) {
            for (QQuickItem* child : item->childItems())
                if (child->objectName() == QLatin1String(name) && child->isVisible())
                    return child;
            return static_cast<QQuickItem*>(nullptr);
        };
        QList<QQuickItem*> row;
        for (const char* name : {"modelIdText", "latencyText", "tokenText"})
            if (QQuickItem* text = shown(name))
                row << text;
        for (qsizetype i = 1; i < row.size(); ++i)
            QVERIFY2(row[i]->x() >= row[i - 1]->x() + row[i - 1]->width(),
                     qPrintable(row[i]->objectName() + " drawn over " + row[i - 1]->objectName()));
        for (QQuickItem* child : item->childItems())
            CHECKED(checkSubtitlesApart(child));
    }
    // Shown, inside the window and inside every view around it that clips.
    void checkInSight(const QString& objectName) {
        QQuickItem* item = m_harness->item(objectName);
        QVERIFY2(item && item->isVisible(), qPrintable(objectName + " is not shown"));
        QVERIFY(QQuickTest::qWaitForPolish(item->window()));
        const QRectF bounds = item->mapRectToScene(item->boundingRect());
        const QRectF window(QPointF(0, 0), item->window()->size());
        QVERIFY2(window.adjusted(-1, -1, 1, 1).contains(bounds),
                 qPrintable(objectName + " is cut off by the window"));
        for (QQuickItem* view = item->parentItem(); view; view = view->parentItem()) {
            if (!view->clip())
                continue;
            const QRectF shown = view->mapRectToScene(view->boundingRect()).adjusted(-1, -1, 1, 1);
            QVERIFY2(shown.contains(bounds), qPrintable(objectName + " is cut off by " + view->objectName() +
                                                        " " + view->metaObject()->className()));
        }
    }

    void shoot(const QString& name) {
        const QString dir = qEnvironmentVariable("VOREL_COMPOSE_SHOTS");
        if (dir.isEmpty())
            return;
        QTest::qWait(200);
        m_harness->window()->grabWindow().save(dir + "/" + name + ".png");
    }

    std::unique_ptr<AppHarness> m_harness;
};

QTEST_MAIN(TestComposeView)
#include "ComposeViewTest.moc"
