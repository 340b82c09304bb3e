#include "LoopbackServer.h"
#include "MockProvider.h"
#include "TempDataDir.h"
#include "engine/RunVariants.h"
#include "store/AppDatabase.h"
#include "store/AppSetting.h"
#include "store/ComparisonResult.h"
#include "store/ComparisonRun.h"
#include "store/DateCoding.h"
#include "store/LLMConfig.h"

#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <csignal>
#include <sqlite3.h>

namespace {

struct Outcome {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// RFC 4180 records: quoted fields may hold commas, doubled quotes and line feeds.
QList<QStringList> parseCsv(const QString& text) {
    QList<QStringList> records;
    QStringList fields;
    QString field;
    bool quoted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted) {
            if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
                field += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            fields << field;
            field.clear();
        } else if (c == '\n') {
            fields << field;
            records << fields;
            fields.clear();
            field.clear();
        } else {
            field += c;
        }
    }
    return records;
}

const QJsonObject jsonOf(const QByteArray& bytes) {
    return QJsonDocument::fromJson(bytes).object();
}

int countRows(const QString& path, const char* table) {
    sqlite3* db = nullptr;
    int count = -1;
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* s = nullptr;
        const QByteArray sql = QByteArray("SELECT count(*) FROM ") + table;
        if (sqlite3_prepare_v2(db, sql.constData(), -1, &s, nullptr) == SQLITE_OK &&
            sqlite3_step(s) == SQLITE_ROW)
            count = sqlite3_column_int(s, 0);
        sqlite3_finalize(s);
    }
    sqlite3_close(db);
    return count;
}

} // namespace

class TestCli : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void helpAndVersion();
    void outputs_data();
    void outputs();
    void progressAndExitStatus();
    void defaultJudgeAndVariants();
    void badInput_data();
    void badInput();
    void batchStopsCleanlyOnInterrupt();
    void windowStoreSeesTheRunAndLockedFileWaits();
    void corruptDatabaseChangesNothing();
    void modelsHistoryShow();

private:
    // Runs `vorel ARGS` with no display and no Qt platform set, serving the mock meanwhile. `onStarted` runs
    // once the process is up; `stdinBytes` is written to its standard input.
    Outcome vorel(const QStringList& args, const QByteArray& stdinBytes = {},
                  const std::function<void(QProcess&)>& onStarted = {});
    LLMConfig addConfig(const QString& name, const QString& modelId);
    QString dbPath() const { return m_data->appDir() + "/vorel.db"; }

    std::unique_ptr<TempDataDir> m_data;
    std::unique_ptr<LoopbackServer> m_server;
    std::unique_ptr<MockProvider> m_mock;
};

void TestCli::init() {
    m_data = std::make_unique<TempDataDir>();
    m_server = std::make_unique<LoopbackServer>();
    // Streamed answers come whole at once, so that latencies stay those of the answer delay.
    m_mock = std::make_unique<MockProvider>(20, MockProvider::Streaming{0, 20});
    m_server->setHandler([this](const RecordedRequest& r) { return m_mock->respond(r); });
    // The seeded configurations stay (the command line seeds missing ones again) but are switched off,
    // except "GPT-4o", which has no key; the mock models are custom endpoints on the loopback server.
    AppDatabase db(AppDatabase::databasePath());
    db.seedDefaultConfigs();
    db.dbQueue().write([](DatabaseTransaction& d) {
        d.execute("UPDATE llmConfig SET isEnabled = 0 WHERE name <> 'GPT-4o'");
    });
    addConfig("Mock Alpha", "alpha");
    addConfig("Mock Beta", "beta");
    addConfig("Mock Broken", "not-json");
    addConfig("Mock Slow", "slow");
}

void TestCli::cleanup() {
    m_server.reset();
    m_data.reset();
}

LLMConfig TestCli::addConfig(const QString& name, const QString& modelId) {
    LLMConfig c;
    c.id = newRecordId();
    c.name = name;
    c.provider = "custom";
    c.modelId = modelId;
    c.baseUrl = m_server->baseUrl() + "/v1";
    c.sortOrder = -1; // before the seeded ones
    c.createdAt = currentDatabaseDate();
    c.updatedAt = c.createdAt;
    AppDatabase db(AppDatabase::databasePath(), AppDatabase::LaunchCopy::skip);
    db.dbQueue().write([&](DatabaseTransaction& d) { c.insert(d); });
    return c;
}

