/*
 * Measures how alike the completed answers of a run are. Each text is lower-cased and split into
 * words with punctuation trimmed, then turned into a set of word trigrams. Every pair of sets is
 * compared by Jaccard similarity, giving a symmetric matrix with 1 on the diagonal. That matrix
 * feeds a ranking by mean similarity to the others and an outlier test on the ranking. It also
 * feeds the colours, percent text, labels and cell size the view shows.
 */
#include "analysis/Divergence.h"

#include "store/TextMeasure.h"

#include <QChar>

#include <algorithm>
#include <cmath>

namespace Divergence {

namespace {

bool isPunctuation(char32_t codePoint) {
    switch (QChar::category(codePoint)) {
    case QChar::Punctuation_Connector:
    case QChar::Punctuation_Dash:
    case QChar::Punctuation_Open:
    case QChar::Punctuation_Close:
    case QChar::Punctuation_InitialQuote:
    case QChar::Punctuation_FinalQuote:
    case QChar::Punctuation_Other:
        return true;
    default:
        return false;
    }
}

} // namespace

QString lowerCased(const QString& text) {
    QString lowered(text.size(), Qt::Uninitialized);
    const QChar* in = text.constData();
    char16_t* out = reinterpret_cast<char16_t*>(lowered.data());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = in[i].unicode();
        // One non-ASCII unit sends the whole text to toLower and drops the partial output, because
        // only ASCII letters map by adding 32.
        if (c >= 0x80)
            return text.toLower();
        out[i] = (c >= u'A' && c <= u'Z') ? char16_t(c + 32) : c;
    }
    return lowered;
}

// Code points, not UTF-16 units, so astral punctuation is trimmed too.
QStringView trimPunctuation(QStringView piece) {
    qsizetype begin = 0;
    qsizetype end = piece.size();
    while (begin < end) {
        char32_t cp = piece[begin].unicode();
        qsizetype width = 1;
        // An unpaired surrogate is tested as a single unit.
        if (QChar::isHighSurrogate(cp) && begin + 1 < end && piece[begin + 1].isLowSurrogate()) {
            cp = QChar::surrogateToUcs4(piece[begin], piece[begin + 1]);
            width = 2;
        }
        if (!isPunctuation(cp))
            break;
        begin += width;
    }
    while (end > begin) {
        char32_t cp = piece[end - 1].unicode();
        qsizetype width = 1;
        // Read backwards: a trailing low surrogate joins the high one before it, but only if that
        // one is still inside the range.
        if (QChar::isLowSurrogate(cp) && end - 2 >= begin && piece[end - 2].isHighSurrogate()) {
            cp = QChar::surrogateToUcs4(piece[end - 2], piece[end - 1]);
            width = 2;
        }
        if (!isPunctuation(cp))
            break;
        end -= width;
    }
    // A piece made only of punctuation leaves begin equal to end and yields an empty view.
    return piece.sliced(begin, end - begin);
}

QList<LiveResult> completedResults(const QList<LiveResult>& results) {
    QList<LiveResult> completed;
    for (const LiveResult& r : results) {
        if (r.status == LiveResult::Status::completed && !r.isSummary && r.responseText.has_value())
            completed.append(r);
    }
    return completed;
}

QStringList words(const QString& text) {
    QStringList list;
    QString lowered;
    forEachWord(text, lowered, [&list](QStringView w) { list.append(w.toString()); });
    return list;
}

QSet<QString> wordNgrams(const QString& text, int n) {
    const QStringList w = words(text);
    QSet<QString> set;
    // With fewer words than n, the single words stand in for the n-grams, so a two-word answer
    // still compares by its words. Text with no words gives an empty set.
    if (w.size() < n) {
        for (const QString& single : w)
            set.insert(single);
        return set;
    }
    // For example, 5 words with n = 3 give 3 windows (words 0-2, 1-3, 2-4), each joined by single
    // spaces. Repeated grams collapse in the set.
    const qsizetype windows = w.size() - n + 1;
    set.reserve(windows);
    for (qsizetype k = 0; k < windows; ++k) {
        QString gram = w[k];
        for (int m = 1; m < n; ++m) {
            gram += QLatin1Char(' ');
            gram += w[k + m];
        }
        set.insert(gram);
    }
    return set;
}

