/*
 * Checks the answer-divergence analysis from the bottom up: word n-gram extraction, Jaccard
 * similarity through both the plain set functions and the cached NgramIndex, ranking and outlier
 * rules, colour and opacity bands, label contrast on heat-map squares, label shortening and cell
 * sizes. The last two tests drive DivergenceModel, first with entries set directly and then
 * following a LiveResultModel, to check the cell and ranking models, in-place updates and that the
 * n-gram index is rebuilt only when a taking-part answer changes, at most once per refresh
 * interval. The answer fixtures come from LiveResultFixtures.
 */
#include "LiveResultFixtures.h"
#include "OffscreenMain.h"

#include "analysis/Divergence.h"
#include "analysis/DivergenceModel.h"
#include "analysis/HeatMap.h"
#include "analysis/NgramIndex.h"
#include "engine/LiveResultModel.h"

#include <QAbstractItemModelTester>
#include <QRandomGenerator>
#include <QtTest>

using Divergence::Matrix;

class DivergenceTest : public QObject {
    Q_OBJECT

public:
    // QTEST_MAIN calls initMain before it constructs the application object, so setup done here
    // applies to the whole run.
    static void initMain() { prepareOffscreenApplication(); }

private slots:
    void wordNgrams_data();
    void wordNgrams();
    void similarity_data();
    void similarity();
    void matrixIsSymmetricWithUnitDiagonal();
    void indexMatchesTheReferenceOnRandomTexts();
    void indexFallsBackToNumberedGramsForLongN();
    void takingPart();
    void rankingOrderAndTies();
    void divergenceColor_data();
    void divergenceColor();
    void heatColor_data();
    void heatColor();
    void labelsAndCellSizes_data();
    void labelsAndCellSizes();
    void leastSimilarOnlyWhenItStandsOut_data();
    void leastSimilarOnlyWhenItStandsOut();
    void labelsContrastWithTheirSquares_data();
    void labelsContrastWithTheirSquares();
    void manyLongNamesStayApart();
    void modelRowsForIdenticalAndDisjointAnswers();
    void modelRebuildsSetsOnlyWhenAnswersChange();
};

using StringSet = QSet<QString>;

void DivergenceTest::wordNgrams_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("n");
    QTest::addColumn<StringSet>("expected");

    // Together these rows fix the normalisation: lower-case, edge punctuation trimmed, inner
    // apostrophes kept, words joined by one space.
    QTest::newRow("case folded") << "The Cat SAT" << 3 << StringSet{"the cat sat"};
    QTest::newRow("edge punctuation trimmed") << "The cat sat." << 3 << StringSet{"the cat sat"};
    QTest::newRow("brackets and comma") << "(hello), world! now" << 3 << StringSet{"hello world now"};
    QTest::newRow("inner apostrophe kept") << "don't stop me" << 3 << StringSet{"don't stop me"};
    QTest::newRow("inner curly apostrophe kept")
        << "\u201cdon\u2019t\u201d stop me" << 3 << StringSet{"don\u2019t stop me"};
    // The dash trims to an empty word that still fills a slot, hence the two spaces in the
    // expected gram.
    QTest::newRow("em dash is an empty word") << "a \u2014 b" << 3 << StringSet{"a  b"};
    QTest::newRow("double hyphen is an empty word") << "a -- b" << 3 << StringSet{"a  b"};
    // Symbols that are not edge punctuation are kept whole, so "+" and "=" count as words and "$5"
    // keeps its sign.
    QTest::newRow("symbols stay") << "$5 + 3 = 8" << 3 << StringSet{"$5 + 3", "+ 3 =", "3 = 8"};
    // With fewer words than n, the set holds the single words instead of one short gram.
    QTest::newRow("fewer than n: single words") << "Hello, World!" << 3 << StringSet{"hello", "world"};
    QTest::newRow("fewer than n: duplicates collapse") << "a A" << 3 << StringSet{"a"};
    // Punctuation alone leaves one empty word, so the set has one element, unlike empty text,
    // which has none.
    QTest::newRow("only punctuation") << "--" << 3 << StringSet{""};
    QTest::newRow("empty text") << "" << 3 << StringSet{};
    QTest::newRow("only separators") << " \t\n\r\u00a0 " << 3 << StringSet{};
    // A no-break space, a line separator and a CR LF pair each split once; CR LF adds no empty
    // word between c and d.
    QTest::newRow("every separator splits") << "a\u00a0b\u2028c\r\nd" << 3 << StringSet{"a b c", "b c d"};
    // Four windows, of which "a b c" appears twice, give three distinct grams.
    QTest::newRow("windows collapse") << "a b c a b c" << 3 << StringSet{"a b c", "b c a", "c a b"};
    QTest::newRow("unicode lower-casing") << "\u00c9COLE \u0394\u0395\u039b\u03a4\u0391 X" << 3
                                          << StringSet{"\u00e9cole \u03b4\u03b5\u03bb\u03c4\u03b1 x"};
    QTest::newRow("bigrams") << "a b c" << 2 << StringSet{"a b", "b c"};
}

