#include "AppHarness.h"
#include "HistorySeed.h"
#include "LogCapture.h"
#include "PrivateRuntimeDir.h"
#include "PrivateSessionBus.h"
#include "app/history/HistoryViewModel.h"
#include "engine/ExportService.h"
#include "engine/LiveResult.h"

#include <QAbstractItemModelTester>
#include <QAccessible>
#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QQuickStyle>
#include <QtTest>

// Stops the test at once when a harness helper has already failed.
#define CHECKED(call)                                                                                        \
    do {                                                                                                     \
        call;                                                                                                \
        if (QTest::currentTestFailed())                                                                      \
            return;                                                                                          \
    } while (false)

using namespace HistorySeed;

namespace {

const QDateTime kBase(QDate(2026, 12, 13), QTime(2, 4, 30), Qt::UTC);

// The texts of the visible Text items under root, in tree order.
QStringList visibleTexts(QQuickItem* root) {
    QStringList texts;
    if (!root || !root->isVisible())
        return texts;
    if (root->inherits("QQuickText"))
        texts << root->property("text").toString();
    for (QQuickItem* child : root->childItems())
        texts << visibleTexts(child);
    return texts;
}

// What a screen reader says for the item.
QString accessibleName(QQuickItem* item) {
    QAccessibleInterface* accessible = item ? QAccessible::queryAccessibleInterface(item) : nullptr;
    return accessible ? accessible->text(QAccessible::Name) : QString();
}

QList<ComparisonResult> storedResults(AppDatabase& database, const QString& runId) {
    return database.dbQueue().read(
        [&](DatabaseTransaction& db) { return ComparisonResult::forRun(db, runId); });
}

} // namespace

class TestHistory : public QObject {
    Q_OBJECT

public:
    explicit TestHistory(const PrivateSessionBus& bus) : m_bus(bus) {}

private:
    // Starts the app with these records stored and opens the History tab.
    void openHistory(const QList<ComparisonRun>& runs, const QList<ComparisonResult>& results = {}) {
        AppHarness& h = *m_harness;
        CHECKED(h.load());
        QTRY_VERIFY(h.shows("mainView"));
        store(*h.app()->store(), runs, results);
        CHECKED(h.click(QStringLiteral("tabHistory")));
        QTRY_VERIFY(h.shows("historyView"));
        QVERIFY(model());
    }
    HistoryViewModel* model() const {
        QObject* view = m_harness->find(QStringLiteral("historyView"));
        return view ? view->property("model").value<HistoryViewModel*>() : nullptr;
    }
    QQuickItem* row(int index) const { return m_harness->item(QStringLiteral("historyRow%1").arg(index)); }
    QString text(const QString& objectName) const {
        QObject* found = m_harness->find(objectName);
        return found ? found->property("text").toString() : QString();
    }
    void press(Qt::Key key) const { QTest::keyClick(m_harness->window(), key); }

private slots:
    void init() {
        QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
        m_harness = std::make_unique<AppHarness>();
    }
    void cleanup() { m_harness.reset(); }

    void anEmptyDatabaseShowsBothPlaceholders() {
        CHECKED(openHistory({}));
        const QStringList texts = visibleTexts(m_harness->item(QStringLiteral("historyView")));
        QCOMPARE(texts, QStringList({"Past Comparisons", "No comparisons yet",
                                     "Run a comparison from the Compose tab",
                                     "Select a comparison to view details"}));
        QVERIFY(!m_harness->shows("historyList"));
        QVERIFY(!m_harness->shows("historySearchField"));
    }

    void previewIsCutByUserPerceivedCharacters_data() {
        QTest::addColumn<QString>("prompt");
        QTest::addColumn<QString>("preview");
        const QString family = QString::fromUtf8("\U0001F468\u200D\U0001F469\u200D\U0001F467");
        QTest::newRow("80 characters") << QString(80, 'a') << QString(80, 'a');
        QTest::newRow("81 characters") << QString(81, 'a') << QString(80, 'a') + "...";
        QTest::newRow("emoji of five code points") << family.repeated(81) << family.repeated(80) + "...";
        QTest::newRow("accented letters")
            << QString::fromUtf8("e\u0301").repeated(81) << QString::fromUtf8("e\u0301").repeated(80) + "...";
        QTest::newRow("line breaks kept") << "first line\nsecond line\r\nthird"
                                          << "first line\nsecond line\r\nthird";
        QTest::newRow("100,000 characters") << QString(100000, 'x') << QString(80, 'x') + "...";
        QTest::newRow("empty") << QString() << QString();
        QTest::newRow("combining marks only")
            << QString(100000, QChar(0x0301)) << QString(100000, QChar(0x0301));
    }
    void previewIsCutByUserPerceivedCharacters() {
        QFETCH(QString, prompt);
        QFETCH(QString, preview);
        QCOMPARE(HistoryRunModel::preview(prompt), preview);
    }

