/*
 * Checks the analysis layer behind the metric charts. It covers outlier tagging of bar values,
 * building one series per metric from live results, and shortening model names into distinct chart
 * labels. It also checks that MetricsModel counts only completed answers and that ChartBars::sync
 * and repeated setEntries calls emit no more signals than the change needs. Each data-driven case
 * has a _data slot that fills the rows, and its test slot reads them with QFETCH or QTEST.
 */
#include "LiveResultFixtures.h"
#include "OffscreenMain.h"

#include "analysis/ChartBars.h"
#include "analysis/ChartNames.h"
#include "analysis/Metrics.h"
#include "analysis/MetricsModel.h"
#include "store/TextMeasure.h"

#include <QAbstractItemModelTester>
#include <QBarSet>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QTextDocument>
#include <QtTest>

#include <memory>

class MetricsTest : public QObject {
    Q_OBJECT

public:
    // QTEST_MAIN calls this before the application object exists, so the offscreen platform and
    // software renderer are set in time to take effect.
    static void initMain() { prepareOffscreenApplication(); }

private slots:
    void tagOutliers_data();
    void tagOutliers();
    void seriesLeaveOutMissingFields();
    void namesAreShortened_data();
    void namesAreShortened();
    void modelCountsOnlyCompletedAnswers();
    void barSetsChangeOnlyWhatDiffers_data();
    void barSetsChangeOnlyWhatDiffers();
    void unchangedAnswersKeepTheirBars();
};

using Values = QList<double>;
using Flags = QList<bool>;

// Each row pairs the input values with the flag expected for each value, in the same order. The
// cases cover the 1.5 × IQR fences and a minimum distance from the median.
void MetricsTest::tagOutliers_data() {
    QTest::addColumn<Values>("values");
    QTest::addColumn<Flags>("outliers");
    // With only two values, even a thousandfold gap is flagged nowhere.
    QTest::newRow("two bars never") << Values{1, 1000} << Flags{false, false};
    QTest::newRow("three bars: quartiles are min and max")
        << Values{1, 2, 1000} << Flags{false, false, false};
    QTest::newRow("latency seconds, one slow")
        << Values{1.0, 1.1, 1.2, 1.3, 9.0} << Flags{false, false, false, false, true};
    QTest::newRow("four lengths, small flagged")
        << Values{100, 900, 1000, 1100} << Flags{true, false, false, false};
    // For this set the quartiles place q3 at the largest value, so 99999 is inside the upper
    // fence.
    QTest::newRow("four: the maximum is q3")
        << Values{1000, 1010, 1020, 99999} << Flags{false, false, false, false};
    // Past the fences is not enough: a value must stand a tenth of the median away from it.
    QTest::newRow("iqr zero: one token more is no outlier")
        << Values{500, 500, 501, 500, 500} << Flags{false, false, false, false, false};
    // Median 50, a tenth of it is 5, and q1 = q3 = 50. So 80 is both past the fences and 30 away
    // from the median, and it is flagged.
    QTest::newRow("iqr zero: a real difference is")
        << Values{50, 50, 80, 50, 50} << Flags{false, false, true, false, false};
    // Sorted, the median is 0.402 and a tenth of it is 0.0402. The slowest value, 0.41, is only
    // 0.008 away, so nothing is flagged whatever the fences say.
    QTest::newRow("latencies a few milliseconds apart")
        << Values{0.401, 0.402, 0.402, 0.403, 0.41, 0.402} << Flags{false, false, false, false, false, false};
    QTest::newRow("equal values never") << Values{7, 7, 7, 7} << Flags{false, false, false, false};
    QTest::newRow("order kept, unsorted input")
        << Values{9.0, 1.2, 1.0, 1.3, 1.1} << Flags{true, false, false, false, false};
    // Median 10, a tenth is 1, and the IQR is zero. Both 0 and 25 lie past the fences and more
    // than 1 from the median.
    QTest::newRow("iqr zero flags both ends")
        << Values{0, 10, 10, 10, 25} << Flags{true, false, false, false, true};
    // q1 = 20 and q3 = 40, so the upper fence is 40 + 1.5 × 20 = 70. A value exactly on it stays
    // unflagged.
    QTest::newRow("on the upper fence is not an outlier")
        << Values{10, 20, 30, 40, 70} << Flags{false, false, false, false, false};
    QTest::newRow("just past the upper fence")
        << Values{10, 20, 30, 40, 70.5} << Flags{false, false, false, false, true};
    // The lower fence is 20 − 1.5 × 20 = −10, so −10 itself is not an outlier.
    QTest::newRow("on the lower fence is not an outlier")
        << Values{-10, 20, 30, 40, 45} << Flags{false, false, false, false, false};
}

