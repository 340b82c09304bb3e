// What a screen reader is given on every screen: the accessibility tree of the window, walked through the
// interfaces Qt hands to the platform bridge, must name every control and never read out an icon.
#include "JourneyFixture.h"
#include "LoopbackServer.h"
#include "PrivateRuntimeDir.h"
#include "app/shell/MainViewModel.h"
#include "ui/IconFont.h"

#include <QAccessible>
#include <QApplication>
#include <QQuickStyle>
#include <QtQuickTest/quicktest.h>
#include <QtTest>

#include <functional>

using namespace Journey;

namespace {

// Roles a user acts on; each must say what it is.
const QSet<QAccessible::Role> kActionable{
    QAccessible::Button,         QAccessible::CheckBox, QAccessible::RadioButton, QAccessible::EditableText,
    QAccessible::ComboBox,       QAccessible::ListItem, QAccessible::PageTab,     QAccessible::Slider,
    QAccessible::SpinBox,        QAccessible::MenuItem, QAccessible::Link,        QAccessible::ButtonMenu,
    QAccessible::ButtonDropDown, QAccessible::TreeItem,
};

// A symbol name ("text.bubble", "key") or a glyph of the icon font's private-use area.
bool readsAsIcon(const QString& said) {
    static const QRegularExpression dotted(QStringLiteral("^[a-z0-9]+(\\.[a-z0-9]+)+$"));
    static const QStringList symbols = IconFont::symbolNames();
    const QString text = said.trimmed();
    if (dotted.match(text).hasMatch() || symbols.contains(text))
        return true;
    return std::any_of(text.cbegin(), text.cend(),
                       [](QChar c) { return c.unicode() >= 0xe000 && c.unicode() <= 0xf8ff; });
}

QString label(QAccessibleInterface* a) {
    QObject* o = a->object();
    if (!o)
        return QStringLiteral("?");
    return o->objectName().isEmpty() ? QString::fromLatin1(o->metaObject()->className()) : o->objectName();
}

// What one walk of a screen found.
struct Findings {
    QStringList problems;
    QSet<QString> reached;
    // Where each spoken name of a control was met.
    QMap<QString, QStringList> controlsByName;
};

// Everything assistive technology can read of `a`: its texts and, for a field, its content.
QStringList everythingSaid(QAccessibleInterface* a) {
    QStringList said{a->text(QAccessible::Name), a->text(QAccessible::Description),
                     a->text(QAccessible::Value)};
    if (QAccessibleTextInterface* text = a->textInterface())
        said << text->text(0, text->characterCount());
    return said;
}

// Collects what is wrong below `a`, naming each place by the objectNames on the way down. No text may
// contain one of `secrets`. `namedAbove` holds the names of the controls around `a`.
void walk(QAccessibleInterface* a, const QString& where, const QStringList& secrets, Findings& found,
          QStringList namedAbove = {}) {
    if (!a || !a->isValid() || a->state().invisible)
        return;
    found.reached.insert(label(a));
    const QString here = where + QStringLiteral(" > ") + label(a);
    const QString name = a->text(QAccessible::Name);
    if (kActionable.contains(a->role())) {
        if (name.trimmed().isEmpty())
            found.problems << here + QStringLiteral(": role %1 without a name").arg(int(a->role()));
        else if (!namedAbove.contains(
                     name)) // a part named like its control (a picker's field) is heard as one
            found.controlsByName[name] << here;
        namedAbove << name;
    }
    for (const QString& said : everythingSaid(a)) {
        if (readsAsIcon(said))
            found.problems << here + QStringLiteral(": reads \"%1\"").arg(said);
        for (const QString& secret : secrets) {
            if (said.contains(secret))
                found.problems << here + QStringLiteral(": gives out a key");
        }
    }
    for (int i = 0; i < a->childCount(); ++i)
        walk(a->child(i), here, secrets, found, namedAbove);
}

} // namespace

class TestAccessibility : public QObject {
    Q_OBJECT

private slots:
    void init() {
        QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
        m_harness = std::make_unique<AppHarness>();
    }
    void cleanup() {
        m_harness.reset();
        m_secrets.clear();
    }

    void checkerFindsWhatItLooksFor_data() {
        QTest::addColumn<QString>("said");
        QTest::addColumn<bool>("icon");
        QTest::newRow("dotted symbol") << "text.bubble" << true;
        QTest::newRow("known one-word symbol") << "gearshape" << true;
        QTest::newRow("glyph") << QString(QChar(0xe0cb)) << true;
        QTest::newRow("label") << "Compose" << false;
        QTest::newRow("model id") << "gpt-4.1" << false;
        QTest::newRow("sentence") << "Saved to vorel-comparison.md" << false;
    }
    void checkerFindsWhatItLooksFor() {
        QFETCH(QString, said);
        QFETCH(bool, icon);
        QCOMPARE(readsAsIcon(said), icon);
    }