    void dateIsTheLocaleMediumDateAndShortTime_data() {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QString>("expected");
        QTest::newRow("US English") << QLocale(QLocale::English, QLocale::UnitedStates)
                                    << "Dec 13, 2026, 2:04 AM";
        QTest::newRow("German") << QLocale(QLocale::German, QLocale::Germany) << "13. Dez. 2026, 02:04";
    }
    void dateIsTheLocaleMediumDateAndShortTime() {
        QFETCH(QLocale, locale);
        QFETCH(QString, expected);
        const QLocale before;
        QLocale::setDefault(locale);
        const QString formatted = HistoryRunModel::formatDate(kBase);
        QLocale::setDefault(before);
        QCOMPARE(formatted, expected);
    }

    void rowsShowPreviewAndDateNewestFirstWithoutOverlapping() {
        const QList<ComparisonRun> runs{
            run(QString(100000, 'w'), kBase),
            run(QString(100000, QChar(0x0301)), kBase.addSecs(60)),
            run(QStringLiteral("one\ntwo\nthree\nfour"), kBase.addSecs(120)),
            run(QString(81, 'b'), kBase.addSecs(180)),
        };
        CHECKED(openHistory(runs));
        HistoryRunModel* list = model()->runs();
        QCOMPARE(list->rowCount(), 4);
        QTRY_VERIFY(row(3));
        qreal bottom = 0;
        for (int i = 0; i < 4; ++i) {
            const ComparisonRun& expected = runs[3 - i];
            const QModelIndex index = list->index(i);
            QCOMPARE(list->data(index, HistoryRunModel::IdRole).toString(), expected.id);
            const QString preview = HistoryRunModel::preview(expected.userPrompt);
            const QString date = HistoryRunModel::formatDate(expected.createdAt);
            QQuickItem* item = row(i);
            QCOMPARE(visibleTexts(item), QStringList({preview, date + " \u00b7 No results"}));
            QCOMPARE(accessibleName(item), preview + ", " + date + ", No results");
            auto* previewText = item->findChild<QQuickItem*>(QStringLiteral("historyRowPreview"));
            QVERIFY(previewText);
            QVERIFY(previewText->property("lineCount").toInt() <= 2);
            // Two body lines, the date and the padding; a row never grows with its prompt.
            QVERIFY2(item->height() < 70, qPrintable(QString::number(item->height())));
            QVERIFY(item->y() >= bottom);
            bottom = item->y() + item->height();
        }
    }

    void theSystemLineShowsOnlyWhenThereIsOne_data() {
        QTest::addColumn<std::optional<QString>>("systemPrompt");
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("truncated");
        QTest::newRow("absent") << std::optional<QString>() << QString() << false;
        QTest::newRow("empty") << std::optional<QString>(QString()) << QString() << false;
        QTest::newRow("short") << std::optional<QString>("Be brief.") << "System: Be brief." << false;
        const QString longPrompt = QStringLiteral("Rule %1.\n").repeated(12).arg(1);
        QTest::newRow("long") << std::optional<QString>(longPrompt) << "System: " + longPrompt << true;
    }
    void theSystemLineShowsOnlyWhenThereIsOne() {
        QFETCH(std::optional<QString>, systemPrompt);
        QFETCH(QString, line);
        QFETCH(bool, truncated);
        const QString userPrompt = QStringLiteral("Line %1 of a long prompt.\n").repeated(40);
        CHECKED(openHistory({run(userPrompt, kBase, systemPrompt)}));
        CHECKED(m_harness->click(QStringLiteral("historyRow0")));
        QTRY_VERIFY(m_harness->shows("historyDetail"));

        QCOMPARE(m_harness->shows("historySystemPrompt"), !line.isEmpty());
        QQuickItem* system = m_harness->item(QStringLiteral("historySystemPrompt"));
        QCOMPARE(system->property("text").toString(), line);
        QCOMPARE(system->property("truncated").toBool(), truncated);
        if (truncated)
            QCOMPARE(system->property("lineCount").toInt(), 3);
        // The user prompt is whole and selectable, however long.
        QQuickItem* user = m_harness->item(QStringLiteral("historyUserPrompt"));
        QCOMPARE(user->property("text").toString(), userPrompt);
        QVERIFY(user->property("selectByMouse").toBool());
        QVERIFY(user->property("lineCount").toInt() >= 40);
    }