Outcome TestCli::vorel(const QStringList& args, const QByteArray& stdinBytes,
                       const std::function<void(QProcess&)>& onStarted) {
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("DISPLAY");
    env.remove("WAYLAND_DISPLAY");
    env.remove("QT_QPA_PLATFORM");
    env.insert("XDG_DATA_HOME", m_data->path());
    process.setProcessEnvironment(env);
    QEventLoop loop;
    connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
    connect(&process, &QProcess::errorOccurred, &loop, &QEventLoop::quit);
    process.start(VOREL_EXECUTABLE, args);
    if (!process.waitForStarted())
        return {};
    if (!stdinBytes.isNull())
        process.write(stdinBytes);
    process.closeWriteChannel();
    if (onStarted)
        onStarted(process);
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    if (process.state() != QProcess::NotRunning)
        loop.exec();
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished();
        return {};
    }
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            process.readAllStandardOutput(), process.readAllStandardError()};
}

void TestCli::helpAndVersion() {
    const Outcome top = vorel({"--help"});
    QCOMPARE(top.exitCode, 0);
    for (const char* command : {"compare", "models", "history", "show"})
        QVERIFY2(top.out.contains(command), top.out.constData());
    const Outcome compare = vorel({"compare", "--help"});
    QCOMPARE(compare.exitCode, 0);
    QVERIFY(compare.out.startsWith("Usage: vorel compare [options] [PROMPT]"));
    for (const char* option : {"--model", "--all-enabled", "--prompts", "--judge", "--no-judge", "--sweep",
                               "--thinking", "--format", "--quiet", "--context-file", "--prompt-file"})
        QVERIFY2(compare.out.contains(option), option);
    const Outcome version = vorel({"--version"});
    QCOMPARE(version.exitCode, 0);
    QVERIFY(version.out.startsWith("vorel "));
    const Outcome unknown = vorel({"comapre"});
    QCOMPARE(unknown.exitCode, 2);
    QVERIFY(unknown.err.contains("unknown command \"comapre\""));
}

void TestCli::outputs_data() {
    QTest::addColumn<QString>("format");
    QTest::newRow("md") << "md";
    QTest::newRow("json") << "json";
    QTest::newRow("csv") << "csv";
}