    // Compose with the picker and the judge settings open, the Results screen of a finished run, and
    // History with that run selected.
    void composeResultsAndHistory() {
        AppHarness& h = *m_harness;
        LoopbackServer server;
        server.setHandler([](const RecordedRequest& request) {
            if (request.path.endsWith("/messages"))
                return ScriptedResponse::json(200, judgeReply({"Loop A", "Loop B"}));
            return answerByModel(request);
        });
        CHECKED(h.load());
        QTRY_VERIFY(h.shows("composeView"));
        h.window()->resize(1300, 860);
        AppDatabase& db = *h.app()->store();
        const QString v1 = server.baseUrl() + "/v1";
        const LLMConfig a = makeConfig("Loop A", "custom", "loop-a", v1, 500);
        const LLMConfig b = makeConfig("Loop B", "custom", "loop-b", v1, 501);
        const LLMConfig judge = makeConfig("Loop Judge", "anthropic", "loop-judge", v1, 502);
        for (const LLMConfig& c : {a, b, judge})
            insertConfig(db, c);
        putSetting(db, "anthropic-api-key", "sk-ant-test");
        h.find("mainView")->property("model").value<MainViewModel*>()->configChanged();

        auto* compose = h.find("composeView")->property("model").value<ComposeViewModel*>();
        QVERIFY(compose);
        QTRY_VERIFY(judgeRow(compose, "Loop Judge") >= 0);
        compose->chooseJudge(judgeRow(compose, "Loop Judge"));
        CHECKED(h.click("contextToggle"));
        CHECKED(typeInto(h, "userPromptEditorArea", "Compare"));
        CHECKED(typeInto(h, "pickerFilter", "loop"));
        QTRY_COMPARE(compose->picker()->rowCount(), 3);
        CHECKED(h.click("modelRow-" + a.id));
        CHECKED(h.click("modelRow-" + b.id));
        CHECKED(check("Compose", "runButton"));

        CHECKED(h.click("runButton"));
        QTRY_VERIFY(h.shows("resultsView"));
        QTRY_VERIFY(!compose->isRunning());
        CHECKED(check("Results", "exportButton"));

        CHECKED(h.click("tabHistory"));
        QTRY_VERIFY(h.shows("historyRow0"));
        CHECKED(h.click("historyRow0"));
        QTRY_VERIFY(h.shows("historyDetail"));
        CHECKED(check("History", "historyExportButton"));
    }

    void settingsTabSections_data() {
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("reaches");
        QTest::newRow("API Keys") << "settingsSectionAPIKeys"
                                  << "keyField_openai";
        QTest::newRow("Models") << "settingsSectionModels"
                                << "addModelButton";
        QTest::newRow("Local Models") << "settingsSectionLocalModels"
                                      << "settingsSectionLocalModels";
    }
    void settingsTabSections() {
        QFETCH(QString, section);
        QFETCH(QString, reaches);
        AppHarness& h = *m_harness;
        CHECKED(h.load());
        QTRY_VERIFY(h.shows("mainView"));
        h.window()->resize(1300, 860);
        CHECKED(storeKeysAndLocalModels());
        CHECKED(h.click("tabSettings"));
        CHECKED(h.click(section));
        QTRY_VERIFY(h.item("settingsSectionLoader")->property("status").toInt() == 1);
        CHECKED(check(QString::fromLatin1(QTest::currentDataTag()), reaches));
        if (section == QStringLiteral("settingsSectionModels")) {
            CHECKED(h.click("addModelButton"));
            QTRY_VERIFY(h.find("addLLMConfigDialog")->property("opened").toBool());
            CHECKED(check("Add Model dialog", "addSaveButton"));
        }
    }

    // What a model row that cannot run says to a screen reader (why) is also told to the pointer: a tooltip
    // once the pointer has rested on the row, which exists only while the pointer is there.
    void modelRowToolTipTellsWhyOnHover() {
        AppHarness& h = *m_harness;
        CHECKED(h.load());
        QTRY_VERIFY(h.shows("composeView"));
        const std::function<QQuickItem*(QQuickItem*)> unrunnableRow = [&](QQuickItem* item) -> QQuickItem* {
            if (item->objectName().startsWith("modelRow-") && item->isVisible() && item->height() > 0 &&
                !item->property("unrunnableReason").toString().isEmpty())
                return item;
            for (QQuickItem* child : item->childItems())
                if (QQuickItem* found = unrunnableRow(child))
                    return found;
            return nullptr;
        };
        QTRY_VERIFY(unrunnableRow(h.window()->contentItem()));
        QQuickItem* row = unrunnableRow(h.window()->contentItem());
        const QString reason = row->property("unrunnableReason").toString();
        QVERIFY(!h.find("modelRowToolTip"));
        // From outside the list, since the pointer may already rest where an earlier test left it.
        QTest::mouseMove(h.window(), QPoint(2, h.window()->height() - 2));
        QTest::mouseMove(h.window(), row->mapToScene(QPointF(row->width() / 2, row->height() / 2)).toPoint());
        QTRY_VERIFY(row->property("hovered").toBool());
        QObject* tip = h.find("modelRowToolTip");
        QVERIFY(tip);
        QVERIFY(!tip->property("visible").toBool());
        QTRY_VERIFY(tip->property("visible").toBool());
        QCOMPARE(tip->property("contentItem").value<QQuickItem*>()->property("text").toString(), reason);
        QTest::mouseMove(h.window(), QPoint(2, h.window()->height() - 2));
        QTRY_VERIFY(!h.find("modelRowToolTip"));
    }

