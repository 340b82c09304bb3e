// The screens used with the keyboard alone: Tab walks the controls in reading order and keeps the focused
// one in sight, the focused control draws a ring, and Space or Return acts on it. Everything below is
// typed; the store and the clipboard show what it did.
#include "JourneyFixture.h"
#include "PrivateRuntimeDir.h"
#include "QmlScene.h"
#include "ResultFixtures.h"
#include "app/results/ResultsViewModel.h"
#include "app/shell/MainViewModel.h"
#include "engine/LiveResultModel.h"
#include "ui/FocusReveal.h"

#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QQuickStyle>
#include <QtQuickTest/quicktest.h>
#include <QtTest>

using namespace Journey;

namespace {

QString describe(QQuickItem* item) {
    if (!item)
        return QStringLiteral("(nothing)");
    return item->objectName().isEmpty() ? QString::fromLatin1(item->metaObject()->className())
                                        : item->objectName();
}

// Whether the keyboard focus is on `item` or inside it (a field's inner editor, say).
bool holds(QQuickItem* item, QQuickItem* focus) {
    for (; focus; focus = focus->parentItem()) {
        if (focus == item)
            return true;
    }
    return false;
}

// The nearest ancestor of `item` (or itself) whose objectName starts with `prefix`.
QQuickItem* ancestorNamed(QQuickItem* item, const QString& prefix) {
    for (; item; item = item->parentItem()) {
        if (item->objectName().startsWith(prefix))
            return item;
    }
    return nullptr;
}

// The first item below `from`, in tree order, whose objectName starts with `prefix`.
QQuickItem* firstNamed(QQuickItem* from, const QString& prefix) {
    if (!from)
        return nullptr;
    for (QQuickItem* child : from->childItems()) {
        if (child->objectName().startsWith(prefix))
            return child;
        if (QQuickItem* found = firstNamed(child, prefix))
            return found;
    }
    return nullptr;
}

void press(QQuickWindow* window, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::keyClick(window, key, modifiers);
}

// Presses Tab (Shift+Tab going back) until the focus is on `target`; fails after `limit` presses, naming
// where the focus went on the way.
void tabTo(QQuickWindow* window, QQuickItem* target, bool back = false, int limit = 90) {
    QVERIFY2(target, "no target to tab to");
    QStringList path;
    for (int i = 0; i < limit && !holds(target, window->activeFocusItem()); ++i) {
        press(window, back ? Qt::Key_Backtab : Qt::Key_Tab, back ? Qt::ShiftModifier : Qt::NoModifier);
        path << describe(window->activeFocusItem());
    }
    QVERIFY2(holds(target, window->activeFocusItem()),
             qPrintable("Tab never reached " + describe(target) + "; went " + path.join(" > ")));
}

// One Tab must land exactly on `next`.
void tabOnceTo(QQuickWindow* window, QQuickItem* next) {
    press(window, Qt::Key_Tab);
    QVERIFY2(holds(next, window->activeFocusItem()),
             qPrintable("Tab went to " + describe(window->activeFocusItem()) + ", not " + describe(next)));
}

// The control with its surroundings, as drawn.
QImage shot(QQuickItem* control) {
    const QImage window = control->window()->grabWindow();
    const QRectF area = control->mapRectToScene(control->boundingRect()).adjusted(-3, -3, 3, 3);
    const qreal ratio = window.devicePixelRatio();
    return window.copy(QRectF(area.topLeft() * ratio, area.size() * ratio).toAlignedRect());
}

// The focused control can be seen and shows that it has the focus: it lies inside every clipping view
// around it, says it has visual focus where it can, and looks different once the focus is taken away.
// The focus is put back afterwards.
void checkFocusShown(QQuickItem* control) {
    QQuickWindow* window = control->window();
    QVERIFY2(holds(control, window->activeFocusItem()), qPrintable(describe(control) + " has no focus"));
    QVERIFY(QQuickTest::qWaitForPolish(window));
    const QRectF bounds = control->mapRectToScene(control->boundingRect());
    for (QQuickItem* view = control->parentItem(); view; view = view->parentItem()) {
        if (!view->clip())
            continue;
        const QRectF shown = view->mapRectToScene(view->boundingRect()).adjusted(-1, -1, 1, 1);
        QVERIFY2(shown.contains(bounds),
                 qPrintable(describe(control) + " is focused out of sight, outside " + describe(view)));
    }
    if (control->metaObject()->indexOfProperty("visualFocus") >= 0)
        QVERIFY2(control->property("visualFocus").toBool(),
                 qPrintable(describe(control) + ": no visual focus"));
    const QImage focused = shot(control);
    QQuickItem* had = window->activeFocusItem();
    had->setFocus(false);
    QVERIFY(!holds(control, window->activeFocusItem()));
    QVERIFY(QQuickTest::qWaitForPolish(window));
    const QImage unfocused = shot(control);
    had->forceActiveFocus(Qt::TabFocusReason);
    QVERIFY2(focused != unfocused, qPrintable(describe(control) + " looks the same with and without focus"));
}

// The last item below `from`, in tree order, whose objectName starts with `prefix`.
QQuickItem* lastNamed(QQuickItem* from, const QString& prefix) {
    if (!from)
        return nullptr;
    const QList<QQuickItem*> children = from->childItems();
    for (auto it = children.crbegin(); it != children.crend(); ++it) {
        if (QQuickItem* found = lastNamed(*it, prefix))
            return found;
        if ((*it)->objectName().startsWith(prefix))
            return *it;
    }
    return nullptr;
}

bool isStored(AppHarness& h, const QString& configId) {
    return h.app()
        ->store()
        ->dbQueue()
        .read([&](DatabaseTransaction& db) { return LLMConfig::fetchOne(db, configId); })
        .has_value();
}

std::optional<QString> setting(AppHarness& h, const QString& key) {
    return h.app()->store()->dbQueue().read(
        [&](DatabaseTransaction& db) { return AppSetting::getValue(key, db); });
}

bool isEnabled(AppHarness& h, const QString& configId) {
    const QList<LLMConfig> enabled =
        h.app()->store()->dbQueue().read([](DatabaseTransaction& db) { return LLMConfig::allEnabled(db); });
    return std::any_of(enabled.cbegin(), enabled.cend(),
                       [&](const LLMConfig& c) { return c.id == configId; });
}

} // namespace

