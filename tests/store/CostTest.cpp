// What an answer cost: the rule (prices times tokens, in whole micro-dollars), how a cost reads, and the
// prices a user may type.
#include "store/Cost.h"

#include <QtTest>
#include <limits>

using OptInt = std::optional<qint64>;
Q_DECLARE_METATYPE(OptInt)

class TestCost : public QObject {
    Q_OBJECT
private slots:
    void rule_data();
    void rule();
    void format_data();
    void format();
    void cardText_data();
    void cardText();
    void price_data();
    void price();
};

void TestCost::rule_data() {
    QTest::addColumn<QString>("provider");
    QTest::addColumn<OptInt>("inputPrice");  // micro-dollars per million tokens
    QTest::addColumn<OptInt>("outputPrice"); // micro-dollars per million tokens
    QTest::addColumn<OptInt>("inputTokens");
    QTest::addColumn<OptInt>("outputTokens");
    QTest::addColumn<qint64>("reasoningTokens");
    QTest::addColumn<OptInt>("cost"); // micro-dollars

    const OptInt none;
    const qint64 gpt4oIn = 2'500'000, gpt4oOut = 10'000'000; // $2.50 and $10 per million
    QTest::newRow("known prices") << "openai" << OptInt(gpt4oIn) << OptInt(gpt4oOut) << OptInt(1000)
                                  << OptInt(500) << qint64(0) << OptInt(7500);
    QTest::newRow("input price missing")
        << "openai" << none << OptInt(gpt4oOut) << OptInt(1000) << OptInt(500) << qint64(0) << none;
    QTest::newRow("output price missing")
        << "anthropic" << OptInt(gpt4oIn) << none << OptInt(1000) << OptInt(500) << qint64(0) << none;
    QTest::newRow("output tokens absent")
        << "openai" << OptInt(gpt4oIn) << OptInt(gpt4oOut) << OptInt(1000) << none << qint64(0) << none;
    QTest::newRow("input tokens absent")
        << "openai" << OptInt(gpt4oIn) << OptInt(gpt4oOut) << none << OptInt(500) << qint64(0) << none;
    QTest::newRow("zero tokens cost nothing") << "openai" << OptInt(gpt4oIn) << OptInt(gpt4oOut) << OptInt(0)
                                              << OptInt(0) << qint64(0) << OptInt(0);
    QTest::newRow("free price") << "custom" << OptInt(0) << OptInt(0) << OptInt(900) << OptInt(900)
                                << qint64(0) << OptInt(0);
    // Reasoning counted apart from the output is billed at the output price: 300 x $10 per million.
    QTest::newRow("reasoning tokens billed as output")
        << "openai" << OptInt(0) << OptInt(gpt4oOut) << OptInt(0) << OptInt(0) << qint64(300) << OptInt(3000);
    QTest::newRow("local ollama costs nothing, priced or not")
        << "ollama" << none << none << OptInt(1000) << OptInt(500) << qint64(0) << OptInt(0);
    QTest::newRow("local mlx costs nothing even with a price")
        << "mlx" << OptInt(gpt4oIn) << OptInt(gpt4oOut) << none << none << qint64(0) << OptInt(0);
    // 7 tokens at $0.075 per million is 0.525 micro-dollars: rounded up, never to nothing.
    QTest::newRow("a fraction of a micro-dollar rounds up")
        << "openai" << OptInt(75'000) << OptInt(75'000) << OptInt(7) << OptInt(0) << qint64(0) << OptInt(1);
    QTest::newRow("exact micro-dollars are not rounded") << "openai" << OptInt(1'000'000) << OptInt(1'000'000)
                                                         << OptInt(3) << OptInt(4) << qint64(0) << OptInt(7);
    // 2^31 tokens each way at the highest price: 2^31 x 10^12 overflows 64 bits before the division.
    const qint64 big = qint64(1) << 31;
    QTest::newRow("2^31 tokens at the highest price")
        << "openai" << OptInt(Cost::maxPriceMicros) << OptInt(Cost::maxPriceMicros) << OptInt(big)
        << OptInt(big) << qint64(0) << OptInt(2 * big * 1'000'000);
    QTest::newRow("2^31 tokens at GPT-4o prices")
        << "openai" << OptInt(gpt4oIn) << OptInt(gpt4oOut) << OptInt(big) << OptInt(big) << qint64(0)
        << OptInt(big * 25 / 10 + big * 10);
    const qint64 maxTokens = std::numeric_limits<qint64>::max();
    QTest::newRow("a sum beyond 64 bits is unknown")
        << "openai" << OptInt(Cost::maxPriceMicros) << OptInt(Cost::maxPriceMicros) << OptInt(maxTokens)
        << OptInt(maxTokens) << qint64(0) << none;
    QTest::newRow("negative tokens are unknown")
        << "openai" << OptInt(gpt4oIn) << OptInt(gpt4oOut) << OptInt(-5) << OptInt(10) << qint64(0) << none;
}

void TestCost::rule() {
    QFETCH(QString, provider);
    QFETCH(OptInt, inputPrice);
    QFETCH(OptInt, outputPrice);
    QFETCH(OptInt, inputTokens);
    QFETCH(OptInt, outputTokens);
    QFETCH(qint64, reasoningTokens);
    QFETCH(OptInt, cost);
    QCOMPARE(Cost::ofAnswer(provider, inputPrice, outputPrice, inputTokens, outputTokens, reasoningTokens),
             cost);
}

