// Attempts, back-off, cancellation and concurrency of invoke().
#include "InvokeFixture.h"

#include "invoke/LLMError.h"
#include "invoke/RetryAfter.h"

#include <QElapsedTimer>
#include <QLocale>
#include <QRegularExpression>
#include <QTimeZone>

using namespace std::chrono_literals;

namespace {
// The success body shaped as a chat completions reply; sequence uses okAnthropic or okResponses
// instead when a row's provider or model expects another reply shape.
const QByteArray okChat = R"({"choices":[{"message":{"content":"second time lucky"}}]})";
// An IMF-fixdate, as servers send Retry-After dates.
QByteArray httpDate(const QDateTime& utc) {
    // The C locale keeps day and month names in English whatever the system locale is, and toUTC
    // makes the fields GMT: 13 Dec 2026 12:00:30 UTC becomes "Sun, 13 Dec 2026 12:00:30 GMT", the
    // same form the parsing rows use.
    return QLocale::c().toString(utc.toUTC(), QStringLiteral("ddd, dd MMM yyyy hh:mm:ss 'GMT'")).toLatin1();
}

const QByteArray okAnthropic = R"({"content":[{"type":"text","text":"second time lucky"}]})";
// The success body for the o3-pro rows, with the text nested in an output message's output_text
// block.
const QByteArray okResponses =
    R"({"output":[{"type":"message","content":[{"type":"output_text","text":"second time lucky"}]}]})";
} // namespace

// Each test function gets a fresh LoopbackServer from init, whose requestReceived signal
// timestamps every request into m_arrivals; gaps turns those stamps into the pauses the service
// took between attempts.
class RetryTest : public QObject {
    Q_OBJECT

    LoopbackServer* m_server = nullptr;
    // Restarted in init, so arrival times count from the start of each test function or data row.
    QElapsedTimer m_clock;
    QList<qint64> m_arrivals; // ms since the clock started, one per request

    // Milliseconds between consecutive requests.
    QList<qint64> gaps() const {
        QList<qint64> result;
        // With arrivals {0, 105, 310} this gives {105, 205}. Fewer than two arrivals give an empty
        // list, so gaps().value(0) then yields 0.
        for (qsizetype i = 1; i < m_arrivals.size(); ++i)
            result.append(m_arrivals[i] - m_arrivals[i - 1]);
        return result;
    }

private slots:
    // QtTest calls init before every test function and every data row, so the server, arrivals and
    // clock never carry over from one row to the next.
    void init() {
        m_server = new LoopbackServer(this);
        m_arrivals.clear();
        m_clock.start();
        // Connected before any request is sent, so the first arrival is recorded too.
        connect(m_server, &LoopbackServer::requestReceived, this,
                [this] { m_arrivals.append(m_clock.elapsed()); });
    }
    // Deleting the server also drops the timestamp connection, so the next init starts with one
    // connection to a new server.
    void cleanup() { delete m_server; }

    void sequence_data() {
        QTest::addColumn<QString>("provider");
        QTest::addColumn<QString>("modelId");
        // The statuses are served in order, one per request. Statuses after the last attempt are
        // never served; they show that the service stopped on its own.
        QTest::addColumn<QList<int>>("statuses");
        QTest::addColumn<int>("attempts");
        QTest::addColumn<QString>("outcome"); // the answer or the error description

        const QString ok = QStringLiteral("second time lucky");
        QTest::newRow("529 then success") << "openai"
                                          << "gpt-4o" << QList<int>{529, 200} << 2 << ok;
        QTest::newRow("503 twice then success") << "groq"
                                                << "m" << QList<int>{503, 503, 200} << 3 << ok;
        // Three failures use up every attempt, so the fourth, successful status is never reached
        // and the last error is reported.
        QTest::newRow("three 429 give the third error")
            << "openai"
            << "gpt-4o" << QList<int>{429, 429, 429, 200} << 3 << "HTTP 429: body 3";
        QTest::newRow("500 is not retried") << "openai"
                                            << "gpt-4o" << QList<int>{500, 200} << 1 << "HTTP 500: body 1";
        QTest::newRow("400 is not retried") << "openai"
                                            << "gpt-4o" << QList<int>{400, 200} << 1 << "HTTP 400: body 1";
        QTest::newRow("anthropic overload then success") << "anthropic"
                                                         << "claude" << QList<int>{529, 200} << 2 << ok;
        QTest::newRow("responses rate limit then success") << "openai"
                                                           << "o3-pro" << QList<int>{429, 200} << 2 << ok;
        // A retryable 429 followed by a 500 stops at the 500, because a 500 is not retried.
        QTest::newRow("429 then 500 stops")
            << "anthropic"
            << "claude" << QList<int>{429, 500, 200} << 2 << "HTTP 500: body 2";
    }