void DivergenceTest::wordNgrams() {
    QFETCH(QString, text);
    QFETCH(int, n);
    QFETCH(StringSet, expected);
    QCOMPARE(Divergence::wordNgrams(text, n), expected);
}

// Expected values are Jaccard indices of trigram sets: shared grams over distinct grams.
void DivergenceTest::similarity_data() {
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<double>("expected");

    QTest::newRow("identical") << "one two three four"
                               << "one two three four" << 1.0;
    QTest::newRow("same set, different lengths") << "a b c a b c"
                                                 << "a b c a b c a b c" << 1.0;
    QTest::newRow("no shared trigram") << "one two three"
                                       << "four five six" << 0.0;
    QTest::newRow("empty against text") << ""
                                        << "one two three" << 0.0;
    // Two empty sets give 0 here, while the matrix still puts 1 on the diagonal for an empty
    // answer.
    QTest::newRow("both empty") << ""
                                << "" << 0.0;
    QTest::newRow("short texts as word sets") << "Hello, World!"
                                              << "hello world" << 1.0;
    QTest::newRow("case and edge punctuation") << "The cat sat."
                                               << "the cat sat" << 1.0;
    // {"a b c", "b c d"} against {"a b c", "b c e"}: one shared of three distinct, so 1/3.
    QTest::newRow("one of three") << "a b c d"
                                  << "a b c e" << 1.0 / 3.0;
    // {"a"} and {"a b c"} have no element in common, so the short form never matches a gram.
    QTest::newRow("single word never equals a trigram") << "a"
                                                        << "a b c" << 0.0;
}

void DivergenceTest::similarity() {
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(double, expected);
    // The set reference and the index must agree, and the index must give the same figure in both
    // orders.
    const double reference = Divergence::jaccard(Divergence::wordNgrams(a, 3), Divergence::wordNgrams(b, 3));
    QCOMPARE(reference, expected);
    const NgramIndex index({a, b});
    QCOMPARE(index.similarity(0, 1), expected);
    QCOMPARE(index.similarity(1, 0), expected);
}

void DivergenceTest::matrixIsSymmetricWithUnitDiagonal() {
    const QStringList texts{"the quick brown fox jumps", "", "the quick brown dog sleeps", "--"};
    const Matrix m = NgramIndex(texts).similarityMatrix();
    QCOMPARE(m.size(), 4);
    for (int i = 0; i < 4; ++i) {
        QCOMPARE(m[i][i], 1.0); // also for the empty answer, whose own set is empty
        for (int j = 0; j < 4; ++j)
            QCOMPARE(m[i][j], m[j][i]);
    }
    QCOMPARE(m[0][1], 0.0);
    QCOMPARE(m[0][2], 1.0 / 5.0); // "the quick brown" shared; 3 + 3 - 1 distinct
    // QCOMPARE on the two matrices demands equal values cell for cell, so the cached path may not
    // drift from the reference.
    QCOMPARE(m, Divergence::similarityMatrixUncached(texts));
}