double jaccard(const QSet<QString>& a, const QSet<QString>& b) {
    if (a.isEmpty() || b.isEmpty())
        return 0.0;
    // Looping over the smaller set bounds the lookups by its size. The union follows from |A| +
    // |B| − common: sets of 4 and 6 sharing 2 give 2 / 8 = 0.25.
    const QSet<QString>& smaller = a.size() <= b.size() ? a : b;
    const QSet<QString>& larger = a.size() <= b.size() ? b : a;
    qsizetype common = 0;
    for (const QString& gram : smaller)
        common += larger.contains(gram) ? 1 : 0;
    const qsizetype united = a.size() + b.size() - common;
    return static_cast<double>(common) / static_cast<double>(united);
}

Matrix similarityMatrixUncached(const QStringList& texts) {
    const qsizetype m = texts.size();
    Matrix matrix(m, QList<double>(m, 0.0));
    for (qsizetype i = 0; i < m; ++i)
        matrix[i][i] = 1.0;
    for (qsizetype i = 0; i < m; ++i) {
        for (qsizetype j = i + 1; j < m; ++j) {
            // Only the upper triangle is computed and then mirrored, since jaccard is symmetric.
            const double s = jaccard(wordNgrams(texts[i], ngramSize), wordNgrams(texts[j], ngramSize));
            matrix[i][j] = s;
            matrix[j][i] = s;
        }
    }
    return matrix;
}

QList<RankingEntry> ranking(const QStringList& names, const Matrix& matrix) {
    QList<RankingEntry> entries;
    const qsizetype m = matrix.size();
    entries.reserve(m);
    for (qsizetype i = 0; i < m; ++i) {
        double sum = 0.0;
        qsizetype count = 0;
        for (qsizetype j = 0; j < m; ++j) {
            if (j == i)
                continue;
            sum += matrix[i][j];
            ++count;
        }
        // A single row has no others and gets a mean of 0. A name missing from `names` comes out
        // empty.
        entries.append({names.value(i), count == 0 ? 0.0 : sum / static_cast<double>(count)});
    }
    std::stable_sort(entries.begin(), entries.end(), [](const RankingEntry& a, const RankingEntry& b) {
        return a.meanSimilarity < b.meanSimilarity;
    });
    return entries;
}

bool leastSimilarStandsOut(const QList<RankingEntry>& ranking) {
    const qsizetype n = ranking.size();
    if (n < 3)
        return false;
    // The ranking is sorted by mean, so its median is read off in place.
    const double median = n % 2 ? ranking[n / 2].meanSimilarity
                                : (ranking[n / 2 - 1].meanSimilarity + ranking[n / 2].meanSimilarity) / 2;
    return median - ranking.first().meanSimilarity >= 0.1;
}

NamedColor divergenceColor(double meanSimilarity) {
    // Compared on the mean itself: going through 1 − mean would put a mean of exactly 0.7 on the orange
    // side (1 − 0.7 is a hair above 0.3 in binary), while 0.7 is meant to be green.
    if (meanSimilarity < 0.5)
        return NamedColor::Red;
    if (meanSimilarity < 0.7)
        return NamedColor::Orange;
    return NamedColor::Green;
}

Tint heatColor(double similarity, bool isDiagonal) {
    if (isDiagonal)
        return {NamedColor::Gray, 0.2};
    // Opacity grows with similarity inside each band, so 0.8 gives green at 0.7. Exactly 0.6 falls
    // to yellow and exactly 0.3 to red. Red grows stronger as similarity falls, with 0 giving 0.5.
    if (similarity > 0.6)
        return {NamedColor::Green, similarity * 0.5 + 0.3};
    if (similarity > 0.3)
        return {NamedColor::Yellow, similarity * 0.4 + 0.3};
    return {NamedColor::Red, (1.0 - similarity) * 0.3 + 0.2};
}

QString percentText(double similarity) {
    // %.0f rounds, so 0.666 shows as 67%.
    return QString::asprintf("%.0f%%", similarity * 100.0);
}

QString shortLabel(const QString& configName) {
    return TextMeasure::shortened(configName, 16, 14, QStringLiteral(".."));
}

double cellSize(int modelCount) {
    if (modelCount <= 0)
        return 60.0;
    // 300 points are shared among the models and held between 36 and 60. For example, 4 models get
    // 60, 6 get 50 and 10 get 36.
    return std::max(std::min(300.0 / modelCount, 60.0), 36.0);
}

} // namespace Divergence
