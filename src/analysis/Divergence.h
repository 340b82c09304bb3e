#pragma once

#include "ui/NamedColor.h"

#include "engine/LiveResult.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QStringView>

// How far the answers of one run stand from one another: Jaccard similarity of word trigram sets.
namespace Divergence {

using Matrix = QList<QList<double>>;

constexpr int ngramSize = 3;

// The answers that take part: completed, not the judge's summary, with a text (an empty one counts).
QList<LiveResult> completedResults(const QList<LiveResult>& results);

// Trims Unicode punctuation (not symbols) from both ends of a fragment, by code point.
QStringView trimPunctuation(QStringView piece);

// Calls `word` for every word of `text` in order: lower-cased, split at each whitespace or line-break
// character, punctuation trimmed from both ends. A fragment of punctuation only yields an empty word.
// The views point into `lowered`, which the caller keeps alive.
// The Unicode default lower-case mapping (QString::toLower, independent of the locale), with a fast path
// for ASCII text, where it is the plain A-Z to a-z mapping.
QString lowerCased(const QString& text);

template <class F> void forEachWord(const QString& text, QString& lowered, F&& word) {
    lowered = lowerCased(text);
    const QStringView all(lowered);
    const qsizetype size = all.size();
    qsizetype start = 0;
    for (qsizetype i = 0; i <= size; ++i) {
        // Every whitespace and line-break character is in the BMP, so testing UTF-16 units is exact.
        if (i < size && !all[i].isSpace())
            continue;
        if (i > start)
            word(trimPunctuation(all.sliced(start, i - start)));
        start = i + 1;
    }
}

QStringList words(const QString& text);

// The set of word n-grams of `text` (the words themselves when there are fewer than n).
QSet<QString> wordNgrams(const QString& text, int n);

// |A ∩ B| / |A ∪ B|, or 0 when either set is empty.
double jaccard(const QSet<QString>& a, const QSet<QString>& b);

// The reference form: both trigram sets are rebuilt for every pair. Used by tests and benchmarks to
// check the indexed form, which must give the same numbers.
Matrix similarityMatrixUncached(const QStringList& texts);

struct RankingEntry {
    QString name;
    double meanSimilarity;
};

// One entry per row, by ascending mean similarity to the others; equal means keep their order.
QList<RankingEntry> ranking(const QStringList& names, const Matrix& matrix);

// Whether the first (least similar) entry of a ranking stands apart from the others: three answers at
// least, and its mean similarity ten points below the median mean. With two answers both means are the
// same number, and among answers that agree alike none is the odd one.
bool leastSimilarStandsOut(const QList<RankingEntry>& ranking);

// Red below a mean of 0.5, orange below 0.7, green from 0.7.
NamedColor divergenceColor(double meanSimilarity);

Tint heatColor(double similarity, bool isDiagonal);

// "%.0f%%" of the similarity times 100.
QString percentText(double similarity);

// Heat-map row and column label: whole up to 16 characters, otherwise 14 characters and "..".
QString shortLabel(const QString& configName);
// The longest heat-map label and ranking name; longer names are shortened apart (ChartNames::distinct).
constexpr qsizetype labelLimit = 13;
constexpr qsizetype rankingNameLimit = 30;

// Side of one heat-map cell in points for m models.
double cellSize(int modelCount);

} // namespace Divergence