// One comparison of two models with the judge, printed in each format; the stored run is what is printed.
void TestCli::outputs() {
    QFETCH(QString, format);
    addConfig("Mock Judge", "judge-model");
    const QString prompt = "How should a service retry, in one paragraph?";
    const Outcome o = vorel({"compare", "--model", "Mock Alpha", "-m", "mock beta", "--judge", "Mock Judge",
                             "--system", "Be brief.", "--format", format, "--quiet", prompt});
    QCOMPARE(o.exitCode, 0);
    QVERIFY2(o.err.isEmpty(), o.err.constData());
    const QString alpha = MockProvider::answerText("alpha", prompt);
    const QString beta = MockProvider::answerText("beta", prompt);

    AppDatabase db(AppDatabase::databasePath(), AppDatabase::LaunchCopy::skip);
    const QList<ComparisonRun> runs =
        db.dbQueue().read([](DatabaseTransaction& d) { return ComparisonRun::allOrdered(d); });
    QCOMPARE(runs.size(), 1);
    QCOMPARE(runs[0].userPrompt, prompt);
    QCOMPARE(runs[0].systemPrompt, std::optional<QString>("Be brief."));
    const QList<ComparisonResult> stored =
        db.dbQueue().read([&](DatabaseTransaction& d) { return ComparisonResult::forRun(d, runs[0].id); });
    QCOMPARE(stored.size(), 3);

    const QString text = QString::fromUtf8(o.out);
    if (format == "md") {
        QVERIFY(text.startsWith("# Vorel Comparison Report\n"));
        QVERIFY(text.contains("| Mock Alpha | Custom | 0.7 |"));
        QVERIFY(text.contains(alpha));
        QVERIFY(text.contains(beta));
        QVERIFY(text.contains("### Mock Judge"));
    } else if (format == "json") {
        QJsonParseError error;
        const QJsonObject object = QJsonDocument::fromJson(o.out, &error).object();
        QCOMPARE(error.error, QJsonParseError::NoError);
        QCOMPARE(object["run"]["id"].toString(), runs[0].id);
        QCOMPARE(object["run"]["userPrompt"].toString(), prompt);
        QCOMPARE(object["run"]["systemPrompt"].toString(), "Be brief.");
        const QJsonArray results = object["results"].toArray();
        QCOMPARE(results.size(), 3);
        QHash<QString, QJsonObject> byName;
        for (const QJsonValue& r : results)
            byName.insert(r["name"].toString(), r.toObject());
        QCOMPARE(byName["Mock Alpha"]["text"].toString(), alpha);
        QCOMPARE(byName["Mock Beta"]["text"].toString(), beta);
        QCOMPARE(byName["Mock Alpha"]["status"].toString(), "completed");
        QVERIFY(byName["Mock Alpha"]["error"].isNull());
        QVERIFY(byName["Mock Alpha"]["latencyMs"].toDouble() >= 0);
        QVERIFY(byName["Mock Alpha"]["outputTokens"].toDouble() > 0);
        QVERIFY(byName["Mock Judge"]["isSummary"].toBool());
        QVERIFY2(!byName["Mock Judge"]["text"].toString().contains("```scores"),
                 "the scores block is taken out");
        // The judge scored both models; each result carries its own scores by dimension.
        const QJsonObject scores = object["scores"].toObject();
        QVERIFY(!scores["dimensions"].toArray().isEmpty());
        QVERIFY(scores["models"].toObject().contains("Mock Alpha"));
        QCOMPARE(byName["Mock Alpha"]["scores"].toObject().size(), scores["dimensions"].toArray().size());
        QCOMPARE(object["answered"].toInt(), 3);
        QCOMPARE(object["failed"].toInt(), 0);
    } else {
        const QList<QStringList> records = parseCsv(text);
        QCOMPARE(records.size(), 4);
        QCOMPARE(records[0].first(), "run_id");
        const qsizetype textColumn = records[0].indexOf("text");
        const qsizetype nameColumn = records[0].indexOf("name");
        QHash<QString, QStringList> byName;
        for (const QStringList& r : records.mid(1)) {
            QCOMPARE(r.size(), records[0].size());
            QCOMPARE(r[0], runs[0].id);
            byName.insert(r[nameColumn], r);
        }
        QCOMPARE(byName["Mock Alpha"][textColumn], alpha);
        QCOMPARE(byName["Mock Beta"][textColumn], beta);
        QVERIFY(byName["Mock Alpha"][records[0].indexOf("scores")].contains('='));
    }
}

// Progress: one line per model as it finishes; a failed model makes the exit status 1.
void TestCli::progressAndExitStatus() {
    const Outcome o = vorel({"compare", "--no-judge", "-m", "Mock Alpha", "-m", "Mock Broken", "-m",
                             "Mock Beta", "--format", "json", "Hello there"});
    QCOMPARE(o.exitCode, 1);
    const QStringList lines = QString::fromUtf8(o.err).split('\n', Qt::SkipEmptyParts);
    const QStringList modelLines = lines.filter(QRegularExpression("^\\[\\d/3\\] "));
    QCOMPARE(modelLines.size(), 3);
    QCOMPARE(
        modelLines
            .filter(QRegularExpression("^\\[\\d/3\\] ok +Mock Alpha +\\d+ms +\\d+ in / \\d+ out tokens$"))
            .size(),
        1);
    QCOMPARE(modelLines.filter(QRegularExpression("^\\[\\d/3\\] failed +Mock Broken +\\d+ms +\\S")).size(),
             1);
    QVERIFY(lines.last().contains(": 2 answered, 1 failed"));
    const QJsonObject object = QJsonDocument::fromJson(o.out).object();
    QCOMPARE(object["failed"].toInt(), 1);
    for (const QJsonValue& r : object["results"].toArray())
        if (r["name"].toString() == "Mock Broken") {
            QCOMPARE(r["status"].toString(), "failed");
            QVERIFY(!r["error"].toString().isEmpty());
            QVERIFY(r["text"].isNull());
        }
}