    void selectClearAndSelectAgainReloads() {
        const ComparisonRun older = run(QStringLiteral("Older prompt"), kBase);
        const ComparisonRun newer = run(QStringLiteral("Newer prompt"), kBase.addSecs(3600));
        const QList<ComparisonResult> results{
            answer(newer, QStringLiteral("GPT"), QStringLiteral("Answer **one**"), 100, 0.3),
            failure(newer, QStringLiteral("Claude"), QStringLiteral("HTTP 500"), 200),
            judge(newer, {QStringLiteral("GPT"), QStringLiteral("Claude")}, 300),
        };
        CHECKED(openHistory({older, newer}, results));
        AppHarness& h = *m_harness;
        HistoryViewModel* vm = model();
        QVERIFY(h.shows("historyPlaceholder"));

        CHECKED(h.click(QStringLiteral("historyRow0")));
        QCOMPARE(vm->selectedRunId(), newer.id);
        QVERIFY(h.shows("historyDetail"));
        QVERIFY(!h.shows("historyPlaceholder"));
        QCOMPARE(text(QStringLiteral("historyDetailDate")), HistoryRunModel::formatDate(newer.createdAt));
        QCOMPARE(vm->results()->entries(), LiveResult::hydrate(storedResults(*h.app()->store(), newer.id)));
        QCOMPARE(vm->results()->entries().last().isSummary, true);
        QCOMPARE(h.find(QStringLiteral("historyCardStrip"))->property("results").value<QObject*>(),
                 vm->results());

        // Escape clears the selection; the loaded results stay.
        press(Qt::Key_Escape);
        QVERIFY(!vm->hasSelection());
        QVERIFY(h.shows("historyPlaceholder"));
        QVERIFY(!h.shows("historyDetail"));
        QCOMPARE(vm->results()->rowCount(), 3);

        // Selecting the same run again reads its results again, whether or not it was selected.
        store(*h.app()->store(), {}, {answer(newer, QStringLiteral("Gemini"), QStringLiteral("Late"), 400)});
        CHECKED(h.click(QStringLiteral("historyRow0")));
        QCOMPARE(vm->results()->rowCount(), 4);
        store(*h.app()->store(), {}, {answer(newer, QStringLiteral("Grok"), QStringLiteral("Later"), 500)});
        CHECKED(h.click(QStringLiteral("historyRow0")));
        QCOMPARE(vm->results()->rowCount(), 5);
        QCOMPARE(vm->selectedRow(), 0);
    }

    void aRunWithoutResultsShowsItsHeaderPromptAndAnEmptyStrip() {
        const ComparisonRun lone = run(QStringLiteral("Nobody answered"), kBase);
        const ComparisonRun other = run(QStringLiteral("Answered"), kBase.addSecs(-60));
        CHECKED(openHistory({lone, other}, {answer(other, QStringLiteral("GPT"), QStringLiteral("Hi"), 10)}));
        AppHarness& h = *m_harness;
        CHECKED(h.click(QStringLiteral("historyRow1")));
        QCOMPARE(model()->results()->rowCount(), 1);
        CHECKED(h.click(QStringLiteral("historyRow0")));
        QCOMPARE(model()->selectedRunId(), lone.id);
        QVERIFY(h.shows("historyDetail"));
        QVERIFY(visibleTexts(h.item(QStringLiteral("historyDetail")))
                    .contains(QStringLiteral("Comparison Details")));
        QCOMPARE(text(QStringLiteral("historyUserPrompt")), lone.userPrompt);
        QVERIFY(h.shows("historyCardStrip"));
        QCOMPARE(model()->results()->rowCount(), 0);
    }

