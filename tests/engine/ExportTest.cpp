/*
 * Tests that ExportService turns a comparison run and its answers into one Markdown report,
 * whether the answers come as stored ComparisonResult records or as LiveResult entries. It also
 * tests that formatLatency renders durations and that saveReport writes a report to disk. makeRun
 * and makeResult build fixed inputs, and each slot compares generateMarkdown's text with an exact
 * string or a fragment it must contain. The save tests run inside a TempDataDir and check the
 * file's place, name, bytes and permissions, and that a failed save leaves nothing behind. main
 * sets a time zone first, so the report's date line shows a conversion from UTC to local time.
 */
#include "engine/ExportService.h"
#include "engine/JudgeVerdict.h"

#include "FileSizeLimit.h"
#include "TempDataDir.h"
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTest>

namespace {

// Every report in these tests uses run "RUN-1" with the same user prompt and a fixed UTC time,
// which shows as 10:36 under the zone main sets. Only the system prompt and the context vary.
ComparisonRun makeRun(std::optional<QString> systemPrompt, std::optional<QString> context) {
    return {"RUN-1", systemPrompt, "Compare things.", context,
            QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7), Qt::UTC)};
}

// Fills the record's fields in declaration order: id "R", run "RUN-1", model "model", and the
// current time as the creation time. That time never reaches the compared text, so it needs no
// fixed value. Tests set isSummary, costMicros, tokensEstimated or finishReason afterwards.
ComparisonResult makeResult(QString name, QString provider, double temperature,
                            std::optional<QString> response, std::optional<QString> error,
                            std::optional<qint64> latency, std::optional<qint64> in,
                            std::optional<qint64> out) {
    return {"R",
            "RUN-1",
            "C",
            name,
            provider,
            "model",
            temperature,
            response,
            error,
            latency,
            in,
            out,
            QDateTime::currentDateTimeUtc()};
}

// The table header when no answer carries a cost; costColumnAndTotal shows the wider header that
// adds a Cost column.
const QString tableHeader =
    QStringLiteral("| Model | Provider | Temp | Latency | Tokens (in/out) | Status |\n"
                   "|-------|----------|------|---------|-----------------|--------|\n");

} // namespace

class TestExport : public QObject {
    Q_OBJECT

private slots:
    // Stored records show several rules. Known providers are written with capitals, while "weird"
    // stays as written. Temp keeps one decimal, so 0.0 appears. A token cell needs both counts, so
    // "7 / -" and "- / 3" both become "-". An error wins over a response, so "ignored" never
    // appears. An answer with neither shows "No response" and still counts as OK. isSummary adds "
    // (Summary)" to the name.
    void reportFromStoredRecords() {
        ComparisonResult judge = makeResult("Judge", "anthropic", 0.2,
                                            QString("Verdict.\n```scores\n{\"dimensions\": [\"A\"]}\n```"),
                                            std::nullopt, 1000, 5, 6);
        judge.isSummary = true;
        const QList<ComparisonResult> results{
            makeResult("GPT-4o", "openai", 0.3, QString("Answer one."), std::nullopt, 1500, 12, 34),
            makeResult("Fast", "groq", 0.0, QString("ignored"), QString("HTTP 500: oops"), 999, 7,
                       std::nullopt),
            makeResult("Mine", "weird", 1.5, std::nullopt, std::nullopt, std::nullopt, std::nullopt, 3),
            judge,
        };
        // With no latency, Mine's heading has no dash. The judge's scores block is copied as it
        // stands, because this reply is not an encoded JudgeVerdict record.
        const QString expected = QString::fromUtf8(R"MD(# Vorel Comparison Report

**Date:** 2026-03-04 10:36

## System Prompt

```
Be terse.
```

## User Prompt

```
Compare things.
```

## Context

```
ctx line
```

---

## Results

| Model | Provider | Temp | Latency | Tokens (in/out) | Status |
|-------|----------|------|---------|-----------------|--------|
| GPT-4o | OpenAI | 0.3 | 1.5s | 12 / 34 | OK |
| Fast | Groq | 0.0 | 999ms | - | Failed |
| Mine | weird | 1.5 | - | - | OK |
| Judge (Summary) | Anthropic | 0.2 | 1.0s | 5 / 6 | OK |

---

### GPT-4o (OpenAI) — 1.5s

Answer one.

---

### Fast (Groq) — 999ms

> **Error:** HTTP 500: oops

---

### Mine (weird)

> No response

---

### Judge (Summary) (Anthropic) — 1.0s

Verdict.
```scores
{"dimensions": ["A"]}
```

---

)MD");
        QCOMPARE(ExportService::generateMarkdown(makeRun(QString("Be terse."), QString("ctx line")), results),
                 expected);
    }