// Without --judge the compose screen's default judge is used when it can run; the picker's variation
// switches expand the run the same way.
void TestCli::defaultJudgeAndVariants() {
    // The default judge is the first configuration of an "opus" model id.
    addConfig("Mock Opus", "mock-opus");
    LLMConfig alpha;
    {
        AppDatabase db(AppDatabase::databasePath(), AppDatabase::LaunchCopy::skip);
        alpha = *db.dbQueue().read([](DatabaseTransaction& d) {
            for (const LLMConfig& c : LLMConfig::allEnabled(d))
                if (c.name == "Mock Alpha")
                    return std::optional<LLMConfig>(c);
            return std::optional<LLMConfig>();
        });
    }
    const Outcome judged =
        vorel({"compare", "-m", "Mock Alpha", "--format", "json", "--quiet", "--sweep", "Hi"});
    QCOMPARE(judged.exitCode, 0);
    const QJsonArray results = jsonOf(judged.out)["results"].toArray();
    QStringList names;
    for (const QJsonValue& r : results)
        names << r["name"].toString();
    QVERIFY2(names.contains("Mock Opus"), qPrintable(names.join(", ")));
    // A sweep gives one run per sweep temperature within the configuration's bounds.
    QCOMPARE(results.size(), RunVariants::sweepTemperatures(alpha).size() + 1);

    // The seeded Opus configurations (no key) come first once enabled: they are passed over, never called.
    {
        AppDatabase db(AppDatabase::databasePath(), AppDatabase::LaunchCopy::skip);
        db.dbQueue().write([](DatabaseTransaction& d) {
            d.execute("UPDATE llmConfig SET isEnabled = 1, sortOrder = -5 WHERE modelId LIKE '%opus%' AND "
                      "provider = 'anthropic'");
            d.execute("DELETE FROM llmConfig WHERE name = 'Mock Opus'");
        });
    }
    const int before = int(m_server->requests().size());
    const Outcome fallback = vorel({"compare", "-m", "Mock Beta", "--format", "json", "Hi"});
    QCOMPARE(fallback.exitCode, 0);
    QVERIFY2(!fallback.err.contains("No judge"), fallback.err.constData());
    const QJsonArray fallbackResults = jsonOf(fallback.out)["results"].toArray();
    QCOMPARE(fallbackResults.size(), 2);
    // With no "opus" and no Anthropic model that can run, the first configuration that can judge does.
    QCOMPARE(fallbackResults[1]["name"].toString(), "Mock Alpha");
    QVERIFY(fallbackResults[1]["isSummary"].toBool());
    QCOMPARE(int(m_server->requests().size()), before + 2);
}

void TestCli::badInput_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QByteArray>("stdinBytes");
    QTest::addColumn<QString>("message");
    const QStringList m = {"-m", "Mock Alpha"};
    QTest::newRow("unknown option") << (QStringList{"compare", "--bogus"} + m + QStringList{"Hi"})
                                    << QByteArray() << "Unknown option 'bogus'";
    QTest::newRow("no prompt") << (QStringList{"compare"} + m) << QByteArray() << "no prompt";
    QTest::newRow("empty prompt") << (QStringList{"compare"} + m + QStringList{" \t "}) << QByteArray()
                                  << "the prompt is empty";
    QTest::newRow("empty stdin") << (QStringList{"compare"} + m + QStringList{"-"}) << QByteArray(" \n\r\n\t")
                                 << "the prompt is empty";
    QTest::newRow("two prompts") << (QStringList{"compare"} + m + QStringList{"a", "b"}) << QByteArray()
                                 << "one prompt only";
    QTest::newRow("non-UTF-8 prompt file")
        << (QStringList{"compare", "--prompt-file", "@latin1"} + m) << QByteArray() << "is not UTF-8 text";
    QTest::newRow("missing context file")
        << (QStringList{"compare", "--context-file", "/nonexistent/c.txt"} + m + QStringList{"Hi"})
        << QByteArray() << "context file /nonexistent/c.txt cannot be read";
    QTest::newRow("JSONL line not an object")
        << (QStringList{"compare", "--prompts", "@array"} + m) << QByteArray() << "line 2: not a JSON object";
    QTest::newRow("JSONL line not JSON")
        << (QStringList{"compare", "--prompts", "@garbled"} + m) << QByteArray() << "line 1: not valid JSON";
    QTest::newRow("unknown model") << QStringList{"compare", "-m", "Nope", "Hi"} << QByteArray()
                                   << "unknown model \"Nope\"";
    QTest::newRow("disabled model") << QStringList{"compare", "-m", "Claude Haiku 4.5", "Hi"} << QByteArray()
                                    << "model \"Claude Haiku 4.5\" is disabled";
    QTest::newRow("model without key") << QStringList{"compare", "-m", "GPT-4o", "Hi"} << QByteArray()
                                       << "model \"GPT-4o\" cannot run: no API key";
    QTest::newRow("no models") << QStringList{"compare", "Hi"} << QByteArray() << "no models";
    QTest::newRow("judge without key")
        << (QStringList{"compare", "--judge", "GPT-4o"} + m + QStringList{"Hi"}) << QByteArray()
        << "judge \"GPT-4o\" cannot run: no API key";
    QTest::newRow("unknown format") << (QStringList{"compare", "-f", "xml"} + m + QStringList{"Hi"})
                                    << QByteArray() << "unknown format \"xml\"";
    QTest::newRow("bad limit") << QStringList{"history", "--limit", "many"} << QByteArray()
                               << "--limit needs a whole number";
}