class TestKeyboard : public QObject {
    Q_OBJECT

public slots:
    void receiveUrl(const QUrl& url) { m_openedUrls << url; }

private:
    QList<QUrl> m_openedUrls;

private slots:
    void init() { QTest::failOnWarning(QRegularExpression(QStringLiteral(".*"))); }

    void revealPosition_data() {
        QTest::addColumn<double>("start");
        QTest::addColumn<double>("end");
        QTest::addColumn<double>("position");
        QTest::addColumn<double>("expected");
        // A view 500 long over content 2000 long.
        QTest::newRow("inside stays") << 100.0 << 300.0 << 50.0 << 50.0;
        QTest::newRow("before moves back to its start") << 100.0 << 300.0 << 250.0 << 100.0;
        QTest::newRow("after moves on to its end") << 900.0 << 1100.0 << 100.0 << 600.0;
        QTest::newRow("longer than the view shows its start") << 900.0 << 1600.0 << 100.0 << 900.0;
        QTest::newRow("never past the end") << 1800.0 << 2100.0 << 100.0 << 1500.0;
        QTest::newRow("never before the start") << -12.0 << 200.0 << 300.0 << 0.0;
    }
    void revealPosition() {
        QFETCH(double, start);
        QFETCH(double, end);
        QFETCH(double, position);
        QFETCH(double, expected);
        QCOMPARE(FocusReveal::positionFor(start, end, position, 500, 2000), expected);
    }