    // The live path differs from the stored one. The unknown provider "weird" shows as "Custom",
    // and every row shows Temp 0.7 though no entry gives one. The judge's configName already ends
    // in " (Summary)", and the report does not add it twice. Its QualityScores produce no scores
    // section in the expected text.
    void reportFromLiveEntries() {
        LiveResult answered{"id-1",         "Alpha",      "openai", "gpt", LiveResult::Status::completed,
                            QString("Hi."), std::nullopt, 80,       1,     2};
        LiveResult failed{
            "id-2", "Beta", "weird", "w", LiveResult::Status::failed, std::nullopt, QString("Invalid URL: x"),
            3,      9};
        LiveResult judge{"summarizer-id-3",
                         "Judge (Summary)",
                         "anthropic",
                         "c",
                         LiveResult::Status::completed,
                         QString("Cleaned."),
                         std::nullopt,
                         2500,
                         4,
                         5,
                         true,
                         QualityScores{{"A"}, {{"Alpha", {9}}}}};
        const QString expected =
            QString::fromUtf8("# Vorel Comparison Report\n\n**Date:** 2026-03-04 10:36\n\n"
                              "## User Prompt\n\n```\nCompare things.\n```\n\n---\n\n## Results\n\n") +
            tableHeader +
            QString::fromUtf8("| Alpha | OpenAI | 0.7 | 80ms | 1 / 2 | OK |\n"
                              "| Beta | Custom | 0.7 | 3ms | - | Failed |\n"
                              "| Judge (Summary) | Anthropic | 0.7 | 2.5s | 4 / 5 | OK |\n"
                              "\n---\n\n"
                              "### Alpha (OpenAI) \xE2\x80\x94 80ms\n\nHi.\n\n---\n\n"
                              "### Beta (Custom) \xE2\x80\x94 3ms\n\n> **Error:** Invalid URL: x\n\n---\n\n"
                              "### Judge (Summary) (Anthropic) \xE2\x80\x94 2.5s\n\nCleaned.\n\n---\n\n");
        // Empty system prompt and context count as absent.
        QCOMPARE(ExportService::generateMarkdown(makeRun(QString(""), QString("")),
                                                 QList<LiveResult>{answered, failed, judge}),
                 expected);
    }