void DivergenceTest::indexMatchesTheReferenceOnRandomTexts() {
    // Small vocabularies with punctuation, case and separators force many shared and partial n-grams.
    const QStringList vocabulary{"Alpha",  "alpha,",        "beta",  "(beta)", "--",
                                 "\u2014", "gamma.",        "don't", "$5",     "DELTA",
                                 "delta",  "\u00e9t\u00e9", "x",     "y",      "z"};
    const QStringList separators{" ", "  ", "\n", "\t", "\u00a0", "\r\n"};
    // A fixed seed keeps the texts the same on every run, so a failure can be reproduced.
    QRandomGenerator random(20261212);
    QStringList texts;
    for (int t = 0; t < 24; ++t) {
        // Every sixth text has zero to two words, covering empty and shorter-than-trigram answers;
        // the rest have up to 59.
        const int words = t % 6 == 0 ? int(random.bounded(3)) : int(random.bounded(60));
        QString text;
        for (int w = 0; w < words; ++w)
            text +=
                vocabulary[random.bounded(vocabulary.size())] + separators[random.bounded(separators.size())];
        texts.append(text);
    }
    QCOMPARE(NgramIndex(texts).similarityMatrix(), Divergence::similarityMatrixUncached(texts));
}

void DivergenceTest::indexFallsBackToNumberedGramsForLongN() {
    // Five-word grams do not fit a packed key; the numbered form must give the same figures.
    const QStringList texts{"a b c d e f g", "b c d e f g h", "a b c d", "x"};
    // Five-word grams are built through the index's own path for large n.
    const NgramIndex index(texts, 5);
    for (int i = 0; i < texts.size(); ++i) {
        for (int j = 0; j < texts.size(); ++j) {
            // Off the diagonal each figure is checked against the set reference; the diagonal is
            // compared with itself.
            const double reference = i == j ? index.similarity(i, j)
                                            : Divergence::jaccard(Divergence::wordNgrams(texts[i], 5),
                                                                  Divergence::wordNgrams(texts[j], 5));
            QCOMPARE(index.similarity(i, j), reference);
        }
    }
    // The two long texts give {abcde, bcdef, cdefg} and {bcdef, cdefg, defgh}: two shared of four
    // distinct.
    QCOMPARE(index.similarity(0, 1), 2.0 / 4.0);
}

// Only completed answers with a response take part: an empty text counts ("C"), a missing one
// ("D") does not, and failed, judge, pending and running entries are left out, even a running one
// with partial text. The order of the input is kept.
void DivergenceTest::takingPart() {
    LiveResult pending = completedAnswer("pending", std::nullopt);
    pending.status = LiveResult::Status::pending;
    LiveResult running = completedAnswer("running", QString("partial"));
    running.status = LiveResult::Status::running;
    const QList<LiveResult> all{completedAnswer("A", QString("text a")),
                                failedAnswer("B"),
                                judgeSummary("summary"),
                                completedAnswer("C", QString("")),
                                completedAnswer("D", std::nullopt),
                                pending,
                                running};
    QStringList names;
    for (const LiveResult& r : Divergence::completedResults(all))
        names.append(r.configName);
    QCOMPARE(names, (QStringList{"A", "C"}));
}

// Ranking is ascending by mean similarity to the others, the diagonal left out, with ties keeping
// input order.
void DivergenceTest::rankingOrderAndTies() {
    const Matrix two{{1.0, 0.4}, {0.4, 1.0}};
    auto ranked = Divergence::ranking({"first", "second"}, two);
    QCOMPARE(ranked.size(), 2);
    QCOMPARE(ranked[0].name, QString("first"));
    QCOMPARE(ranked[1].name, QString("second"));
    QCOMPARE(ranked[0].meanSimilarity, 0.4);

    // Means are A (0.9 + 0.1) / 2 = 0.5, B (0.9 + 0.3) / 2 = 0.6, C (0.1 + 0.3) / 2 = 0.2, so C,
    // A, B.
    const Matrix three{{1.0, 0.9, 0.1}, {0.9, 1.0, 0.3}, {0.1, 0.3, 1.0}};
    ranked = Divergence::ranking({"A", "B", "C"}, three);
    QCOMPARE(ranked[0].name, QString("C"));
    QCOMPARE(ranked[0].meanSimilarity, 0.2);
    QCOMPARE(ranked[1].name, QString("A"));
    QCOMPARE(ranked[2].name, QString("B"));

    // A lone answer has no others to average, and its mean is 0.
    ranked = Divergence::ranking({"alone"}, Matrix{{1.0}});
    QCOMPARE(ranked.size(), 1);
    QCOMPARE(ranked[0].meanSimilarity, 0.0);
}

