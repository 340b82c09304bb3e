#include "TextMeasure.h"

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

} // namespace TextMeasure