    void sequence() {
        QFETCH(QString, provider);
        QFETCH(QString, modelId);
        QFETCH(QList<int>, statuses);
        QFETCH(int, attempts);
        QFETCH(QString, outcome);
        // Picks the success body that matches the reply format for the row: anthropic gets the
        // content-block shape, o3-pro the output shape, and anything else the chat completions
        // shape.
        const QByteArray okBody = provider == "anthropic" ? okAnthropic
                                  : modelId == "o3-pro"   ? okResponses
                                                          : okChat;
        for (int i = 0; i < statuses.size(); ++i) {
            // Error bodies are numbered from 1, so the reported error tells which attempt it came
            // from: "body 3" is the third reply.
            m_server->enqueue(ScriptedResponse::json(
                statuses[i], statuses[i] == 200 ? okBody : "body " + QByteArray::number(i + 1)));
        }
        const auto baseDelay = 100ms;
        LLMService service(nullptr, fastOptions(baseDelay));
        const auto result = invokeOnce(service, makeConfig(provider, modelId, m_server->baseUrl()));
        QVERIFY(result.finished);
        QCOMPARE(m_server->requests().size(), attempts);
        // One column covers both outcomes: the answer text on success, otherwise the error text.
        QCOMPARE(result.value ? result.value->text : result.errorText(), outcome);
        // Every attempt sends the same request.
        for (const RecordedRequest& request : m_server->requests())
            QCOMPARE(request.body, m_server->requests().first().body);
        // Back-off doubles: base after the first failure, twice the base after the second.
        const QList<qint64> waits = gaps();
        // The i-th gap must be at least the base shifted left by i, less 5 ms of timer slack: with
        // a 100 ms base, at least 95 ms and then 195 ms.
        for (qsizetype i = 0; i < waits.size(); ++i)
            QVERIFY2(waits[i] >= (baseDelay.count() << i) - 5, qPrintable(QString::number(waits[i])));
    }

    // A Retry-After header sets the pause before the next attempt: at least the back-off (300 ms here),
    // and a value that cannot be read as one delay counts as no header.
    void retryAfterSetsThePause_data() {
        // Each element becomes its own Retry-After header line, so two elements test a repeated
        // header.
        QTest::addColumn<QList<QByteArray>>("values"); // of the first reply's Retry-After headers
        QTest::addColumn<qint64>("pauseMs");

        QTest::newRow("seconds") << QList<QByteArray>{"1"} << qint64(1000);
        QTest::newRow("seconds with spaces") << QList<QByteArray>{" 2 "} << qint64(2000);
        QTest::newRow("repeated, the same") << QList<QByteArray>{"1", "1"} << qint64(1000);
        // A requested pause shorter than the back-off does not shorten it, so the 300 ms back-off
        // still applies.
        QTest::newRow("shorter than the back-off") << QList<QByteArray>{"0"} << qint64(300);
        // Repeated headers that disagree are treated as no header, so the pause falls back to the
        // back-off.
        QTest::newRow("repeated, different") << QList<QByteArray>{"1", "2"} << qint64(300);
        QTest::newRow("negative") << QList<QByteArray>{"-5"} << qint64(300);
        QTest::newRow("fraction") << QList<QByteArray>{"1.5"} << qint64(300);
        QTest::newRow("malformed date") << QList<QByteArray>{"Sun, 99 Foo 2026 25:00:00 GMT"} << qint64(300);
        QTest::newRow("more digits than any wait")
            << QList<QByteArray>{"99999999999999999999"} << qint64(300);
        QTest::newRow("date in the past")
            << QList<QByteArray>{"Sun, 06 Nov 1994 08:49:37 GMT"} << qint64(300);
    }