// Red below 0.5, orange from 0.5 up to 0.7, green from 0.7; each boundary value takes the greener
// colour.
void DivergenceTest::divergenceColor_data() {
    QTest::addColumn<double>("mean");
    QTest::addColumn<QString>("color");
    QTest::newRow("0") << 0.0 << "red";
    QTest::newRow("0.49") << 0.49 << "red";
    QTest::newRow("0.5 greener side") << 0.5 << "orange";
    QTest::newRow("0.69") << 0.69 << "orange";
    QTest::newRow("0.7 greener side") << 0.7 << "green";
    QTest::newRow("1") << 1.0 << "green";
}

void DivergenceTest::divergenceColor() {
    QFETCH(double, mean);
    QFETCH(QString, color);
    QCOMPARE(colorName(Divergence::divergenceColor(mean)), color);
}

// The diagonal is gray at 0.2 whatever its value. Above 0.6 green at 0.5v + 0.3, above 0.3 yellow
// at 0.4v + 0.3, and otherwise red at 0.3(1 - v) + 0.2, e.g. 0.3 gives 0.3 * 0.7 + 0.2 = 0.41, and
// 0 gives 0.5.
void DivergenceTest::heatColor_data() {
    QTest::addColumn<double>("value");
    QTest::addColumn<bool>("diagonal");
    QTest::addColumn<QString>("color");
    QTest::addColumn<double>("opacity");
    QTest::newRow("diagonal") << 1.0 << true << "gray" << 0.2;
    QTest::newRow("diagonal of empty answer") << 0.0 << true << "gray" << 0.2;
    QTest::newRow("identical") << 1.0 << false << "green" << 0.8;
    QTest::newRow("just above 0.6") << 0.61 << false << "green" << 0.61 * 0.5 + 0.3;
    QTest::newRow("0.6 is yellow") << 0.6 << false << "yellow" << 0.6 * 0.4 + 0.3;
    QTest::newRow("just above 0.3") << 0.31 << false << "yellow" << 0.31 * 0.4 + 0.3;
    QTest::newRow("0.3 is red") << 0.3 << false << "red" << 0.7 * 0.3 + 0.2;
    QTest::newRow("disjoint") << 0.0 << false << "red" << 0.5;
}

void DivergenceTest::heatColor() {
    QFETCH(double, value);
    QFETCH(bool, diagonal);
    QFETCH(QString, color);
    QFETCH(double, opacity);
    const Tint tint = Divergence::heatColor(value, diagonal);
    QCOMPARE(colorName(tint.color), color);
    // QCOMPARE on doubles compares fuzzily, so the computed expressions in the data rows match
    // despite rounding.
    QCOMPARE(tint.opacity, opacity);
}

void DivergenceTest::leastSimilarOnlyWhenItStandsOut_data() {
    QTest::addColumn<QList<double>>("means"); // ascending, as a ranking lists them
    QTest::addColumn<bool>("outlier");
    // The rows pin the rule: two answers never make an outlier, a gap of 0.10 below the median
    // does (0.30 against 0.40), and a gap of 0.025 does not (0.40 against 0.425).
    QTest::newRow("two answers") << QList<double>{0.1, 0.1} << false;
    QTest::newRow("all alike") << QList<double>{0.42, 0.42, 0.42, 0.42} << false;
    QTest::newRow("a hair apart") << QList<double>{0.40, 0.42, 0.43, 0.44} << false;
    QTest::newRow("far below the rest") << QList<double>{0.05, 0.60, 0.62, 0.65} << true;
    QTest::newRow("ten points below the median") << QList<double>{0.30, 0.40, 0.40} << true;
}

void DivergenceTest::leastSimilarOnlyWhenItStandsOut() {
    QFETCH(QList<double>, means);
    QFETCH(bool, outlier);
    QList<Divergence::RankingEntry> ranking;
    for (double mean : means)
        ranking.append({QString::number(mean), mean});
    QCOMPARE(Divergence::leastSimilarStandsOut(ranking), outlier);
}

// Every percentage reads at WCAG AA (4.5:1) on its square, on light and on dark cards, yellow ones too.
void DivergenceTest::labelsContrastWithTheirSquares_data() {
    QTest::addColumn<QColor>("background");
    QTest::newRow("light card") << QColor(0xfa, 0xfa, 0xfa);
    QTest::newRow("dark card") << QColor(0x24, 0x24, 0x24);
    QTest::newRow("mid grey") << QColor(0x80, 0x80, 0x80);
}

