#include "LiveResultFixtures.h"
#include "OffscreenMain.h"

#include "analysis/Metrics.h"
#include "analysis/MetricsModel.h"

#include <QAbstractItemModelTester>
#include <QTextDocument>
#include <QtTest>

class MetricsTest : public QObject {
    Q_OBJECT

public:
    static void initMain() { prepareOffscreenApplication(); }

private slots:
    void tagOutliers_data();
    void tagOutliers();
    void seriesLeaveOutMissingFields();
    void namesAreShortened_data();
    void namesAreShortened();
    void modelCountsOnlyCompletedAnswers();
};

using Values = QList<double>;
using Flags = QList<bool>;

void MetricsTest::tagOutliers_data() {
    QTest::addColumn<Values>("values");
    QTest::addColumn<Flags>("outliers");
    QTest::newRow("two bars never") << Values{1, 1000} << Flags{false, false};
    QTest::newRow("three bars: quartiles are min and max")
        << Values{1, 2, 1000} << Flags{false, false, false};
    QTest::newRow("latency seconds, one slow")
        << Values{1.0, 1.1, 1.2, 1.3, 9.0} << Flags{false, false, false, false, true};
    QTest::newRow("four lengths, small flagged")
        << Values{100, 900, 1000, 1100} << Flags{true, false, false, false};
    QTest::newRow("four: the maximum is q3")
        << Values{1000, 1010, 1020, 99999} << Flags{false, false, false, false};
    QTest::newRow("iqr zero flags any difference")
        << Values{50, 50, 51, 50, 50} << Flags{false, false, true, false, false};
    QTest::newRow("order kept, unsorted input")
        << Values{9.0, 1.2, 1.0, 1.3, 1.1} << Flags{true, false, false, false, false};
    QTest::newRow("iqr zero flags both ends")
        << Values{0, 10, 10, 10, 25} << Flags{true, false, false, false, true};
    QTest::newRow("on the upper fence is not an outlier")
        << Values{10, 20, 30, 40, 70} << Flags{false, false, false, false, false};
    QTest::newRow("just past the upper fence")
        << Values{10, 20, 30, 40, 70.5} << Flags{false, false, false, false, true};
    QTest::newRow("on the lower fence is not an outlier")
        << Values{-10, 20, 30, 40, 45} << Flags{false, false, false, false, false};
}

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

void MetricsTest::seriesLeaveOutMissingFields() {
    const QList<LiveResult> completed{
        completedAnswer("A", QString("h\u00e9llo \U0001F600"), 1000, 120),
        completedAnswer("B", std::nullopt, 2500, std::nullopt),
        completedAnswer("C", QString(""), std::nullopt, 80),
    };
    const auto latency = Metrics::makeSeries(completed, Metrics::Series::Latency);
    QCOMPARE(latency.size(), 2);
    QCOMPARE(latency[0].value, 1.0);
    QCOMPARE(latency[1].value, 2.5);
    QCOMPARE(latency[1].name, QString("B"));

    const auto tokens = Metrics::makeSeries(completed, Metrics::Series::Tokens);
    QCOMPARE(tokens.size(), 2);
    QCOMPARE(tokens[1].name, QString("C"));
    QCOMPARE(tokens[1].value, 80.0);

    const auto length = Metrics::makeSeries(completed, Metrics::Series::Length);
    QCOMPARE(length.size(), 2);
    QCOMPARE(length[0].value, 7.0); // user-perceived characters: the emoji counts once
    QCOMPARE(length[1].value, 0.0);
    QVERIFY(length[0].id != length[1].id);
    QVERIFY(!length[0].id.isNull());
}

void MetricsTest::namesAreShortened_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("shortName");
    QTest::newRow("18 whole") << "abcdefghijklmnopqr"
                              << "abcdefghijklmnopqr";
    QTest::newRow("19 cut") << "abcdefghijklmnopqrs"
                            << "abcdefghijklmnop...";
}

void MetricsTest::namesAreShortened() {
    QFETCH(QString, name);
    QFETCH(QString, shortName);
    QCOMPARE(Metrics::shortName(name), shortName);
}

void MetricsTest::modelCountsOnlyCompletedAnswers() {
    MetricsModel model;
    QAbstractItemModelTester tester(model.latency()->bars(),
                                    QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.setEntries({completedAnswer("A", QString("x"), 1000, 10), failedAnswer("B"), judgeSummary("s")});
    QCOMPARE(model.count(), 1);

    model.setEntries({completedAnswer("A", QString("x"), 1000, 10), completedAnswer("B", QString("yy"), 1100),
                      judgeSummary("summary")});
    QCOMPARE(model.count(), 2);
    QCOMPARE(model.latency()->count(), 2);
    QCOMPARE(model.tokens()->count(), 1); // the chart then shows its title alone
    QCOMPARE(model.length()->names(), (QStringList{"A", "B"}));

    model.setEntries({completedAnswer("Same", QString("a"), 1000),
                      completedAnswer("Same", QString("b"), 1000),
                      completedAnswer("Other", QString("c"), 1000), completedAnswer("X", QString("d"), 1000),
                      completedAnswer("Y", QString("e"), 9000)});
    const QStringList names = model.latency()->names();
    QCOMPARE(names.size(), 5);
    QCOMPARE(QSet<QString>(names.begin(), names.end()).size(), 5); // repeated labels kept apart
    QCOMPARE(model.latency()->outlierValues().last().toDouble(), 9.0);
    QCOMPARE(model.latency()->normalValues().last().toDouble(), 0.0);
    QCOMPARE(model.latency()->normalValues().first().toDouble(), 1.0);
    const QModelIndex last = model.latency()->bars()->index(4);
    QCOMPARE(last.data(BarModel::ValueRole).toDouble(), 9.0);
    QVERIFY(last.data(BarModel::IsOutlierRole).toBool());
    QCOMPARE(last.data(BarModel::NameRole).toString(), QString("Y"));

    // The chart reads its category labels as HTML; a name must come out of that reading as written.
    const QStringList written{"<u>GPT</u> 5", "R&amp;D", "a < b"};
    model.setEntries({completedAnswer(written[0], QString("a"), 1000),
                      completedAnswer(written[1], QString("b"), 1000),
                      completedAnswer(written[2], QString("c"), 1000)});
    QStringList read;
    for (const QString& label : model.latency()->names()) {
        QTextDocument html;
        html.setHtml(label);
        read.append(html.toPlainText());
    }
    QCOMPARE(read, written);
}

QTEST_MAIN(MetricsTest)

#include "MetricsTest.moc"