    void leavingAndComingBackStartsAfresh() {
        CHECKED(openHistory(
            {run(QStringLiteral("First"), kBase), run(QStringLiteral("Second"), kBase.addSecs(5))}));
        AppHarness& h = *m_harness;
        CHECKED(h.click(QStringLiteral("historyRow0")));
        model()->setSearchText(QStringLiteral("Sec"));
        QVERIFY(model()->hasSelection());

        CHECKED(h.click(QStringLiteral("tabCompose")));
        QTRY_VERIFY(!h.find(QStringLiteral("historyView")));
        // A run finished meanwhile on the Compose screen, and one of "vorel compare" in a terminal, which
        // writes through a connection of its own while the window's stays open.
        store(*h.app()->store(), {run(QStringLiteral("Third"), kBase.addSecs(10))}, {});
        {
            AppDatabase terminal(h.databasePath(), AppDatabase::LaunchCopy::skip);
            store(terminal, {run(QStringLiteral("Fourth"), kBase.addSecs(15))}, {});
        }
        CHECKED(h.click(QStringLiteral("tabHistory")));
        QTRY_VERIFY(h.shows("historyView"));

        HistoryViewModel* vm = model();
        QVERIFY(!vm->hasSelection());
        QVERIFY(h.shows("historyPlaceholder"));
        QCOMPARE(text(QStringLiteral("historySearchField")), QString());
        QCOMPARE(vm->runs()->rowCount(), 4);
        QCOMPARE(vm->runs()->data(vm->runs()->index(0), HistoryRunModel::PreviewRole).toString(),
                 QStringLiteral("Fourth"));
        QCOMPARE(vm->runs()->data(vm->runs()->index(1), HistoryRunModel::PreviewRole).toString(),
                 QStringLiteral("Third"));
    }

    void searchNarrowsByEitherPromptAndKeepsTheSelection() {
        const ComparisonRun rust = run(QStringLiteral("Explain Rust lifetimes"), kBase.addSecs(30));
        const ComparisonRun haiku =
            run(QStringLiteral("Write a haiku"), kBase.addSecs(20), QStringLiteral("You are a poet"));
        const ComparisonRun trust = run(QStringLiteral("Can I TRUST this?"), kBase.addSecs(10));
        CHECKED(openHistory({rust, haiku, trust}));
        AppHarness& h = *m_harness;
        HistoryViewModel* vm = model();
        CHECKED(h.click(QStringLiteral("historyRow1")));
        QCOMPARE(vm->selectedRunId(), haiku.id);
        QAbstractItemModelTester tester(vm->runs(), QAbstractItemModelTester::FailureReportingMode::QtTest);

        const auto listedIds = [vm] {
            QStringList ids;
            for (int i = 0; i < vm->runs()->rowCount(); ++i)
                ids << vm->runs()->data(vm->runs()->index(i), HistoryRunModel::IdRole).toString();
            return ids;
        };
        CHECKED(h.click(QStringLiteral("historySearchField")));
        for (char c : QByteArray("RUST"))
            QTest::keyClick(h.window(), c);
        QCOMPARE(vm->searchText(), QStringLiteral("RUST"));
        QCOMPARE(listedIds(), QStringList({rust.id, trust.id}));
        // The selected run is no longer listed but stays selected and shown.
        QCOMPARE(vm->selectedRow(), -1);
        QCOMPARE(vm->selectedRunId(), haiku.id);
        QVERIFY(h.shows("historyDetail"));

        vm->setSearchText(QStringLiteral("POET"));
        QCOMPARE(listedIds(), QStringList({haiku.id}));
        QCOMPARE(vm->selectedRow(), 0);
        vm->setSearchText(QStringLiteral("nothing like this"));
        QCOMPARE(listedIds(), QStringList());
        QTRY_VERIFY(h.shows("historyNoMatches"));
        vm->setSearchText(QString());
        QCOMPARE(listedIds(), QStringList({rust.id, haiku.id, trust.id}));
        QCOMPARE(vm->selectedRow(), 1);
        QVERIFY(!h.shows("historyNoMatches"));
    }