void DivergenceTest::labelsContrastWithTheirSquares() {
    QFETCH(QColor, background);
    // Every whole percent from 0 to 100 passes through all three coloured bands and both of their
    // boundaries.
    for (int percent = 0; percent <= 100; ++percent) {
        const double s = percent / 100.0;
        const Tint tint = Divergence::heatColor(s, false);
        HeatMapCell cell{.similarity = s,
                         .text = Divergence::percentText(s),
                         .color = tint.color,
                         .tintOpacity = tint.opacity};
        // The square as it is seen on this card, and the label colour the heat map would pick for
        // it.
        const QColor square = HeatMap::shownFill(cell, background);
        const QColor label =
            HeatMap::usesLightText(cell, background) ? HeatMap::lightLabelColor() : HeatMap::darkLabelColor();
        const double ratio = HeatMap::contrastRatio(label, square);
        // On failure the message names the percent and the ratio reached.
        QVERIFY2(ratio >= 4.5, qPrintable(QString("%1%: %2:1").arg(percent).arg(ratio)));
    }
    // The yellow middle of a light card takes dark text (white on yellow was the fault).
    const Tint yellow = Divergence::heatColor(0.55, false);
    HeatMapCell cell{.similarity = 0.55, .color = yellow.color, .tintOpacity = yellow.opacity};
    QVERIFY(!HeatMap::usesLightText(cell, QColor(0xfa, 0xfa, 0xfa)));
    // The helper's end point: black on white is the WCAG maximum.
    QCOMPARE(HeatMap::contrastRatio(Qt::black, Qt::white), 21.0);
}

// Sixty models whose names differ only at the end get sixty different labels, each within the limit.
void DivergenceTest::manyLongNamesStayApart() {
    QList<LiveResult> entries;
    // The names share a long prefix and differ only in the trailing number, so cutting from the
    // end alone would not keep the labels distinct.
    for (int i = 1; i <= 60; ++i)
        entries.append(completedAnswer(QString("Mock Provider Model Number %1").arg(i),
                                       QString("answer %1 text").arg(i)));
    DivergenceModel model;
    model.setEntries(entries);
    const QStringList labels = model.labels();
    QCOMPARE(labels.size(), 60);
    QCOMPARE(QSet<QString>(labels.cbegin(), labels.cend()).size(), 60);
    // The first label is just "1" while names() keeps the full name; the full name also survives
    // in every ranking row.
    QCOMPARE(labels.first(), QString("1"));
    QCOMPARE(model.names().first(), QString("Mock Provider Model Number 1"));
    QSet<QString> ranked;
    for (const RankingRow& row : model.ranking()->rows()) {
        ranked.insert(row.name);
        QVERIFY(row.fullName.startsWith("Mock Provider Model Number "));
    }
    QCOMPARE(ranked.size(), 60);
}

void DivergenceTest::labelsAndCellSizes_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("label");
    // The limit is 16 characters; a longer name keeps 14 and gains "..". Characters are counted as
    // user-perceived ones: a surrogate-pair emoji and an "e" with a combining accent each count
    // once.
    QTest::newRow("16 whole") << "abcdefghijklmnop"
                              << "abcdefghijklmnop";
    QTest::newRow("17 cut") << "abcdefghijklmnopq"
                            << "abcdefghijklmn..";
    QTest::newRow("emoji counts once")
        << QString("\U0001F600").repeated(16) << QString("\U0001F600").repeated(16);
    QTest::newRow("combining accents")
        << QString("e\u0301").repeated(17) << QString("e\u0301").repeated(14) + "..";
}

void DivergenceTest::labelsAndCellSizes() {
    QFETCH(QString, name);
    QFETCH(QString, label);
    QCOMPARE(Divergence::shortLabel(name), label);

    // These pins fit 300 / n held between 36 and 60: e.g. 300 / 8 = 37.5, and 300 / 9 rises to 36.
    QCOMPARE(Divergence::cellSize(2), 60.0);
    QCOMPARE(Divergence::cellSize(5), 60.0);
    QCOMPARE(Divergence::cellSize(6), 50.0);
    QCOMPARE(Divergence::cellSize(8), 37.5);
    QCOMPARE(Divergence::cellSize(9), 36.0);
    QCOMPARE(Divergence::cellSize(20), 36.0);
    QCOMPARE(Divergence::percentText(0.734), QString("73%"));
    QCOMPARE(Divergence::percentText(1.0), QString("100%"));
}