    // Only the first reply is rate limited and the second succeeds, so the one gap measured is the
    // pause that the Retry-After value or the back-off produced.
    void retryAfterSetsThePause() {
        QFETCH(QList<QByteArray>, values);
        QFETCH(qint64, pauseMs);
        ScriptedResponse limited = ScriptedResponse::json(429, "slow down");
        for (const QByteArray& value : values)
            limited.headers.append(qMakePair(QByteArray("Retry-After"), value));
        m_server->enqueue(limited);
        m_server->enqueue(ScriptedResponse::json(200, okChat));
        LLMService service(nullptr, fastOptions(300ms));
        const auto result = invokeOnce(service, makeConfig("openai", "gpt-4o", m_server->baseUrl()));
        VERIFY_SUCCEEDED(result);
        QCOMPARE(m_server->requests().size(), 2);
        const qint64 gap = gaps().value(0);
        // Within 10 % of an asked pause; the back-off's own timer gets a little more room.
        QVERIFY2(gap >= pauseMs - 5 && gap <= pauseMs + std::max<qint64>(pauseMs / 10, 100),
                 qPrintable(QStringLiteral("%1 ms, asked %2 ms").arg(gap).arg(pauseMs)));
    }

    // An HTTP date asks for the time until then.
    void retryAfterDate() {
        // Set inside the handler while the first request is served, then read by the assertion
        // below; -1 would fail the > 2000 check if the handler never ran.
        qint64 askedMs = -1;
        int served = 0;
        m_server->setHandler([&](const RecordedRequest&) {
            // The counter is post-incremented, so the first request gets the 503 and every later
            // request gets the success body.
            if (served++ > 0)
                return ScriptedResponse::json(200, okChat);
            const QDateTime now = QDateTime::currentDateTimeUtc();
            // Two to three seconds ahead, as the date has whole seconds.
            const QDateTime at = QDateTime::fromSecsSinceEpoch(now.toSecsSinceEpoch() + 3, QTimeZone::utc());
            askedMs = now.msecsTo(at);
            ScriptedResponse limited = ScriptedResponse::json(503, "busy");
            limited.headers.append(qMakePair(QByteArray("Retry-After"), httpDate(at)));
            return limited;
        });
        LLMService service(nullptr, fastOptions(100ms));
        const auto result = invokeOnce(service, makeConfig("groq", "m", m_server->baseUrl()));
        VERIFY_SUCCEEDED(result);
        QCOMPARE(m_server->requests().size(), 2);
        const qint64 gap = gaps().value(0);
        // askedMs > 2000 confirms the whole-second rounding. The gap may fall up to 20 ms short or
        // run 10 % over.
        QVERIFY2(askedMs > 2000 && gap >= askedMs - 20 && gap <= askedMs + askedMs / 10,
                 qPrintable(QStringLiteral("%1 ms, asked %2 ms").arg(gap).arg(askedMs)));
    }

    // A pause longer than 60 s is not waited for: the model fails at once, with one request sent.
    void retryAfterBeyondTheCapFailsAtOnce_data() {
        QTest::addColumn<QString>("provider");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<QString>("error"); // a pattern

        // 61 s is just past the 60 s cap, so it is reported rather than waited for.
        QTest::newRow("61 s") << "openai" << 429 << QByteArray("61")
                              << "^Rate limited by OpenAI: try again in 61 s$";
        QTest::newRow("an hour, overloaded")
            << "anthropic" << 529 << QByteArray("3600") << "^Rate limited by Anthropic: try again in 3600 s$";
        QTest::newRow("a date two minutes ahead")
            << "groq" << 503 << httpDate(QDateTime::currentDateTimeUtc().addSecs(120))
            << "^Rate limited by Groq: try again in 1[12]\\d s$";
    }

    void retryAfterBeyondTheCapFailsAtOnce() {
        QFETCH(QString, provider);
        QFETCH(int, status);
        QFETCH(QByteArray, value);
        QFETCH(QString, error);
        ScriptedResponse limited = ScriptedResponse::json(status, "later");
        limited.headers.append(qMakePair(QByteArray("Retry-After"), value));
        m_server->enqueue(limited);
        m_server->enqueue(ScriptedResponse::json(200, okChat));
        LLMService service(nullptr, fastOptions(100ms));
        QElapsedTimer clock;
        clock.start();
        // The provider varies by row while the model id stays "claude"; the error message names
        // the provider.
        const auto result = invokeOnce(service, makeConfig(provider, "claude", m_server->baseUrl()));
        QVERIFY(result.finished);
        QVERIFY(result.threw<LLMError>());
        QVERIFY2(QRegularExpression(error).match(result.errorText()).hasMatch(),
                 qPrintable(result.errorText()));
        QCOMPARE(m_server->requests().size(), 1);
        // Finishing in under 2 s shows that no part of the requested wait was slept before the
        // error.
        QVERIFY(clock.elapsed() < 2000);
    }

