#pragma once

#include <QString>

// Lengths in user-perceived characters (grapheme clusters), the unit every text limit of the application
// uses: error bodies, labels, previews and the report's context.
namespace TextMeasure {

qsizetype graphemeCount(const QString& text);
// The first `count` user-perceived characters of text (all of it when it is shorter).
QString graphemePrefix(const QString& text, qsizetype count);
// `text` whole when it has at most `limit` user-perceived characters, otherwise its first `keep` followed
// by `suffix`. Reads no further into the text than the limit, so a huge text costs only its head.
QString shortened(const QString& text, qsizetype limit, qsizetype keep, const QString& suffix);

} // namespace TextMeasure