    void upAndDownMoveTheSelectionAndLoadTheRun() {
        QList<ComparisonRun> runs;
        QList<ComparisonResult> results;
        for (int i = 0; i < 3; ++i) {
            runs << run(QStringLiteral("Prompt %1").arg(i), kBase.addSecs(-i));
            for (int n = 0; n <= i; ++n)
                results << answer(runs.last(), QStringLiteral("Model %1").arg(n), QStringLiteral("Text"), n);
        }
        CHECKED(openHistory(runs, results));
        AppHarness& h = *m_harness;
        HistoryViewModel* vm = model();
        QVERIFY(h.item(QStringLiteral("historyList"))->hasActiveFocus());

        press(Qt::Key_Down);
        QCOMPARE(vm->selectedRunId(), runs[0].id);
        QCOMPARE(vm->results()->rowCount(), 1);
        press(Qt::Key_Down);
        press(Qt::Key_Down);
        QCOMPARE(vm->selectedRunId(), runs[2].id);
        QCOMPARE(vm->results()->rowCount(), 3);
        press(Qt::Key_Down); // stays on the last row
        QCOMPARE(vm->selectedRow(), 2);
        press(Qt::Key_Up);
        QCOMPARE(vm->selectedRunId(), runs[1].id);
        QCOMPARE(vm->results()->rowCount(), 2);

        QCOMPARE(accessibleName(h.item(QStringLiteral("historyExportButton"))), QStringLiteral("Export MD"));
        QCOMPARE(accessibleName(h.item(QStringLiteral("historySearchField"))),
                 QStringLiteral("Search prompts"));
    }

    void exportWritesTheStoredReportAndShowsTheFile() {
        FakeFileManager fileManager(m_bus.address());
        QVERIFY(fileManager.isRegistered());
        const ComparisonRun r = run(QStringLiteral("Compare these"), kBase, QStringLiteral("Be fair"));
        const QList<ComparisonResult> results{
            answer(r, QStringLiteral("GPT"), QStringLiteral("Answer"), 100, 0.3),
            judge(r, {QStringLiteral("GPT")}, 200),
        };
        CHECKED(openHistory({r}, results));
        AppHarness& h = *m_harness;
        CHECKED(h.click(QStringLiteral("historyRow0")));
        CHECKED(h.click(QStringLiteral("historyExportButton")));

        QTRY_COMPARE(fileManager.shownItems.size(), 1);
        QCOMPARE(fileManager.shownItems.first().size(), 1);
        const QString path = QUrl(fileManager.shownItems.first().first()).toLocalFile();
        QCOMPARE(QFileInfo(path).absolutePath(),
                 QDir(h.dataDir().appDir()).filePath(QStringLiteral("reports")));
        QFile report(path);
        QVERIFY(report.open(QIODevice::ReadOnly));
        const QString markdown = QString::fromUtf8(report.readAll());
        // The stored rows, not the hydrated entries: each row's own temperature, and the judge named as the
        // cards name it.
        QCOMPARE(markdown, ExportService::generateMarkdown(r, storedResults(*h.app()->store(), r.id)));
        QVERIFY(markdown.contains(QStringLiteral("| GPT | OpenAI | 0.3 |")));
        QVERIFY(markdown.contains(QStringLiteral("| Judge (Summary) | OpenAI | 0.7 |")));
        QVERIFY(markdown.contains(QStringLiteral("### Judge (Summary) (OpenAI)")));
        // And the screen says where the report went, as the Results screen does.
        QTRY_VERIFY(h.shows("historySaveConfirmation"));
        QCOMPARE(text(QStringLiteral("historySavedReportText")), "Saved to " + QFileInfo(path).fileName());
        QVERIFY(h.shows("historyOpenReportButton"));
        QVERIFY(h.shows("historyRevealReportButton"));
        QVERIFY(!h.shows("historySaveFailedText"));
    }

    // Runs of one prompt are told apart by their time and by how many models answered and failed.
    void rowsTellRunsOfOnePromptApart() {
        const ComparisonRun a = run(QStringLiteral("Same prompt"), kBase);
        const ComparisonRun b = run(QStringLiteral("Same prompt"), kBase.addSecs(3600));
        const ComparisonRun c = run(QStringLiteral("Same prompt"), kBase.addSecs(7200));
        CHECKED(
            openHistory({a, b, c}, {answer(a, "GPT", "x", 1), failure(a, "Mistral", "HTTP 500: boom", 2),
                                    judge(a, {"GPT"}, 3), answer(b, "GPT", "y", 1), failure(c, "X", "e", 1),
                                    failure(c, "Y", "e", 2), failure(c, "Z", "e", 3)}));
        QTRY_VERIFY(row(2));
        const auto details = [&](int i) {
            auto* t = row(i)->findChild<QQuickItem*>(QStringLiteral("historyRowDetails"));
            return t ? t->property("text").toString() : QString();
        };
        QCOMPARE(details(0), HistoryRunModel::formatDate(c.createdAt) + " \u00b7 3 models, 3 failed");
        QCOMPARE(details(1), HistoryRunModel::formatDate(b.createdAt) + " \u00b7 1 model");
        QCOMPARE(details(2), HistoryRunModel::formatDate(a.createdAt) + " \u00b7 2 models, 1 failed");
        QVERIFY(details(0) != details(1) && details(1) != details(2));
    }