    // The Results screen of a judged run in a window too narrow for all cards: the header's buttons, then
    // each card's Copy in the order of the cards, each scrolled into view, then the two arrows.
    void resultsStrip() {
        TempDataDir data;
        LiveResultModel results;
        results.setEntries(ResultFixtures::judgedRun());
        ResultsViewModel model;
        model.setRun(ResultFixtures::run());
        model.setLiveResults(&results);
        QmlScene scene;
        QVERIFY2(scene.load("ResultsView {}", {{"model", QVariant::fromValue(&model)}}, {1000, 640}),
                 qPrintable(scene.errors()));
        QQuickWindow* w = scene.window();
        QSignalSpy back(scene.root(), SIGNAL(back()));

        CHECKED(tabTo(w, scene.item("backButton")));
        CHECKED(checkFocusShown(scene.item("backButton")));
        CHECKED(tabOnceTo(w, scene.item("scrollTogetherToggle")));
        CHECKED(checkFocusShown(scene.item("scrollTogetherToggle")));
        CHECKED(tabOnceTo(w, scene.item("exportButton")));
        CHECKED(checkFocusShown(scene.item("exportButton")));
        CHECKED(tabOnceTo(w, scene.item("copyAllButton")));

        // Into the strip: card after card, the answer's text (to select from the keyboard), its Focus and
        // Compare with…, then its Copy where it has an answer.
        QQuickItem* scroller = scene.item("cardScroller");
        QList<QQuickItem*> cards;
        int copied = 0;
        press(w, Qt::Key_Tab);
        while (QQuickItem* card = ancestorNamed(w->activeFocusItem(), "card_")) {
            QVERIFY2(cards.isEmpty() || card->x() > cards.last()->x(), qPrintable(describe(card)));
            QStringList stops;
            while (ancestorNamed(w->activeFocusItem(), "card_") == card) {
                QQuickItem* stop = w->activeFocusItem();
                CHECKED(checkFocusShown(stop));
                stops << stop->objectName();
                if (stop->objectName() == "copyButton") {
                    // Space on the first Copy, Return on the next: each puts its own card's answer on the
                    // clipboard.
                    QGuiApplication::clipboard()->setText("before");
                    press(w, copied % 2 == 0 ? Qt::Key_Space : Qt::Key_Return);
                    QCOMPARE(QGuiApplication::clipboard()->text(), card->property("responseText").toString());
                    ++copied;
                }
                press(w, Qt::Key_Tab);
            }
            QVERIFY2(stops.contains("focusButton") && stops.contains("compareButton"),
                     qPrintable(stops.join(", ")));
            QVERIFY2(!stops.contains("copyButton") || stops.last() == "copyButton",
                     qPrintable(stops.join(", ")));
            cards << card;
        }
        // The run has three answers to copy; the two others, failed and running, have nothing to copy.
        QVERIFY2(copied >= 2, qPrintable(QString::number(copied)));
        QVERIFY(scroller->property("contentX").toDouble() > 0); // the later cards were scrolled to

        QQuickItem* toEnd = scene.item("scrollToEndButton");
        QQuickItem* toStart = scene.item("scrollToStartButton");
        QVERIFY2(w->activeFocusItem() == toStart, qPrintable(describe(w->activeFocusItem())));
        CHECKED(checkFocusShown(toStart));
        press(w, Qt::Key_Space);
        QTRY_COMPARE(scroller->property("contentX").toDouble(), 0.0);
        // Then the cards' widths, left to right: Space on "Narrow" narrows the model cards.
        CHECKED(tabOnceTo(w, scene.item("cardSizeNarrow")));
        CHECKED(checkFocusShown(scene.item("cardSizeNarrow")));
        const double regularRow = scroller->property("contentWidth").toDouble();
        press(w, Qt::Key_Space);
        QTRY_VERIFY(scroller->property("contentWidth").toDouble() < regularRow);
        CHECKED(tabOnceTo(w, scene.item("cardSizeRegular")));
        CHECKED(tabOnceTo(w, scene.item("cardSizeWide")));
        CHECKED(tabOnceTo(w, toEnd));
        CHECKED(checkFocusShown(toEnd));
        press(w, Qt::Key_Return);
        const double end = scroller->property("contentWidth").toDouble() - scroller->width();
        QTRY_COMPARE(scroller->property("contentX").toDouble(), end);

        CHECKED(tabTo(w, scene.item("exportButton"), true));
        press(w, Qt::Key_Return);
        QTRY_VERIFY(scene.item("saveConfirmation")->isVisible());
        QVERIFY(QFileInfo::exists(model.savedReportPath()));
        // The confirmation's buttons come next in reading order, after the header's.
        CHECKED(tabTo(w, scene.item("openReportButton")));
        CHECKED(checkFocusShown(scene.item("openReportButton")));

        CHECKED(tabTo(w, scene.item("backButton"), true));
        QCOMPARE(back.size(), 0);
        press(w, Qt::Key_Space);
        QCOMPARE(back.size(), 1);
    }