// Every datum starts unflagged with a fresh id. The test then checks that tagging keeps the list's
// length, order and ids and sets only the flags.
void MetricsTest::tagOutliers() {
    QFETCH(Values, values);
    QFETCH(Flags, outliers);
    QList<BarDatum> data;
    for (double v : values)
        data.append({QUuid::createUuid(), QString::number(v), v, false});
    const QList<BarDatum> tagged = Metrics::tagOutliers(data);
    QCOMPARE(tagged.size(), data.size());
    Flags flags;
    for (int i = 0; i < tagged.size(); ++i) {
        QCOMPARE(tagged[i].id, data[i].id);
        flags.append(tagged[i].isOutlier);
    }
    QCOMPARE(flags, outliers);
}

// completedAnswer takes the latency in milliseconds and the token count, either of which may be
// absent. A metric missing from an answer must leave that answer out of that series rather than
// give a zero bar.
void MetricsTest::seriesLeaveOutMissingFields() {
    const QList<LiveResult> completed{
        completedAnswer("A", QString("h\u00e9llo \U0001F600"), 1000, 120),
        completedAnswer("B", std::nullopt, 2500, std::nullopt),
        completedAnswer("C", QString(""), std::nullopt, 80),
    };
    // A and B have latencies and C has none. 1000 ms and 2500 ms become 1.0 s and 2.5 s.
    const auto latency = Metrics::makeSeries(completed, Metrics::Series::Latency);
    QCOMPARE(latency.size(), 2);
    QCOMPARE(latency[0].value, 1.0);
    QCOMPARE(latency[1].value, 2.5);
    QCOMPARE(latency[1].name, QString("B"));

    // B has no token count, so the second token bar is C's 80.
    const auto tokens = Metrics::makeSeries(completed, Metrics::Series::Tokens);
    QCOMPARE(tokens.size(), 2);
    QCOMPARE(tokens[1].name, QString("C"));
    QCOMPARE(tokens[1].value, 80.0);

    // B's text is absent and so gives no bar, while C's empty text is present and gives a bar of
    // length 0.
    const auto length = Metrics::makeSeries(completed, Metrics::Series::Length);
    QCOMPARE(length.size(), 2);
    // "héllo 😀" is eight UTF-16 units because the emoji is a surrogate pair, but it is seven
    // graphemes.
    QCOMPARE(length[0].value, 7.0); // user-perceived characters: the emoji counts once
    QCOMPARE(length[1].value, 0.0);
    QVERIFY(length[0].id != length[1].id);
    QVERIFY(!length[0].id.isNull());

    // Cost in dollars, for answers whose cost is known; a local answer's nothing is a bar of zero.
    QList<LiveResult> priced = completed;
    // Cost is stored in millionths of a dollar: 12 300 µ$ is 0.0123 $. B keeps the cost
    // completedAnswer gave it and has no cost bar.
    priced[0].costMicros = 12'300;
    priced[2].costMicros = 0;
    const auto cost = Metrics::makeSeries(priced, Metrics::Series::Cost);
    QCOMPARE(cost.size(), 2);
    QCOMPARE(cost[0].value, 0.0123);
    QCOMPARE(cost[1].name, QString("C"));
    QCOMPARE(cost[1].value, 0.0);
}

// Each row gives the names, the label limit in graphemes, and the labels expected in the names'
// order.
void MetricsTest::namesAreShortened_data() {
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<int>("limit");
    QTest::addColumn<QStringList>("labels");
    QTest::newRow("all fit: whole") << QStringList{"GPT-4o", "Claude Opus"} << 18
                                    << QStringList{"GPT-4o", "Claude Opus"};
    QTest::newRow("shared beginning dropped")
        << QStringList{"Mock Provider Model 1", "Mock Provider Model 2", "Mock Provider Model 10"} << 12
        << QStringList{"1", "2", "10"};
    QTest::newRow("shared ending dropped too")
        << QStringList{"mock-alpha:latest", "mock-beta:latest", "mock-gamma-long-name:latest"} << 12
        << QStringList{"alpha", "beta", "gamma-lo…ame"};
    QTest::newRow("a word is never split")
        << QStringList{"Model Alpha variant", "Model Alpine variant"} << 10 << QStringList{"Alpha", "Alpine"};
    QTest::newRow("the middle goes, the end that tells apart stays")
        << QStringList{"Claude 3.5 Sonnet (New) 20241022", "GPT-4o"} << 16
        << QStringList{"Claude 3.5…41022", "GPT-4o"};
    QTest::newRow("equal names keep equal labels")
        << QStringList{"Same long model name here", "Same long model name here", "Other"} << 10
        << QStringList{"Same l…ere", "Same l…ere", "Other"};
    QTest::newRow("labels that still meet are numbered")
        << QStringList{"abcdefghij-1-xyz", "abcdefghij-2-xyz", "zz"} << 6
        << QStringList{"abcd…z", "ab… #2", "zz"};
}