    // Each row says what its run cost, the judge's answer included; under the list stands what the runs
    // shown cost together, following the search; the cards of a run show their stored costs.
    void costsPerRunAndOverTheShownRuns() {
        const ComparisonRun a = run(QStringLiteral("Priced prompt"), kBase);
        const ComparisonRun b = run(QStringLiteral("Other prompt"), kBase.addSecs(60));
        const ComparisonRun c = run(QStringLiteral("Old prompt"), kBase.addSecs(120));
        ComparisonResult gpt = answer(a, "GPT", "x", 1);
        gpt.costMicros = 12'300;
        ComparisonResult verdict = judge(a, {"GPT"}, 2);
        verdict.costMicros = 71'700;
        ComparisonResult other = answer(b, "GPT", "y", 1);
        other.costMicros = 50'000;
        CHECKED(openHistory({a, b, c}, {gpt, verdict, other, answer(c, "GPT", "z", 1)}));
        QTRY_VERIFY(row(2));
        const auto details = [&](int i) {
            auto* t = row(i)->findChild<QQuickItem*>(QStringLiteral("historyRowDetails"));
            return t ? t->property("text").toString() : QString();
        };
        QCOMPARE(details(0), HistoryRunModel::formatDate(c.createdAt) + " \u00b7 1 model");
        QCOMPARE(details(1), HistoryRunModel::formatDate(b.createdAt) + " \u00b7 1 model \u00b7 $0.050");
        QCOMPARE(details(2), HistoryRunModel::formatDate(a.createdAt) + " \u00b7 1 model \u00b7 $0.084");
        QCOMPARE(text(QStringLiteral("historyShownCost")), "Total $0.134 + 1 unknown over 3 runs");
        QVERIFY(m_harness->shows("historyShownCost"));

        model()->setSearchText(QStringLiteral("Priced"));
        QTRY_COMPARE(text(QStringLiteral("historyShownCost")), "Total $0.084 over 1 run");
        model()->setSearchText(QStringLiteral("Old"));
        QTRY_VERIFY(!m_harness->shows("historyShownCost"));
        model()->setSearchText(QString());

        model()->setSelectedRunId(a.id);
        // A card is built once it is scrolled into view.
        const auto costOn = [&](const QString& recordId) {
            QQuickItem* card = m_harness->item(QStringLiteral("card_result:") + recordId);
            if (QObject* scroller = m_harness->find(QStringLiteral("cardScroller")); card && scroller)
                scroller->setProperty("contentX", std::max(0.0, card->x() - 12));
            auto* cost = card ? card->findChild<QQuickItem*>(QStringLiteral("costText")) : nullptr;
            return cost && cost->isVisible() ? cost->property("text").toString() : QString();
        };
        QTRY_COMPARE(costOn(gpt.id), "$0.0123");
        QTRY_COMPARE(costOn(verdict.id), "$0.0717");
    }