    void retryAfterParsing_data() {
        QTest::addColumn<QList<QByteArray>>("values");
        QTest::addColumn<qint64>("ms"); // -1: no delay read

        QTest::newRow("absent") << QList<QByteArray>{} << qint64(-1);
        QTest::newRow("seconds") << QList<QByteArray>{"120"} << qint64(120'000);
        QTest::newRow("zero") << QList<QByteArray>{"0"} << qint64(0);
        // Nine digits are still read: 999999999 s is 999,999,999,000 ms, while the ten-digit row
        // below is rejected.
        QTest::newRow("nine digits") << QList<QByteArray>{"999999999"} << qint64(999'999'999'000);
        QTest::newRow("ten digits") << QList<QByteArray>{"9999999999"} << qint64(-1);
        QTest::newRow("empty") << QList<QByteArray>{""} << qint64(-1);
        QTest::newRow("plus sign") << QList<QByteArray>{"+5"} << qint64(-1);
        QTest::newRow("units") << QList<QByteArray>{"5s"} << qint64(-1);
        // Dates are measured from the fixed now of 12:00:00 UTC, so 12:00:30 gives 30,000 ms.
        QTest::newRow("IMF-fixdate") << QList<QByteArray>{"Sun, 13 Dec 2026 12:00:30 GMT"} << qint64(30'000);
        // The two-digit year 26 in the RFC 850 form must be read as 2026 for the 60,000 ms result.
        QTest::newRow("RFC 850") << QList<QByteArray>{"Sunday, 13-Dec-26 12:01:00 GMT"} << qint64(60'000);
        QTest::newRow("asctime") << QList<QByteArray>{"Sun Dec 13 12:00:05 2026"} << qint64(5'000);
        // A date already past gives a delay of zero, not "no delay read".
        QTest::newRow("past date") << QList<QByteArray>{"Sun, 13 Dec 2026 11:00:00 GMT"} << qint64(0);
        // A zone offset instead of GMT makes the whole value unreadable.
        QTest::newRow("date in another zone")
            << QList<QByteArray>{"Sun, 13 Dec 2026 12:00:30 +0100"} << qint64(-1);
        QTest::newRow("repeated date")
            << QList<QByteArray>{"Sun, 13 Dec 2026 12:00:30 GMT", "Sun, 13 Dec 2026 12:00:30 GMT"}
            << qint64(30'000);
    }

    void retryAfterParsing() {
        QFETCH(QList<QByteArray>, values);
        QFETCH(qint64, ms);
        // A fixed now makes every date row's expected delay exact, independent of when the test
        // runs.
        const QDateTime now(QDate(2026, 12, 13), QTime(12, 0), QTimeZone::utc());
        const auto parsed = RetryAfter::parse(values, now);
        QCOMPARE(parsed ? parsed->count() : qint64(-1), ms);
    }

    void realBackOffConstants() {
        for (int i = 0; i < 3; ++i)
            m_server->enqueue(ScriptedResponse::json(429, "slow down " + QByteArray::number(i + 1)));
        // A default-constructed service, so its real base delay and retry count are checked; this
        // test takes about six seconds.
        LLMService service;
        QCOMPARE(service.options().baseDelay, 2000ms);
        QCOMPARE(service.maxRetries(), 3);
        const auto result = invokeOnce(service, makeConfig("openai", "gpt-4o", m_server->baseUrl()));
        QVERIFY(result.finished);
        // All three attempts fail, so the third reply's body is reported.
        QCOMPARE(result.errorText(), QStringLiteral("HTTP 429: slow down 3"));
        const QList<qint64> waits = gaps();
        QCOMPARE(waits.size(), 2);
        // The back-off doubles from 2000 ms to 4000 ms; each gap gets 10 ms of slack.
        QVERIFY2(waits[0] >= 1990 && waits[1] >= 3990,
                 qPrintable(QStringLiteral("%1 ms, %2 ms").arg(waits[0]).arg(waits[1])));
    }

    void cancelDuringBackOff() {
        m_server->enqueue(ScriptedResponse::json(429, "later"));
        m_server->enqueue(ScriptedResponse::json(200, okChat));
        CancellationToken cancel;
        // Cancel shortly after the first failure arrives, well inside a back-off of 60 s.
        connect(m_server, &LoopbackServer::requestReceived, this,
                [cancel] { QTimer::singleShot(100, [cancel] { cancel.cancel(); }); });
        LLMService service(nullptr, fastOptions(60s));
        const auto result =
            awaitTask(service.invoke(userTurn(), std::nullopt,
                                     makeConfig("openai", "gpt-4o", m_server->baseUrl()), cancel),
                      10s);
        QVERIFY(result.finished);
        QVERIFY(result.threw<CancellationError>());
        // One request only: the retry was never sent after the cancel.
        QCOMPARE(m_server->requests().size(), 1);
    }

    void cancelDuringRequest() {
        // The hanging reply never answers, so only cancellation can end the invocation.
        m_server->enqueue(ScriptedResponse::withDelivery(ScriptedResponse::Delivery::hang));
        CancellationToken cancel;
        // Cancels as soon as the server records the request, while the reply is outstanding.
        connect(m_server, &LoopbackServer::requestReceived, this, [cancel] { cancel.cancel(); });
        LLMService service(nullptr, fastOptions());
        const auto result =
            awaitTask(service.invoke(userTurn(), std::nullopt,
                                     makeConfig("openai", "gpt-4o", m_server->baseUrl()), cancel),
                      10s);
        QVERIFY(result.finished);
        QVERIFY(result.threw<CancellationError>());
    }

    void alreadyCancelledSendsNothing() {
        CancellationToken cancel;
        cancel.cancel();
        LLMService service(nullptr, fastOptions());
        const auto result = awaitTask(service.invoke(
            userTurn(), std::nullopt, makeConfig("openai", "gpt-4o", m_server->baseUrl()), cancel));
        QVERIFY(result.threw<CancellationError>());
        // A token cancelled before invoke is called means no request reaches the server.
        QVERIFY(m_server->requests().isEmpty());
    }

    // Many invocations to one host are all in flight together instead of queueing six at a time: the server
    // answers only once it holds every request.
    void concurrentInvocationsToOneHost_data() {
        QTest::addColumn<LoopbackServer::Transport>("transport");
        QTest::newRow("http") << LoopbackServer::Transport::plain;
        QTest::newRow("https") << LoopbackServer::Transport::tls;
    }

    void concurrentInvocationsToOneHost() {
        QFETCH(LoopbackServer::Transport, transport);
        // A local server per transport, used instead of m_server so the row can choose plain or
        // TLS.
        LoopbackServer server(transport);
        server.setHandler([](const RecordedRequest&) {
            ScriptedResponse response = ScriptedResponse::json(200, okChat);
            // Held replies are sent only when releaseHeld is called, so any request still queued
            // on the client side would leave the count short of 24.
            response.delivery = ScriptedResponse::Delivery::held;
            return response;
        });
        // 24 is well above the six-at-a-time limit that the test's comment names.
        constexpr int count = 24;
        LLMService::Options options = fastOptions();
        // Set for both rows; the plain row has no TLS handshake.
        options.tlsConfiguration = LoopbackServer::clientTlsConfiguration();
        LLMService service(nullptr, options);
        std::vector<QCoro::Task<InvokeResult>> tasks;
        for (int i = 0; i < count; ++i)
            tasks.push_back(
                service.invoke(userTurn(), std::nullopt, makeConfig("custom", "m", server.baseUrl())));
        // Polls the event loop for up to 20 s until all 24 requests are held at once.
        QTRY_COMPARE_WITH_TIMEOUT(server.requests().size(), count, 20'000);
        server.releaseHeld();
        int succeeded = 0;
        for (auto& task : tasks) {
            const auto result = awaitTask(std::move(task));
            // Each successful result adds 1 through the bool-to-int conversion.
            succeeded += result.value.has_value();
        }
        QCOMPARE(succeeded, count);
    }

    void serviceMayGoAwayDuringAnInvocation() {
        ScriptedResponse slow = ScriptedResponse::json(200, okChat);
        // The 200 ms delay keeps the reply from arriving before the service is destroyed below.
        slow.delayMs = 200;
        m_server->enqueue(slow);
        auto service = std::make_unique<LLMService>(nullptr, fastOptions());
        auto task =
            service->invoke(userTurn(), std::nullopt, makeConfig("openai", "gpt-4o", m_server->baseUrl()));
        // Destroying the service while the task is still pending; the task must still finish with
        // the answer.
        service.reset();
        const auto result = awaitTask(std::move(task));
        VERIFY_SUCCEEDED(result);
        QCOMPARE(result.value->text, QStringLiteral("second time lucky"));
    }
};

// A main built on QCoreApplication, with no GUI, that runs every private slot as a test.
QTEST_GUILESS_MAIN(RetryTest)

#include "RetryTest.moc"