// Besides the exact labels, every label must fit the limit as counted by TextMeasure, so an emoji
// or ellipsis counts once.
void MetricsTest::namesAreShortened() {
    QFETCH(QStringList, names);
    QFETCH(int, limit);
    QFETCH(QStringList, labels);
    const QStringList made = ChartNames::distinct(names, limit);
    QCOMPARE(made, labels);
    for (const QString& label : made)
        QVERIFY2(TextMeasure::graphemeCount(label) <= limit, qPrintable(label));
}

void MetricsTest::modelCountsOnlyCompletedAnswers() {
    MetricsModel model;
    // The tester watches the latency bar model through every later reset and fails the test on any
    // inconsistent row or signal sequence.
    QAbstractItemModelTester tester(model.latency()->bars(),
                                    QAbstractItemModelTester::FailureReportingMode::QtTest);
    // The failed answer and the judge summary are not completed answers, so only A counts.
    model.setEntries({completedAnswer("A", QString("x"), 1000, 10), failedAnswer("B"), judgeSummary("s")});
    QCOMPARE(model.count(), 1);

    model.setEntries({completedAnswer("A", QString("x"), 1000, 10), completedAnswer("B", QString("yy"), 1100),
                      judgeSummary("summary")});
    QCOMPARE(model.count(), 2);
    QCOMPARE(model.latency()->count(), 2);
    QCOMPARE(model.tokens()->count(), 1); // the chart then shows its title alone
    QCOMPARE(model.length()->names(), (QStringList{"A", "B"}));

    // Two answers share the name "Same", and Y's 9 s stands far above four answers of 1 s.
    model.setEntries({completedAnswer("Same", QString("a"), 1000),
                      completedAnswer("Same", QString("b"), 1000),
                      completedAnswer("Other", QString("c"), 1000), completedAnswer("X", QString("d"), 1000),
                      completedAnswer("Y", QString("e"), 9000)});
    const QStringList names = model.latency()->names();
    QCOMPARE(names.size(), 5);
    QCOMPARE(QSet<QString>(names.begin(), names.end()).size(), 5); // repeated labels kept apart
    // normalValues and outlierValues hold one entry per bar. The 9 s bar is in the outlier list
    // and shows as zero in the normal list, so each bar is drawn by only one of the two.
    QCOMPARE(model.latency()->outlierValues().last(), 9.0);
    QCOMPARE(model.latency()->normalValues().last(), 0.0);
    QCOMPARE(model.latency()->normalValues().first(), 1.0);
    const QModelIndex last = model.latency()->bars()->index(4);
    QCOMPARE(last.data(BarModel::ValueRole).toDouble(), 9.0);
    QVERIFY(last.data(BarModel::IsOutlierRole).toBool());
    QCOMPARE(last.data(BarModel::NameRole).toString(), QString("Y"));

    // The chart reads its category labels as HTML; a name must come out of that reading as written.
    const QStringList written{"<u>GPT</u> 5", "R&amp;D", "a < b"};
    model.setEntries({completedAnswer(written[0], QString("a"), 1000),
                      completedAnswer(written[1], QString("b"), 1000),
                      completedAnswer(written[2], QString("c"), 1000)});
    // Each label is read back through QTextDocument's HTML parser, as the chart's axis would read
    // it.
    QStringList read;
    for (const QString& label : model.latency()->names()) {
        QTextDocument html;
        html.setHtml(label);
        read.append(html.toPlainText());
    }
    QCOMPARE(read, written);
}

// Expected counts of valueChanged, valuesAdded and valuesRemoved signals for each change from
// before to after.
void MetricsTest::barSetsChangeOnlyWhatDiffers_data() {
    QTest::addColumn<QList<qreal>>("before");
    QTest::addColumn<QList<qreal>>("after");
    QTest::addColumn<int>("changed");
    QTest::addColumn<int>("added");
    QTest::addColumn<int>("removed");
    QTest::newRow("same") << QList<qreal>{1, 2, 3} << QList<qreal>{1, 2, 3} << 0 << 0 << 0;
    QTest::newRow("one more") << QList<qreal>{1, 2} << QList<qreal>{1, 2, 3} << 0 << 1 << 0;
    QTest::newRow("one changed") << QList<qreal>{1, 2, 3} << QList<qreal>{1, 0, 3} << 1 << 0 << 0;
    // Dropping the two trailing bars is one removal signal, not one per bar.
    QTest::newRow("fewer") << QList<qreal>{1, 2, 3, 4} << QList<qreal>{1, 2} << 0 << 0 << 1;
    QTest::newRow("from empty") << QList<qreal>{} << QList<qreal>{5, 6} << 0 << 2 << 0;
    QTest::newRow("to empty") << QList<qreal>{5, 6} << QList<qreal>{} << 0 << 0 << 1;
    // Index 0 goes from 1 to 0 (one change), 2 stays, and 7 and 8 arrive as two separate
    // additions.
    QTest::newRow("changed and more") << QList<qreal>{1, 2} << QList<qreal>{0, 2, 7, 8} << 1 << 2 << 0;
}