void TestCli::badInput() {
    QFETCH(QStringList, args);
    QFETCH(QByteArray, stdinBytes);
    QFETCH(QString, message);
    QTemporaryDir files;
    // Named fixtures: a 10 MB prompt file with one Latin-1 byte in it, and JSONL files at fault.
    QByteArray big(10 * 1024 * 1024, 'a');
    big[5 * 1024 * 1024] = char(0xE9);
    const QHash<QString, QByteArray> fixtures = {
        {"@latin1", big},
        {"@array", "{\"prompt\": \"fine\"}\n[1, 2]\n"},
        {"@garbled", "{\"prompt\": \"fine\"\n"},
    };
    for (QString& arg : args) {
        if (!fixtures.contains(arg))
            continue;
        const QString path = files.filePath(arg.mid(1));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(fixtures[arg]);
        arg = path;
    }
    const Outcome o = vorel(args, stdinBytes.isNull() ? QByteArray() : stdinBytes);
    QCOMPARE(o.exitCode, 2);
    QVERIFY2(o.err.contains(message.toUtf8()), o.err.constData());
    QVERIFY(o.out.isEmpty());
    QCOMPARE(countRows(dbPath(), "comparisonRun"), 0);
    QCOMPARE(int(m_server->requests().size()), 0);
}

// Ctrl+C during the first of three prompts: that prompt's answers are all stored and printed, the rest
// never start, and the command says how far it got.
void TestCli::batchStopsCleanlyOnInterrupt() {
    QTemporaryDir files;
    const QString path = files.filePath("batch.jsonl");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("{\"prompt\": \"First\", \"system\": \"Terse.\"}\n\n{\"prompt\": \"Second\"}\n{\"prompt\": "
               "\"Third\"}\n");
    file.close();
    const Outcome o = vorel(
        {"compare", "--prompts", path, "-m", "Mock Alpha", "-m", "Mock Slow", "--no-judge", "-f", "json"}, {},
        [this](QProcess& process) {
            // Interrupt as soon as the first answer has been asked for.
            connect(
                m_server.get(), &LoopbackServer::requestReceived, &process,
                [&process] { ::kill(pid_t(process.processId()), SIGINT); }, Qt::SingleShotConnection);
        });
    QCOMPARE(o.exitCode, 130);
    QVERIFY2(o.err.contains("Stopped: 1 of 3 prompts done"), o.err.constData());
    const QList<QByteArray> objects = o.out.trimmed().split('\n');
    QCOMPARE(objects.size(), 1);
    const QJsonObject first = QJsonDocument::fromJson(objects[0]).object();
    QCOMPARE(first["run"]["userPrompt"].toString(), "First");
    QCOMPARE(first["run"]["systemPrompt"].toString(), "Terse.");
    QCOMPARE(first["answered"].toInt(), 2);
    QCOMPARE(countRows(dbPath(), "comparisonRun"), 1);
    QCOMPARE(countRows(dbPath(), "comparisonResult"), 2);
    QCOMPARE(int(m_server->requests().size()), 2);
}