void DivergenceTest::modelRowsForIdenticalAndDisjointAnswers() {
    DivergenceModel model;
    // The testers check each model's invariants on every change and report breaches as test
    // failures.
    QAbstractItemModelTester cellsTester(model.cells(),
                                         QAbstractItemModelTester::FailureReportingMode::QtTest);
    QAbstractItemModelTester rankingTester(model.ranking(),
                                           QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.setEntries({completedAnswer("Same A", QString("the cat sat on the mat")),
                      completedAnswer("Same B", QString("The cat sat on the mat.")), failedAnswer("Broken")});
    // The failed answer drops out, leaving a 2x2 grid listed row by row, so index 1 is row 0,
    // column 1.
    QCOMPARE(model.count(), 2);
    const QList<HeatMapCell>& cells = model.cells()->rows();
    QCOMPARE(cells.size(), 4);
    QCOMPARE(cells[1].text, QString("100%"));
    QCOMPARE(colorName(cells[1].color), QString("green"));
    QCOMPARE(cells[1].tintOpacity, 0.8);
    // The bright green of a light card takes black text, which contrasts more than white there.
    QCOMPARE(cells[1].lightText, HeatMap::usesLightText(cells[1], HeatMap::cardBackground()));
    QVERIFY(!HeatMap::usesLightText(cells[1], QColor(0xfa, 0xfa, 0xfa)));
    QCOMPARE(cells[0].text, QString()); // diagonal: no text
    const QList<RankingRow>& ranking = model.ranking()->rows();
    QCOMPARE(ranking[0].name, QString("Same A"));
    // Two answers always share one mean: neither is the odd one.
    QVERIFY(!ranking[0].isOutlier);
    QVERIFY(!ranking[1].isOutlier);
    QCOMPARE(ranking[1].colorName, QString("green"));
    // QML reads the same values through the declared roles.
    const QModelIndex second = model.cells()->index(1);
    QCOMPARE(second.data(HeatMapCellModel::TextRole).toString(), QString("100%"));
    QCOMPARE(second.data(HeatMapCellModel::ColumnRole).toInt(), 1);
    QCOMPARE(second.data(HeatMapCellModel::TintOpacityRole).toDouble(), 0.8);
    QCOMPARE(model.ranking()->index(0).data(RankingModel::IsOutlierRole).toBool(), false);
    QCOMPARE(model.ranking()->index(0).data(RankingModel::FullNameRole).toString(), QString("Same A"));
    QCOMPARE(model.cells()->roleNames().value(HeatMapCellModel::TintOpacityRole), QByteArray("tintOpacity"));

    // A followed run with the same number of models and other answers: the cells change in place, so
    // the view keeps its delegates.
    LiveResultModel live;
    live.setEntries({completedAnswer("X", QString("one two")), completedAnswer("Y", QString("one two"))});
    // Following the live model fills the cells at once; the check right after needs no event
    // processing.
    model.setResults(&live);
    QCOMPARE(model.cells()->rows()[1].text, QString("100%"));
    QSignalSpy resets(model.cells(), &QAbstractItemModel::modelAboutToBeReset);
    QSignalSpy changedCells(model.cells(), &QAbstractItemModel::dataChanged);
    live.setEntries(
        {completedAnswer("X", QString("one two three")), completedAnswer("Y", QString("four five six"))});
    // Lets the model handle the live model's queued update before the checks.
    QCoreApplication::processEvents();
    // Same count, so the cells are updated with dataChanged instead of a reset.
    QCOMPARE(resets.size(), 0);
    QVERIFY(!changedCells.isEmpty());
    const HeatMapCell& disjoint = model.cells()->rows()[1];
    QCOMPARE(disjoint.text, QString("0%"));
    QCOMPARE(colorName(disjoint.color), QString("red"));
    QCOMPARE(disjoint.tintOpacity, 0.5);
    // Even the red square at 0.5 opacity takes dark text.
    QVERIFY(!disjoint.lightText);
    QCOMPARE(model.ranking()->rows()[0].colorName, QString("red"));
    QCOMPARE(model.ranking()->rows()[0].meanSimilarity, 0.0);

    // Setting entries directly replaces the followed results: one completed answer remains, and
    // the ranking shrinks with it.
    model.setEntries({completedAnswer("Only", QString("text")), failedAnswer("F"), judgeSummary("sum")});
    QCOMPARE(model.count(), 1);
    QCOMPARE(model.ranking()->count(), 1);
}

// indexBuilds counts how often the n-gram index is built, so each step checks that only a change
// to a taking-part answer costs a rebuild.
void DivergenceTest::modelRebuildsSetsOnlyWhenAnswersChange() {
    LiveResult waiting = completedAnswer("C", std::nullopt);
    waiting.status = LiveResult::Status::running;
    LiveResultModel live;
    live.setEntries(
        {completedAnswer("A", QString("a b c d")), completedAnswer("B", QString("a b c e")), waiting});

    DivergenceModel model;
    QSignalSpy changed(&model, &DivergenceModel::changed);
    model.setResults(&live);
    QCOMPARE(model.count(), 2);
    // "a b c d" against "a b c e": one shared trigram of three distinct.
    QCOMPARE(model.similarityMatrix()[0][1], 1.0 / 3.0);
    const int builds = model.indexBuilds();

    LiveResult entry = waiting;
    entry.latencyMs = 1500; // nothing that takes part changed
    live.updateField(2, LiveResultModel::LatencyMsRole, entry);
    live.updateField(2, LiveResultModel::StatusRole, entry);
    QCoreApplication::processEvents();
    // Latency and an unchanged running status leave the set of taking-part answers as it was.
    QCOMPARE(model.indexBuilds(), builds);

    entry.responseText = QString("a b c d");
    live.updateField(2, LiveResultModel::ResponseTextRole, entry);
    // Waiting past the refresh interval gives any deferred rebuild time to happen before the count
    // is checked.
    QTest::qWait(LiveResultSource::refreshInterval + 50);
    QCOMPARE(model.indexBuilds(), builds); // still running: it does not take part yet

    // A finished call announces its fields one by one; the model takes them in once, a turn later.
    entry.status = LiveResult::Status::completed;
    live.updateField(2, LiveResultModel::StatusRole, entry);
    entry.outputTokens = 12;
    live.updateField(2, LiveResultModel::OutputTokensRole, entry);
    // The rebuild is deferred, so it has not run yet; QTRY then waits for the one rebuild that
    // covers both field updates.
    QCOMPARE(model.indexBuilds(), builds);
    QTRY_COMPARE(model.indexBuilds(), builds + 1);
    QTest::qWait(LiveResultSource::refreshInterval + 50);
    QCOMPARE(model.indexBuilds(), builds + 1);
    QCOMPARE(model.count(), 3);

    // Answers finishing one right after another are taken in together, once the interval has passed.
    for (int k = 0; k < 20; ++k) {
        entry.responseText = QStringLiteral("a b c d %1").arg(k);
        live.updateField(2, LiveResultModel::ResponseTextRole, entry);
        QTest::qWait(5);
    }
    const auto trigrams = [](const QString& text) {
        return Divergence::wordNgrams(text, Divergence::ngramSize);
    };
    // The result must reflect the last answer: {abc, bcd} against {abc, bcd, "c d 19"} gives 2/3.
    QTRY_COMPARE(model.similarityMatrix()[0][2],
                 Divergence::jaccard(trigrams("a b c d"), trigrams("a b c d 19")));
    QVERIFY2(model.indexBuilds() <= builds + 1 + 3, // one per interval, not one per answer
             qPrintable(QString::number(model.indexBuilds() - builds - 1)));
    entry.responseText = QString("a b c d");
    live.updateField(2, LiveResultModel::ResponseTextRole, entry);
    QTRY_COMPARE(model.similarityMatrix()[0][2], 1.0);
    QCOMPARE(model.count(), 3);
    QCOMPARE(model.similarityMatrix()[0][2], 1.0);
    // Means are A (1/3 + 1) / 2, B (1/3 + 1/3) / 2 and C (1/3 + 1) / 2, so B is least similar and
    // A and C tie.
    QCOMPARE(model.rankingEntries().first().name, QString("B"));
    QCOMPARE(model.rankingEntries().last().name, QString("C")); // ties with A, keeps the run order
    // changed fires at least for the first load and for a rebuild.
    QVERIFY(changed.count() >= 2);
}

// The test class is declared in this file, so its moc output is included here.
QTEST_MAIN(DivergenceTest)

#include "DivergenceTest.moc"