    // Switching tabs takes the keyboard along: what is typed after Ctrl+2 or Ctrl+3 (or a click on the
    // sidebar) never reaches the hidden compose screen, and Ctrl+1 gives the prompt its caret back.
    void hiddenScreenNeverKeepsTheFocus() {
        AppHarness h;
        CHECKED(h.load());
        QTRY_VERIFY(h.shows("composeView"));
        QQuickWindow* w = h.window();
        auto* compose = h.find("composeView")->property("model").value<ComposeViewModel*>();
        const bool summarize = compose->summarizerEnabled();

        CHECKED(tabTo(w, h.item("userPromptEditorArea")));
        typeKeys(w, "ask");
        QCOMPARE(compose->userPrompt(), "ask");
        press(w, Qt::Key_3, Qt::ControlModifier);
        QTRY_VERIFY(h.shows("inlineSettingsView"));
        QVERIFY2(holds(h.item("inlineSettingsView"), w->activeFocusItem()),
                 qPrintable(describe(w->activeFocusItem())));
        press(w, Qt::Key_2, Qt::ControlModifier);
        QTRY_VERIFY(h.shows("historyView"));
        QVERIFY2(holds(h.item("historyView"), w->activeFocusItem()),
                 qPrintable(describe(w->activeFocusItem())));
        typeKeys(w, "typed elsewhere");
        QCOMPARE(compose->userPrompt(), "ask");

        press(w, Qt::Key_1, Qt::ControlModifier);
        QTRY_VERIFY(h.shows("composeView"));
        QVERIFY2(holds(h.item("userPromptEditorArea"), w->activeFocusItem()),
                 qPrintable(describe(w->activeFocusItem())));
        typeKeys(w, "!");
        QCOMPARE(compose->userPrompt(), "ask!");

        // Space on the hidden "Summarize & Compare" switch must not flip it.
        CHECKED(tabTo(w, h.item("summarizerSwitch")));
        press(w, Qt::Key_2, Qt::ControlModifier);
        QTRY_VERIFY(h.shows("historyView"));
        press(w, Qt::Key_Space);
        QCOMPARE(compose->summarizerEnabled(), summarize);
        press(w, Qt::Key_1, Qt::ControlModifier);
        QTRY_VERIFY(holds(h.item("summarizerSwitch"), w->activeFocusItem()));

        // A click on the sidebar does the same.
        CHECKED(tabTo(w, h.item("userPromptEditorArea")));
        CHECKED(h.click("tabHistory"));
        QTRY_VERIFY(h.shows("historyView"));
        QVERIFY2(holds(h.item("historyView"), w->activeFocusItem()),
                 qPrintable(describe(w->activeFocusItem())));
        typeKeys(w, "x");
        QCOMPARE(compose->userPrompt(), "ask!");
    }