// The window's open store sees a run the command line added, and a command waits for the window's long
// write instead of failing.
void TestCli::windowStoreSeesTheRunAndLockedFileWaits() {
    AppDatabase window(AppDatabase::databasePath());
    QCOMPARE(
        window.dbQueue().read([](DatabaseTransaction& d) { return ComparisonRun::allOrdered(d); }).size(), 0);

    // A write of the window that holds the file for 1.5 s.
    sqlite3* writer = nullptr;
    QCOMPARE(sqlite3_open(dbPath().toUtf8().constData(), &writer), SQLITE_OK);
    QCOMPARE(sqlite3_exec(writer, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    QTimer::singleShot(1500, [writer] { sqlite3_exec(writer, "COMMIT", nullptr, nullptr, nullptr); });
    const Outcome o =
        vorel({"compare", "-m", "Mock Alpha", "--no-judge", "-f", "json", "-q", "From the terminal"});
    sqlite3_close(writer);
    QVERIFY2(o.exitCode == 0, o.err.constData());

    const QString id = jsonOf(o.out)["run"]["id"].toString();
    const QList<ComparisonRun> runs =
        window.dbQueue().read([](DatabaseTransaction& d) { return ComparisonRun::allOrdered(d); });
    QCOMPARE(runs.size(), 1);
    QCOMPARE(runs[0].id, id);
    QCOMPARE(
        window.dbQueue().read([&](DatabaseTransaction& d) { return ComparisonResult::forRun(d, id); }).size(),
        1);
}

void TestCli::corruptDatabaseChangesNothing() {
    QByteArray junk(8192, 'x');
    junk.prepend("Not a database at all.\n");
    {
        QFile::remove(dbPath());
        QFile f(dbPath());
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(junk);
    }
    for (const QStringList& args :
         {QStringList{"models"}, QStringList{"history"}, QStringList{"compare", "-m", "Mock Alpha", "Hi"}}) {
        const Outcome o = vorel(args);
        QCOMPARE(o.exitCode, 2);
        QVERIFY2(o.err.startsWith("vorel: Failed to open database: file is not a database"),
                 o.err.constData());
    }
    QFile f(dbPath());
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), junk);
    QVERIFY(!QFile::exists(dbPath() + "-wal"));
    QVERIFY(!QFile::exists(dbPath() + "-journal"));
}

void TestCli::modelsHistoryShow() {
    const Outcome models = vorel({"models"});
    QCOMPARE(models.exitCode, 0);
    const QStringList rows = QString::fromUtf8(models.out).split('\n', Qt::SkipEmptyParts);
    QVERIFY(rows.first().startsWith("NAME"));
    QCOMPARE(rows.filter(QRegularExpression("^Mock Alpha +Custom +alpha +runnable +[0-9A-F-]{36}$")).size(),
             1);
    QCOMPARE(rows.filter(QRegularExpression("^GPT-4o +OpenAI +gpt-4o +no API key ")).size(), 1);
    QVERIFY(rows.filter(QRegularExpression(" disabled ")).size() > 10);

    for (const char* prompt : {"About caching", "About retries", "More on caching"})
        QCOMPARE(vorel({"compare", "-m", "Mock Alpha", "--no-judge", "-q", prompt}).exitCode, 0);
    const Outcome found = vorel({"history", "--search", "CACHING", "--format", "json"});
    QCOMPARE(found.exitCode, 0);
    const QJsonArray list = QJsonDocument::fromJson(found.out).array();
    QCOMPARE(list.size(), 2);
    QCOMPARE(list[0]["userPrompt"].toString(), "More on caching"); // newest first
    const Outcome limited = vorel({"history", "--limit", "1"});
    QCOMPARE(limited.out.count('\n'), 1);
    QVERIFY(limited.out.contains("More on caching"));

    const QString id = list[1]["id"].toString();
    const Outcome shown = vorel({"show", id, "--format", "json"});
    QCOMPARE(shown.exitCode, 0);
    const QJsonObject object = QJsonDocument::fromJson(shown.out).object();
    QCOMPARE(object["run"]["userPrompt"].toString(), "About caching");
    QCOMPARE(object["results"].toArray().first()["text"].toString(),
             MockProvider::answerText("alpha", "About caching"));
    const Outcome markdown = vorel({"show", id});
    QVERIFY(markdown.out.startsWith("# Vorel Comparison Report"));
    const Outcome missing = vorel({"show", "NO-SUCH-RUN"});
    QCOMPARE(missing.exitCode, 2);
    QVERIFY(missing.err.contains("no run with id \"NO-SUCH-RUN\""));
}

QTEST_GUILESS_MAIN(TestCli)
#include "CliTest.moc"
