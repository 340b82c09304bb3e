#include "store/TextMeasure.h"

#include <QTextBoundaryFinder>

namespace TextMeasure {

qsizetype graphemeCount(const QString& text) {
    if (text.isEmpty())
        return 0;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype count = 0;
    while (finder.toNextBoundary() != -1)
        ++count;
    return count;
}

QString graphemePrefix(const QString& text, qsizetype count) {
    if (count <= 0)
        return {};
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype seen = 0;
    qsizetype end = -1;
    while ((end = finder.toNextBoundary()) != -1) {
        if (++seen == count)
            return text.left(end);
    }
    return text;
}

QString shortened(const QString& text, qsizetype limit, qsizetype keep, const QString& suffix) {
    // A character is at least one code unit, so a text no longer than the limit needs no scan.
    if (text.size() <= limit)
        return text;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype seen = 0;
    qsizetype keepEnd = 0;
    qsizetype end = -1;
    while ((end = finder.toNextBoundary()) != -1) {
        ++seen;
        if (seen == keep)
            keepEnd = end;
        if (seen > limit)
            return text.left(keepEnd) + suffix;
    }
    return text;
}

} // namespace TextMeasure