    // The picker makes only the rows in sight; Tab still walks every row that can run, scrolling each
    // into view, and Shift+Tab walks back.
    void pickerRowsBelowTheFoldAreReachedByTab() {
        AppHarness h;
        CHECKED(h.load());
        QTRY_VERIFY(h.shows("composeView"));
        QQuickWindow* w = h.window();
        w->resize(1000, 660);
        AppDatabase& db = *h.app()->store();
        QStringList ids;
        for (int i = 0; i < 12; ++i) {
            const LLMConfig c = makeConfig("Endpoint " + QString::number(i), "custom",
                                           "e" + QString::number(i), "http://127.0.0.1:9/v1", 500 + i);
            insertConfig(db, c);
            ids << c.id;
        }
        h.find("mainView")->property("model").value<MainViewModel*>()->configChanged();
        auto* compose = h.find("composeView")->property("model").value<ComposeViewModel*>();
        QTRY_VERIFY(compose->picker()->rowCount() > 45);
        QVERIFY(!h.item("modelRow-" + ids.last())); // below the fold: not even made yet

        CHECKED(tabTo(w, h.item("thinkingToggle")));
        QStringList reached;
        QStringList path;
        for (int i = 0; i < 120 && reached.size() < ids.size(); ++i) {
            press(w, Qt::Key_Tab);
            path << describe(w->activeFocusItem());
            QQuickItem* row = ancestorNamed(w->activeFocusItem(), "modelRow-");
            if (!row)
                continue;
            reached << row->objectName().mid(9);
            CHECKED(checkFocusShown(row));
        }
        // Every default row needs a key here, so the custom endpoints are the rows that take the focus; on
        // the way, each provider's heading offers its "Get API Key" button, also those made while scrolling.
        QVERIFY2(reached == ids, qPrintable(path.join(" > ")));
        QVERIFY2(path.contains("keyPage-OpenAI") && path.contains("keyPage-Cerebras"),
                 qPrintable(path.join(" > ")));
        press(w, Qt::Key_Space);
        QCOMPARE(compose->selectedConfigIds(), QSet<QString>{ids.last()});
        QStringList back;
        for (int i = 0; i < 4; ++i) {
            press(w, Qt::Key_Backtab, Qt::ShiftModifier);
            QQuickItem* row = ancestorNamed(w->activeFocusItem(), "modelRow-");
            QVERIFY2(row, qPrintable(describe(w->activeFocusItem())));
            back << row->objectName().mid(9);
        }
        QCOMPARE(back, (QStringList{ids[10], ids[9], ids[8], ids[7]}));
    }

    // F10 opens the menu bar and the arrows move between its menus; Alt and a letter open one directly.
    void menusAreReachedByKeyboard() {
        AppHarness h;
        CHECKED(h.load());
        QTRY_VERIFY(h.shows("mainView"));
        QQuickWindow* w = h.window();
        w->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(w));
        QObject* file = h.find("fileMenu");
        QObject* troubleshooting = h.find("troubleshootingMenu");
        press(w, Qt::Key_F10);
        QTRY_VERIFY(file->property("opened").toBool());
        press(w, Qt::Key_Right);
        QTRY_VERIFY(troubleshooting->property("opened").toBool());
        QVERIFY(!file->property("visible").toBool());
        press(w, Qt::Key_Escape);
        QTRY_VERIFY(!troubleshooting->property("visible").toBool());