    // A run with costs gains a Cost column and the total under the table, live (Copy All, Export MD) and
    // stored alike: local answers are free, an estimated cost is marked, and answers without a price count
    // as unknown in the total.
    void costColumnAndTotal() {
        // Every entry has latency 9 and 4 input tokens, and 5 output tokens unless it failed. So
        // only the cost and status cells differ between rows.
        const auto entry = [](QString name, QString provider, std::optional<qint64> cost,
                              bool failed = false) {
            LiveResult e;
            e.id = name;
            e.configName = name;
            e.provider = provider;
            e.status = failed ? LiveResult::Status::failed : LiveResult::Status::completed;
            if (failed)
                e.errorText = QStringLiteral("Timed out");
            else
                e.responseText = QStringLiteral("Answer.");
            e.latencyMs = 9;
            e.inputTokens = 4;
            e.outputTokens = failed ? std::nullopt : std::optional<qint64>(5);
            e.costMicros = cost;
            return e;
        };
        // Costs are in millionths of a dollar, so 71'700 shows as $0.0717. tokensEstimated puts
        // "~" before both its tokens and its cost.
        LiveResult judge = entry("Judge (Summary)", "anthropic", 71'700);
        judge.isSummary = true;
        judge.tokensEstimated = true;
        // Total: 12'300 + 0 + 71'700 = 84'000, shown as $0.084. The "~" comes from the judge's
        // estimated cost. "+ 1 unknown" counts only Unpriced; the failed Beta has no cost either,
        // but it is not counted.
        const QList<LiveResult> live{entry("Alpha", "openai", 12'300), entry("Local", "ollama", 0),
                                     entry("Unpriced", "openai", std::nullopt),
                                     entry("Beta", "openai", std::nullopt, true), judge};
        const QString md = ExportService::generateMarkdown(makeRun(std::nullopt, std::nullopt), live);
        const QString table =
            QStringLiteral("| Model | Provider | Temp | Latency | Tokens (in/out) | Cost | Status |\n"
                           "|-------|----------|------|---------|-----------------|------|--------|\n"
                           "| Alpha | OpenAI | 0.7 | 9ms | 4 / 5 | $0.0123 | OK |\n"
                           "| Local | Ollama | 0.7 | 9ms | 4 / 5 | free | OK |\n"
                           "| Unpriced | OpenAI | 0.7 | 9ms | 4 / 5 | - | OK |\n"
                           "| Beta | OpenAI | 0.7 | 9ms | - | - | Failed |\n"
                           "| Judge (Summary) | Anthropic | 0.7 | 9ms | ~4 / 5 | ~$0.0717 | OK |\n"
                           "\n**Total cost:** ~$0.084 + 1 unknown\n\n---\n\n");
        // Only the table and total are checked here; the answer sections are covered elsewhere.
        QVERIFY2(md.contains(table), qPrintable(md));

        // The stored form reads the same columns from the records.
        QList<ComparisonResult> stored;
        for (const LiveResult& e : live) {
            // Latency 9 and Temp 0.7 are passed so that the stored rows match the live table
            // character for character.
            ComparisonResult r = makeResult(e.configName, e.provider, 0.7, e.responseText, e.errorText, 9,
                                            e.inputTokens, e.outputTokens);
            r.costMicros = e.costMicros;
            r.tokensEstimated = e.tokensEstimated;
            stored << r;
        }
        QVERIFY(ExportService::generateMarkdown(makeRun(std::nullopt, std::nullopt), stored).contains(table));
    }

    // An answer that did not end normally says so after its heading, stored or live; a failure does not.
    // A judge asked in both orders with names hidden: the report shows its reply with the names, the mean
    // scores, the agreement line and each order's scores; the labels and the stored record stay out.
    void reportOfAJudgeInTwoOrders() {
        // The judge saw the answers as "Response A" and "Response B". In the reversed pass the
        // labels swap, so Response A is Fast and Response B is GPT|4o.
        const QString sent =
            QStringLiteral("Response A beats Response B.\n\n```scores\n{\"dimensions\": "
                           "[\"Accuracy\", \"Clarity\"], \"models\": {\"Response A\": [9, 8], "
                           "\"Response B\": [5, 6]}}\n```");
        const QString reversed = QStringLiteral("```scores\n{\"dimensions\": [\"Accuracy\", \"Clarity\"], "
                                                "\"models\": {\"Response A\": [7, 7], \"Response B\": [8, "
                                                "8]}}\n```");
        // The record holds the two configs (name, model, provider) and one Pass per order. Each
        // Pass has its own labels, which is how the report maps each label back to a name.
        const JudgeVerdict::Record record{
            {{"GPT|4o", "gpt-4o", "openai"}, {"Fast", "llama", "groq"}},
            {JudgeVerdict::Pass{false, JudgeVerdict::labels(2, false), sent, std::nullopt},
             JudgeVerdict::Pass{true, JudgeVerdict::labels(2, true), reversed, std::nullopt}}};
        ComparisonResult judge = makeResult("Judge", "anthropic", 0.2, JudgeVerdict::encode(sent, record),
                                            std::nullopt, 1000, 10, 12);
        judge.isSummary = true;
        const QString md = ExportService::generateMarkdown(
            makeRun(std::nullopt, std::nullopt),
            {makeResult("GPT|4o", "openai", 0.3, QString("One."), std::nullopt, 100, 1, 2), judge});
        // Mean of the two orders: GPT|4o (9+8)/2 = 8.5 and (8+8)/2 = 8; Fast (5+7)/2 = 6 and
        // (6+7)/2 = 6.5. GPT|4o leads on both dimensions in both orders, giving 2 of 2 agreeing
        // ranks. The largest gap is Fast's accuracy, 7 - 5 = 2. A bar in a table cell is escaped,
        // while in the reply's prose it stays bare.
        const QString expected = QStringLiteral(
            "### Judge (Summary) (Anthropic) \u2014 1.0s\n\n"
            "GPT|4o beats Fast.\n\n"
            "#### Scores (mean of both orders)\n\n"
            "| Model | Accuracy | Clarity |\n|-------|---|---|\n| Fast | 6 | 6.5 |\n| GPT\\|4o | 8.5 | 8 "
            "|\n\n"
            "Both orders agree on 2 of 2 ranks; largest difference 2 points\n\n"
            "#### Scores, order sent\n\n"
            "| Model | Accuracy | Clarity |\n|-------|---|---|\n| Fast | 5 | 6 |\n| GPT\\|4o | 9 | 8 |\n\n"
            "#### Scores, reversed order\n\n"
            "| Model | Accuracy | Clarity |\n|-------|---|---|\n| Fast | 7 | 7 |\n| GPT\\|4o | 8 | 8 |\n\n"
            "---\n\n");
        QVERIFY2(md.endsWith(expected), qPrintable(md));
        // A bar in a name stays inside its cell of the results table too.
        QVERIFY2(md.contains("\n| GPT\\|4o | OpenAI | 0.3 | "), qPrintable(md));
        // Neither the encoded record's marker text nor a hidden label may leak into the report.
        QVERIFY(!md.contains("vorel-judge"));
        QVERIFY(!md.contains("Response A"));
    }

    void finishReasonAfterTheHeading_data() {
        // An empty string stands for a finish reason that was never given; the test turns it into
        // nullopt.
        QTest::addColumn<QString>("reason"); // empty: absent
        QTest::addColumn<bool>("failed");
        QTest::addColumn<QString>("heading");

        // Known reasons read as words. An unknown reason is named as given. "stop", no reason and
        // any failed answer add nothing, even when the reason is "length".
        QTest::newRow("cut") << "length" << false
                             << "### A (OpenAI) (cut off at the token limit) \u2014 80ms";
        QTest::newRow("refused") << "refusal" << false << "### A (OpenAI) (refused) \u2014 80ms";
        QTest::newRow("filtered") << "content_filter" << false
                                  << "### A (OpenAI) (filtered by the provider's content filter) \u2014 80ms";
        QTest::newRow("unknown, as named")
            << "pause_turn" << false << "### A (OpenAI) (finish reason: pause_turn) \u2014 80ms";
        QTest::newRow("complete") << "stop" << false << "### A (OpenAI) \u2014 80ms";
        QTest::newRow("not said") << "" << false << "### A (OpenAI) \u2014 80ms";
        QTest::newRow("failed") << "length" << true << "### A (OpenAI) \u2014 80ms";
    }

    void finishReasonAfterTheHeading() {
        QFETCH(QString, reason);
        QFETCH(bool, failed);
        QFETCH(QString, heading);
        const std::optional<QString> finish = reason.isEmpty() ? std::nullopt : std::optional(reason);
        ComparisonResult stored =
            makeResult("A", "openai", 0.7, failed ? std::nullopt : std::optional<QString>("Hi"),
                       failed ? std::optional<QString>("HTTP 500: x") : std::nullopt, 80, 1, 2);
        stored.finishReason = finish;
        // The live entry copies the stored record's texts, so both overloads get the same input.
        LiveResult live{"id-1",
                        "A",
                        "openai",
                        "gpt",
                        failed ? LiveResult::Status::failed : LiveResult::Status::completed,
                        stored.responseText,
                        stored.errorText,
                        80,
                        1,
                        2};
        live.finishReason = finish;
        const ComparisonRun run = makeRun(std::nullopt, std::nullopt);
        // Both reports must hold the heading as a whole line, which rules out a note placed before
        // the dash or on another line.
        for (const QString& report : {ExportService::generateMarkdown(run, QList<ComparisonResult>{stored}),
                                      ExportService::generateMarkdown(run, QList<LiveResult>{live})})
            QVERIFY2(report.contains(QStringLiteral("\n") + heading + QStringLiteral("\n")),
                     qPrintable(report));
    }

    // An error comes from outside (a server's page, a proxy's text): in the report it stays text inside its
    // quote, never markup, a tag or the end of the quote.
    void errorIsEscapedInTheReport_data() {
        // Each data row pairs an error text with the exact quoted line that must appear for it.
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("line");
        QTest::newRow("plain") << "HTTP 500: oops"
                               << "> **Error:** HTTP 500: oops";
        // Markup characters get a backslash: angle brackets, ampersand, asterisk, underscore,
        // backtick, brackets, parentheses and bar. So a tag, an entity or a link stays text.
        QTest::newRow("tags and entities") << "HTTP 502: <b>Bad</b> &amp; gone"
                                           << "> **Error:** HTTP 502: \\<b\\>Bad\\</b\\> \\&amp; gone";
        QTest::newRow("emphasis, code, links")
            << "a *b* _c_ `d` [e](f) | g"
            << "> **Error:** a \\*b\\* \\_c\\_ \\`d\\` \\[e\\]\\(f\\) \\| g";
        // Each line break, "\r\n" included, starts a new "> " line, so a blank line becomes "> "
        // and cannot end the quote. The "#" that would start a heading on a new line is escaped.
        QTest::newRow("line breaks stay in the quote") << "first\n\n# second\r\nthird"
                                                       << "> **Error:** first\n> \n> \\# second\n> third";
    }

    void errorIsEscapedInTheReport() {
        QFETCH(QString, error);
        QFETCH(QString, line);
        const QString md = ExportService::generateMarkdown(
            makeRun(std::nullopt, std::nullopt),
            QList<ComparisonResult>{
                makeResult("M", "openai", 0.7, std::nullopt, error, 10, 1, std::nullopt)});
        // The blank lines on both sides check that the quote is the whole error block and is
        // followed directly by the separator.
        QVERIFY2(md.contains("\n\n" + line + "\n\n---\n"), qPrintable(md));
    }

    // With no answers, both overloads still print the header, then close it with a blank line and
    // the separator.
    void reportWithoutResults() {
        const QString expected = QStringLiteral("# Vorel Comparison Report\n\n**Date:** 2026-03-04 10:36\n\n"
                                                "## User Prompt\n\n```\nCompare things.\n```\n\n"
                                                "---\n\n## Results\n\n") +
                                 tableHeader + QStringLiteral("\n---\n\n");
        QCOMPARE(
            ExportService::generateMarkdown(makeRun(std::nullopt, std::nullopt), QList<ComparisonResult>{}),
            expected);
        QCOMPARE(ExportService::generateMarkdown(makeRun(std::nullopt, std::nullopt), QList<LiveResult>{}),
                 expected);
    }

    void contextCutInCharacters_data() {
        QTest::addColumn<QString>("context");
        QTest::addColumn<QString>("shown");

        // "e" with a combining accent: one character, two code units.
        const QString accented = QString::fromUtf8("e\xCC\x81");
        // The cut is counted in user-visible characters, not code units. 500 accented letters are
        // 1000 code units and still stay whole, so the limit of 500 is inclusive.
        QTest::newRow("500 accented, whole") << accented.repeated(500) << accented.repeated(500);
        // Once cut, the first 500 characters stay, and the note gives the full count: 501 here,
        // 600 for the flags.
        QTest::newRow("501 accented, cut")
            << accented.repeated(500) + "X" << accented.repeated(500) + "\n... (truncated, 501 chars total)";
        const QString flag =
            QString::fromUtf8("\xF0\x9F\x87\xAB\xF0\x9F\x87\xB7"); // one flag, four code units
        QTest::newRow("flags, cut") << flag.repeated(600)
                                    << flag.repeated(500) + "\n... (truncated, 600 chars total)";
        // 500 plain characters are exactly at the limit and get no note.
        QTest::newRow("plain 500") << QString(500, 'a') << QString(500, 'a');
    }

    void contextCutInCharacters() {
        QFETCH(QString, context);
        QFETCH(QString, shown);
        const QString md =
            ExportService::generateMarkdown(makeRun(std::nullopt, context), QList<ComparisonResult>{});
        QVERIFY(md.contains(QStringLiteral("## Context\n\n```\n") + shown + QStringLiteral("\n```\n\n---")));
    }

    // Below 1000 ms the value is shown as whole milliseconds. From 1000 ms on it is shown in
    // seconds with one rounded decimal: 1234 gives 1.2s, and 1999 rounds up to 2.0s rather than
    // 1.9s.
    void formatLatency_data() {
        QTest::addColumn<qint64>("ms");
        QTest::addColumn<QString>("text");
        QTest::newRow("0") << qint64(0) << "0ms";
        QTest::newRow("999") << qint64(999) << "999ms";
        QTest::newRow("1000") << qint64(1000) << "1.0s";
        QTest::newRow("1234") << qint64(1234) << "1.2s";
        QTest::newRow("1500") << qint64(1500) << "1.5s";
        QTest::newRow("1999") << qint64(1999) << "2.0s";
        QTest::newRow("61234") << qint64(61234) << "61.2s";
    }

    void formatLatency() {
        QFETCH(qint64, ms);
        QFETCH(QString, text);
        QCOMPARE(ExportService::formatLatency(ms), text);
    }

    // Non-ASCII text, including a multi-unit flag, checks that the file holds exactly the UTF-8
    // bytes of the report.
    void saveReportWritesAnOwnerOnlyFile() {
        TempDataDir data;
        const QString markdown = QString::fromUtf8("# R\u00e9port \xF0\x9F\x87\xAB\xF0\x9F\x87\xB7\n");
        const std::optional<QString> path = ExportService::saveReport(markdown);
        QVERIFY(path);

        const QFileInfo info(*path);
        // Reports go to a "reports" folder inside the app data folder. The file name holds a date
        // and a six-digit time.
        QCOMPARE(info.absolutePath(), QDir(data.appDir()).filePath("reports"));
        QVERIFY2(QRegularExpression("^vorel-comparison-\\d{4}-\\d{2}-\\d{2}_\\d{6}\\.md$")
                     .match(info.fileName())
                     .hasMatch(),
                 qPrintable(info.fileName()));
        QFile file(*path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), markdown.toUtf8());

        const auto others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                            QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
        // The file may be read and written only by its owner, with no execute bit for anyone. The
        // folder adds the owner's execute bit, which is needed to enter it.
        QCOMPARE(info.permissions() & (others | QFileDevice::ExeOwner), QFileDevice::Permissions());
        QVERIFY(info.permissions().testFlags(QFileDevice::ReadOwner | QFileDevice::WriteOwner));
        const QFileInfo folder(info.absolutePath());
        QCOMPARE(folder.permissions() & others, QFileDevice::Permissions());
        QVERIFY(folder.permissions().testFlags(QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                               QFileDevice::ExeOwner));
        // No temporary file is left beside it.
        QCOMPARE(QDir(info.absolutePath()).entryList(QDir::Files), QStringList{info.fileName()});
    }

    void saveReportOnFullDiskLeavesNothing() {
        TempDataDir data;
        // Caps file size at 4 KiB, so writing 64 K characters must fail partway.
        FileSizeLimit full(4 * 1024);
        // Without an active limit the write would succeed, and the checks below would prove
        // nothing.
        QVERIFY(full.active());
        QCOMPARE(ExportService::saveReport(QString(64 * 1024, QLatin1Char('r'))), std::optional<QString>());
        // Hidden files are listed too, so a leftover temporary file would be caught.
        QCOMPARE(QDir(QDir(data.appDir()).filePath("reports")).entryList(QDir::Files | QDir::Hidden),
                 QStringList());
    }

    void saveReportFailsQuietly() {
        TempDataDir data;
        QVERIFY(QDir().mkpath(data.appDir()));
        // A plain file named "reports" stops the folder from being created. saveReport must then
        // return an empty optional.
        QFile blocker(QDir(data.appDir()).filePath("reports")); // a file where the folder should be
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        QCOMPARE(ExportService::saveReport("text"), std::optional<QString>());
    }
};

int main(int argc, char** argv) {
    // A zone away from UTC shows that the date line is in local time (05:06 UTC is 10:36 here).
    qputenv("TZ", "IST-5:30");
    QCoreApplication app(argc, argv);
    TestExport test;
    return QTest::qExec(&test, argc, argv);
}

#include "ExportTest.moc"
