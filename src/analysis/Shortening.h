#pragma once

#include <TextMeasure.h>

// `text` whole when it has at most `limit` user-perceived characters, otherwise its first `keep`
// characters followed by `suffix`.
inline QString shortened(const QString& text, qsizetype limit, qsizetype keep, const QString& suffix) {
    if (TextMeasure::graphemeCount(text) <= limit)
        return text;
    return TextMeasure::graphemePrefix(text, keep) + suffix;
}