// Each signal of a bar set makes the chart lay out all its bars again, so a refresh must send as few as
// the difference needs and leave the set equal to the data: a bar that stays is changed only when its value
// did, and new bars are added one by one (the only way the QML bar set offers). The set is made as the
// chart makes it, from QML.
void MetricsTest::barSetsChangeOnlyWhatDiffers() {
    QFETCH(QList<qreal>, before);
    QFETCH(QList<qreal>, after);
    QQmlEngine engine;
    QQmlComponent component(&engine);
    // The set is built from inline QML with no source URL, so it is a QML-owned bar set like the
    // chart's.
    component.setData("import QtCharts\nBarSet {}", QUrl());
    std::unique_ptr<QObject> made(component.create());
    QVERIFY2(made, qPrintable(component.errorString()));
    QBarSet& set = *qobject_cast<QBarSet*>(made.get());
    // The starting bars go in before the spies connect, so only the signals from sync are counted.
    set.append(before);
    QSignalSpy changed(&set, &QBarSet::valueChanged);
    QSignalSpy added(&set, &QBarSet::valuesAdded);
    QSignalSpy removed(&set, &QBarSet::valuesRemoved);
    ChartBars::sync(&set, after);
    QList<qreal> shown;
    // The set's contents are read back one value at a time and must equal the new data exactly.
    for (int i = 0; i < set.count(); ++i)
        shown.append(set.at(i));
    QCOMPARE(shown, after);
    QTEST(int(changed.size()), "changed");
    QTEST(int(added.size()), "added");
    QTEST(int(removed.size()), "removed");
}

// A refresh that adds one answer leaves the rows of the others as they were, and the chart's names and
// axis announce nothing unless they change.
void MetricsTest::unchangedAnswersKeepTheirBars() {
    MetricsModel model;
    QList<LiveResult> entries{completedAnswer("A", QString("x"), 1000, 10),
                              completedAnswer("B", QString("y"), 1100, 12)};
    // The spies connect only after this first fill, so they count what the later refreshes emit.
    model.setEntries(entries);
    BarModel* bars = model.latency()->bars();
    QSignalSpy rowsChanged(bars, &QAbstractItemModel::dataChanged);
    QSignalSpy namesChanged(model.latency(), &BarChartData::namesChanged);
    QSignalSpy axisChanged(model.latency(), &BarChartData::axisMaximumChanged);

    model.setEntries(entries); // the same answers again
    QCOMPARE(rowsChanged.size(), 0);
    QCOMPARE(namesChanged.size(), 0);
    QCOMPARE(axisChanged.size(), 0);

    // C's 1050 ms lies between A and B and does not push the axis top up.
    entries.append(completedAnswer("C", QString("z"), 1050, 11));
    model.setEntries(entries);
    // The new row arrives as an inserted row, so no existing row reports dataChanged.
    QCOMPARE(rowsChanged.size(), 0);
    QCOMPARE(bars->rowCount(), 3);
    QCOMPARE(namesChanged.size(), 1);
    QCOMPARE(axisChanged.size(), 0); // 1.1 s still fits under 2

    // An outlier is listed among the marks with its place in the chart.
    entries.append(completedAnswer("D", QString("w"), 1000, 10));
    // At 30 s against four answers near 1 s, E is the only outlier. Counting A, B, C, D, E from 0,
    // it sits at position 4.
    entries.append(completedAnswer("E", QString("v"), 30000, 10));
    model.setEntries(entries);
    QCOMPARE(model.latency()->outliers()->rowCount(), 1);
    QCOMPARE(model.latency()->outliers()->index(0).data(BarModel::PositionRole).toInt(), 4);
    // 30 s no longer fits under the old axis top, so the axis maximum announces a single change.
    QCOMPARE(axisChanged.size(), 1);
}

// Expands to a main function that calls initMain and then runs every private slot.
QTEST_MAIN(MetricsTest)

#include "MetricsTest.moc"