    // A run can be deleted, after a question; Cancel keeps it.
    void deleteAsksAndRemovesTheRunAndItsResults() {
        const ComparisonRun keep = run(QStringLiteral("Keep me"), kBase);
        const ComparisonRun drop = run(QStringLiteral("Drop me"), kBase.addSecs(60));
        CHECKED(openHistory({keep, drop}, {answer(keep, "GPT", "k", 1), answer(drop, "GPT", "d", 1),
                                           judge(drop, {"GPT"}, 2)}));
        AppHarness& h = *m_harness;
        CHECKED(h.click(QStringLiteral("historyRow0")));
        QCOMPARE(model()->selectedRunId(), drop.id);
        QVERIFY(!h.shows("historyDeleteConfirmation"));
        CHECKED(h.click(QStringLiteral("historyDeleteButton")));
        QTRY_VERIFY(h.shows("historyDeleteConfirmation"));
        QCOMPARE(accessibleName(m_harness->item(QStringLiteral("historyDeleteButton"))), "Delete comparison");
        CHECKED(h.click(QStringLiteral("historyCancelDeleteButton")));
        QTRY_VERIFY(!h.shows("historyDeleteConfirmation"));
        QCOMPARE(model()->runs()->rowCount(), 2);
        QCOMPARE(storedResults(*h.app()->store(), drop.id).size(), 2);

        CHECKED(h.click(QStringLiteral("historyDeleteButton")));
        CHECKED(h.click(QStringLiteral("historyConfirmDeleteButton")));
        QTRY_COMPARE(model()->runs()->rowCount(), 1);
        QVERIFY(!model()->hasSelection());
        QVERIFY(h.shows("historyPlaceholder"));
        QCOMPARE(model()->results()->rowCount(), 0);
        QCOMPARE(storedResults(*h.app()->store(), drop.id).size(), 0);
        QVERIFY(!h.app()->store()->dbQueue().read(
            [&](DatabaseTransaction& db) { return ComparisonRun::fetchOne(db, drop.id); }));
        QCOMPARE(storedResults(*h.app()->store(), keep.id).size(), 1);
        QCOMPARE(model()->runs()->data(model()->runs()->index(0), HistoryRunModel::IdRole).toString(),
                 keep.id);
    }

    void failedReadsPrintALineAndKeepTheState() {
        AppHarness& h = *m_harness;
        const ComparisonRun first = run(QStringLiteral("First"), kBase.addSecs(10));
        const ComparisonRun second = run(QStringLiteral("Second"), kBase);
        CHECKED(openHistory({first, second}, {answer(first, QStringLiteral("GPT"), QStringLiteral("A"), 1)}));
        CHECKED(h.click(QStringLiteral("historyRow0")));
        QCOMPARE(model()->results()->rowCount(), 1);

        h.app()->store()->dbQueue().write(
            [](DatabaseTransaction& db) { db.execute("DROP TABLE comparisonResult"); });
        {
            LogCapture out;
            CHECKED(h.click(QStringLiteral("historyRow1")));
            QCOMPARE(
                out.take(),
                QList<QByteArray>{"The run's answers could not be loaded: no such table: comparisonResult"});
            QCOMPARE(h.app()->alert()->message(), QStringLiteral("The run's answers could not be loaded."));
            QCOMPARE(h.app()->alert()->informativeText(), QStringLiteral("no such table: comparisonResult"));
            h.app()->alert()->answer(0);
        }
        QCOMPARE(model()->selectedRunId(), second.id);
        QCOMPARE(text(QStringLiteral("historyUserPrompt")), QStringLiteral("Second"));
        QCOMPARE(model()->results()->rowCount(), 1);
        QCOMPARE(model()->results()->entries().first().configName, QStringLiteral("GPT"));

        CHECKED(h.click(QStringLiteral("tabCompose")));
        h.app()->store()->dbQueue().write(
            [](DatabaseTransaction& db) { db.execute("DROP TABLE comparisonRun"); });
        {
            LogCapture out;
            CHECKED(h.click(QStringLiteral("tabHistory")));
            QTRY_VERIFY(h.shows("historyView"));
            QCOMPARE(out.take(),
                     QList<QByteArray>{"The runs could not be loaded: no such table: comparisonRun"});
            QCOMPARE(h.app()->alert()->message(), QStringLiteral("The runs could not be loaded."));
            h.app()->alert()->answer(0);
        }
        QVERIFY(h.shows("historyEmptyState"));
        QVERIFY(h.shows("historyPlaceholder"));
    }

private:
    const PrivateSessionBus& m_bus;
    std::unique_ptr<AppHarness> m_harness;
};

int main(int argc, char** argv) {
    // The bus first: Qt binds the session bus once per process.
    PrivateSessionBus bus;
    PrivateRuntimeDir runtime;
    qputenv("TZ", "UTC");
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    QApplication app(argc, argv);
    QQuickStyle::setStyle(QStringLiteral("Fusion"));
    TestHistory test(bus);
    return QTest::qExec(&test, argc, argv);
}

#include "HistoryTest.moc"
