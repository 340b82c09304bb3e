#pragma once

#include <QString>

// Lengths in user-perceived characters (grapheme clusters), the unit every text limit of the engine uses.
namespace TextMeasure {

qsizetype graphemeCount(const QString& text);
// The first `count` user-perceived characters of text (all of it when it is shorter).
QString graphemePrefix(const QString& text, qsizetype count);

} // namespace TextMeasure