        QDesktopServices::setUrlHandler("file", this, "receiveUrl");
        press(w, Qt::Key_T, Qt::AltModifier);
        QTRY_VERIFY(troubleshooting->property("opened").toBool());
        press(w, Qt::Key_Down);
        press(w, Qt::Key_Return); // "Open Data Folder", the first item
        QTRY_COMPARE(m_openedUrls.size(), 1);
        QDesktopServices::unsetUrlHandler("file");
        QCOMPARE(m_openedUrls.first(), QUrl::fromLocalFile(h.dataDir().appDir()));
    }

    // The Settings tab: a key typed and saved with Return, an exclusion ticked with Space, the last row
    // scrolled into view, then the Models section and a configuration switched off.
    void inlineSettings() {
        AppHarness h;
        CHECKED(h.load());
        QTRY_VERIFY(h.shows("mainView"));
        h.window()->resize(1100, 700);
        QQuickWindow* w = h.window();
        press(w, Qt::Key_3, Qt::ControlModifier);
        QTRY_VERIFY(h.shows("inlineAPIKeySection"));
        QTRY_VERIFY(h.item("keyField_cerebras"));

        CHECKED(tabTo(w, h.item("keyField_anthropic")));
        CHECKED(checkFocusShown(h.item("keyField_anthropic")));
        typeKeys(w, "sk-ant-typed");
        const auto status = [&] {
            return h.item("keyStatus_anthropic")->childItems().at(1)->property("text").toString();
        };
        QTRY_COMPARE(status(), "Not saved");
        CHECKED(tabOnceTo(w, h.item("saveKey_anthropic")));
        CHECKED(checkFocusShown(h.item("saveKey_anthropic")));
        press(w, Qt::Key_Return);
        QCOMPARE(setting(h, "anthropic-api-key"), std::optional<QString>("sk-ant-typed"));
        QCOMPARE(status(), "Configured");
        CHECKED(tabOnceTo(w, h.item("excludeCheck_anthropic")));
        CHECKED(checkFocusShown(h.item("excludeCheck_anthropic")));
        press(w, Qt::Key_Space);
        QCOMPARE(setting(h, "provider-excluded-anthropic"), std::optional<QString>("true"));

        // The last row lies below the fold until Tab reaches it.
        CHECKED(tabTo(w, h.item("keyField_cerebras")));
        CHECKED(checkFocusShown(h.item("keyField_cerebras")));

        // Return acts on a section entry.
        CHECKED(tabTo(w, h.item("settingsSectionModels"), true));
        CHECKED(checkFocusShown(h.item("settingsSectionModels")));
        press(w, Qt::Key_Return);
        QTRY_COMPARE(h.item("settingsSectionTitle")->property("text").toString(), "Models");
        QTRY_VERIFY(h.item("configList") && h.item("configList")->property("count").toInt() > 0);
        QQuickItem* toggle = firstNamed(h.item("configList"), "toggleConfig_");
        QVERIFY(toggle);
        const QString configId = toggle->objectName().mid(QStringLiteral("toggleConfig_").size());
        QVERIFY(isEnabled(h, configId));
        CHECKED(tabTo(w, toggle));
        CHECKED(checkFocusShown(toggle));
        press(w, Qt::Key_Space);
        QTRY_VERIFY(!isEnabled(h, configId));
        QCOMPARE(toggle->property("text").toString(), "Enable");

        // The last row lies screens below; Tab reaches it and scrolls it into view. Delete asks first,
        // and Return on the question's default keeps the configuration.
        QQuickItem* lastDelete = lastNamed(h.item("configList"), "deleteConfig_");
        QVERIFY(lastDelete);
        const QString lastId = lastDelete->objectName().mid(QStringLiteral("deleteConfig_").size());
        CHECKED(tabTo(w, lastDelete, false, 200));
        CHECKED(checkFocusShown(lastDelete));
        press(w, Qt::Key_Return);
        QTRY_VERIFY(h.find("deleteConfirmation")->property("opened").toBool());
        press(w, Qt::Key_Return);
        QTRY_VERIFY(!h.find("deleteConfirmation")->property("visible").toBool());
        QVERIFY(isStored(h, lastId));
        CHECKED(tabTo(w, h.item("restoreDefaultsButton")));
        CHECKED(checkFocusShown(h.item("restoreDefaultsButton")));
    }

    // The settings window, opened with Ctrl+,: a key typed and stored with "Save All", then the Models tab
    // and a configuration switched off in its edit dialog.
    void settingsWindow() {
        AppHarness h;
        CHECKED(h.load());
        QTRY_VERIFY(h.shows("mainView"));
        press(h.window(), Qt::Key_Comma, Qt::ControlModifier);
        QTRY_VERIFY(h.shows("settingsView"));
        QQuickWindow* w = h.item("settingsView")->window();
        QTRY_VERIFY(h.item("windowKeyField_mistral"));

        CHECKED(tabTo(w, h.item("windowKeyField_mistral")));
        CHECKED(checkFocusShown(h.item("windowKeyField_mistral")));
        typeKeys(w, "mistral-typed");
        CHECKED(tabTo(w, h.item("saveAllButton")));
        CHECKED(checkFocusShown(h.item("saveAllButton")));
        press(w, Qt::Key_Return);
        QCOMPARE(setting(h, "mistral-api-key"), std::optional<QString>("mistral-typed"));
        QVERIFY(h.shows("savedLabel"));

        CHECKED(tabTo(w, h.item("settingsTab1")));
        CHECKED(checkFocusShown(h.item("settingsTab1")));
        press(w, Qt::Key_Space);
        QTRY_COMPARE(h.item("settingsTitle")->property("text").toString(), "Models");
        QTRY_VERIFY(firstNamed(h.item("windowConfigList"), "windowEditConfig_"));
        QQuickItem* edit = firstNamed(h.item("windowConfigList"), "windowEditConfig_");
        CHECKED(tabTo(w, edit));
        CHECKED(checkFocusShown(edit));
        press(w, Qt::Key_Space);
        QTRY_VERIFY(h.find("editLLMConfigDialog")->property("opened").toBool());
        const QString configId = edit->objectName().mid(QStringLiteral("windowEditConfig_").size());
        QVERIFY(isEnabled(h, configId));
        // In the dialog: switch the configuration off with Space and save it with Return.
        CHECKED(tabTo(w, h.item("editEnabledSwitch")));
        CHECKED(checkFocusShown(h.item("editEnabledSwitch")));
        press(w, Qt::Key_Space);
        CHECKED(tabTo(w, h.item("editSaveButton")));
        CHECKED(checkFocusShown(h.item("editSaveButton")));
        press(w, Qt::Key_Return);
        QTRY_VERIFY(!h.find("editLLMConfigDialog")->property("visible").toBool());
        QVERIFY(!isEnabled(h, configId));

        // Escape closes the dialog without saving.
        CHECKED(tabTo(w, edit));
        press(w, Qt::Key_Space);
        QTRY_VERIFY(h.find("editLLMConfigDialog")->property("opened").toBool());
        CHECKED(tabTo(w, h.item("editEnabledSwitch")));
        press(w, Qt::Key_Space);
        press(w, Qt::Key_Escape);
        QTRY_VERIFY(!h.find("editLLMConfigDialog")->property("visible").toBool());
        QVERIFY(!isEnabled(h, configId));

        // Every row is reachable, the last one scrolled into view; Escape then closes the window.
        QQuickItem* lastDelete = lastNamed(h.item("windowConfigList"), "windowDeleteConfig_");
        QVERIFY(lastDelete);
        CHECKED(tabTo(w, lastDelete, false, 200));
        CHECKED(checkFocusShown(lastDelete));
        QVERIFY(w->isVisible());
        press(w, Qt::Key_Escape);
        QTRY_VERIFY(!w->isVisible());
    }
};

int main(int argc, char** argv) {
    PrivateRuntimeDir runtime;
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Focus rings are compared in grabbed pixels, which the software renderer draws alike everywhere.
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    QApplication app(argc, argv);
    QQuickStyle::setStyle(QStringLiteral("Fusion"));
    TestKeyboard test;
    return QTest::qExec(&test, argc, argv);
}

#include "KeyboardTest.moc"