void TestCost::format_data() {
    QTest::addColumn<qint64>("micros");
    QTest::addColumn<QString>("text");
    QTest::newRow("nothing") << qint64(0) << "$0";
    QTest::newRow("one micro-dollar") << qint64(1) << "$0.000001";
    QTest::newRow("two digits of a tiny cost") << qint64(12) << "$0.000012";
    QTest::newRow("three significant digits") << qint64(12'345) << "$0.0123";
    QTest::newRow("a trailing zero goes") << qint64(84'000) << "$0.084";
    QTest::newRow("but two digits stay") << qint64(80'000) << "$0.080";
    QTest::newRow("a tenth of a cent apart") << qint64(1'000) << "$0.0010";
    QTest::newRow("half a cent is no $0.00") << qint64(4'999) << "$0.0050";
    QTest::newRow("rounds half up") << qint64(12'350) << "$0.0124";
    QTest::newRow("just under a dollar") << qint64(995'000) << "$0.995";
    QTest::newRow("rounds up to a dollar") << qint64(999'999) << "$1.00";
    QTest::newRow("dollars and cents") << qint64(1'234'567) << "$1.23";
    QTest::newRow("large") << qint64(123'456'789'012) << "$123456.79";
}

void TestCost::format() {
    QFETCH(qint64, micros);
    QFETCH(QString, text);
    QCOMPARE(Cost::format(micros), text);
}

void TestCost::cardText_data() {
    QTest::addColumn<OptInt>("micros");
    QTest::addColumn<bool>("estimated");
    QTest::addColumn<bool>("free");
    QTest::addColumn<QString>("text");
    QTest::newRow("known") << OptInt(12'300) << false << false << "$0.0123";
    QTest::newRow("estimated tokens") << OptInt(12'300) << true << false << "~$0.0123";
    QTest::newRow("local") << OptInt(0) << false << true << "free";
    QTest::newRow("local with estimated tokens") << OptInt(0) << true << true << "free";
    QTest::newRow("unknown shows nothing") << OptInt() << false << false << "";
    QTest::newRow("unknown even when estimated") << OptInt() << true << false << "";
}

void TestCost::cardText() {
    QFETCH(OptInt, micros);
    QFETCH(bool, estimated);
    QFETCH(bool, free);
    QFETCH(QString, text);
    QCOMPARE(Cost::text(Cost::Figure{micros, estimated, free}), text);
    QCOMPARE(Cost::description(Cost::Figure{micros, estimated, free}).isEmpty(), text.isEmpty());
}

void TestCost::price_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<OptInt>("micros");
    QTest::addColumn<QString>("error"); // empty when the text is taken
    QTest::addColumn<QString>("typedBack");
    QTest::newRow("empty is unknown") << "" << OptInt() << ""
                                      << "";
    QTest::newRow("blanks are unknown") << "   " << OptInt() << ""
                                        << "";
    QTest::newRow("whole dollars") << "3" << OptInt(3'000'000) << ""
                                   << "3";
    QTest::newRow("cents") << "2.50" << OptInt(2'500'000) << ""
                           << "2.5";
    QTest::newRow("a fraction of a cent") << "0.075" << OptInt(75'000) << ""
                                          << "0.075";
    QTest::newRow("six decimals") << "0.000001" << OptInt(1) << ""
                                  << "0.000001";
    QTest::newRow("leading point") << ".5" << OptInt(500'000) << ""
                                   << "0.5";
    QTest::newRow("blanks around") << " 1.25 " << OptInt(1'250'000) << ""
                                   << "1.25";
    QTest::newRow("zero is free") << "0" << OptInt(0) << ""
                                  << "0";
    QTest::newRow("the highest price") << "1000000" << OptInt(Cost::maxPriceMicros) << ""
                                       << "1000000";
    QTest::newRow("leading zeros") << "000000000000002" << OptInt(2'000'000) << ""
                                   << "2";
    QTest::newRow("decimal comma") << "1,5" << OptInt() << "Use a point for decimals, as in 1.5."
                                   << "";
    QTest::newRow("negative") << "-1" << OptInt() << "A price cannot be negative."
                              << "";
    QTest::newRow("letters") << "abc" << OptInt() << "Enter dollars per million tokens, such as 2.50."
                             << "";
    QTest::newRow("exponent") << "1e309" << OptInt() << "Enter dollars per million tokens, such as 2.50."
                              << "";
    QTest::newRow("a lone point") << "." << OptInt() << "Enter dollars per million tokens, such as 2.50."
                                  << "";
    QTest::newRow("two points") << "1.2.3" << OptInt() << "Enter dollars per million tokens, such as 2.50."
                                << "";
    QTest::newRow("dollar sign") << "$2" << OptInt() << "Enter dollars per million tokens, such as 2.50."
                                 << "";
    QTest::newRow("too many decimals") << "0.0000001" << OptInt() << "Use at most six decimals."
                                       << "";
    QTest::newRow("twenty digits") << "12345678901234567890" << OptInt()
                                   << "At most $1,000,000 per million tokens."
                                   << "";
    QTest::newRow("just above the highest")
        << "1000000.000001" << OptInt() << "At most $1,000,000 per million tokens."
        << "";
}

void TestCost::price() {
    QFETCH(QString, typed);
    QFETCH(OptInt, micros);
    QFETCH(QString, error);
    QFETCH(QString, typedBack);
    const Cost::PriceInput parsed = Cost::parsePrice(typed);
    QCOMPARE(parsed.micros, micros);
    QCOMPARE(parsed.error, error);
    if (micros) {
        // What the form shows of a stored price reads back as the same price.
        QCOMPARE(Cost::priceText(*micros), typedBack);
        QCOMPARE(Cost::parsePrice(Cost::priceText(*micros)).micros, micros);
    }
}

QTEST_GUILESS_MAIN(TestCost)
#include "CostTest.moc"