    void settingsWindowTabs_data() {
        QTest::addColumn<int>("tab");
        QTest::addColumn<QString>("reaches");
        QTest::newRow("API Keys") << 0 << "windowKeyField_openai";
        QTest::newRow("Models") << 1 << "windowAddModelButton";
        QTest::newRow("MLX Local") << 2 << "settingsCloseButton";
    }
    void settingsWindowTabs() {
        QFETCH(int, tab);
        QFETCH(QString, reaches);
        AppHarness& h = *m_harness;
        CHECKED(h.load());
        QTRY_VERIFY(h.shows("mainView"));
        CHECKED(storeKeysAndLocalModels());
        h.trigger(QStringLiteral("settingsAction"));
        QTRY_VERIFY(h.shows("settingsView"));
        CHECKED(h.click(QStringLiteral("settingsTab%1").arg(tab)));
        QTRY_COMPARE(h.find("settingsTitle")->property("text").toString(),
                     QString::fromLatin1(QTest::currentDataTag()));
        CHECKED(check(QStringLiteral("Settings window, ") + QTest::currentDataTag(), reaches,
                      h.item("settingsView")->window()));
    }

private:
    // Stored keys, which the key fields show masked and must never give out, and two local models, whose
    // rows carry the same buttons.
    void storeKeysAndLocalModels() {
        AppDatabase& db = *m_harness->app()->store();
        m_secrets = {QStringLiteral("sk-openai-Secret1"), QStringLiteral("mistral-Secret2")};
        putSetting(db, "openai-api-key", m_secrets[0]);
        putSetting(db, "mistral-api-key", m_secrets[1]);
        insertConfig(db, makeConfig("Llama Local", "ollama", "llama3.2:latest", {}, 600));
        insertConfig(db, makeConfig("Qwen Local", "ollama", "qwen2.5:7b", {}, 601));
    }

    // Walks the window's tree from its content item, as the platform bridge does, and fails with every
    // unnamed control and every icon read out. `mustReach` names a control of the screen that the walk
    // has to find, so a tree cut short cannot pass.
    void check(const QString& screen, const QString& mustReach, QQuickWindow* window = nullptr) {
        window = window ? window : m_harness->window();
        QVERIFY(QQuickTest::qWaitForPolish(window));
        // What a starting bridge does: controls fill in their spoken names from their labels only once told
        // that assistive technology is active, and the offscreen platform has no bridge to tell them.
        QAccessible::setActive(true);
        QAccessibleInterface* root = QAccessible::queryAccessibleInterface(window->contentItem());
        if (!root) // the content item itself is a plain container; the window's interface lists its children
            root = QAccessible::queryAccessibleInterface(window);
        QVERIFY(root);
        Findings found;
        walk(root, screen, m_secrets, found);
        QVERIFY2(found.reached.contains(mustReach),
                 qPrintable(screen + ": the walk never reached " + mustReach));
        // Rows of the same kind (a key per provider, a configuration's buttons, a card's Copy) must each say
        // which provider, configuration or answer they act on; one screen never has two controls that
        // sound the same.
        for (auto it = found.controlsByName.cbegin(); it != found.controlsByName.cend(); ++it) {
            if (it.value().size() > 1)
                found.problems << QStringLiteral("%1 controls named \"%2\": %3")
                                      .arg(it.value().size())
                                      .arg(it.key(), it.value().join(QStringLiteral(", ")));
        }
        QVERIFY2(found.problems.isEmpty(), qPrintable(found.problems.join(QLatin1Char('\n'))));
    }

    std::unique_ptr<AppHarness> m_harness;
    QStringList m_secrets;
};

int main(int argc, char** argv) {
    PrivateRuntimeDir runtime;
    QApplication app(argc, argv);
    QQuickStyle::setStyle(QStringLiteral("Fusion"));
    TestAccessibility test;
    return QTest::qExec(&test, argc, argv);
}

#include "AccessibilityTest.moc"
