#pragma once

#include <QList>
#include <QString>

// One stretch of inline text sharing the same style.
struct InlineRun {
    QString text;
    bool emphasis = false;
    bool strong = false;
    bool code = false;
    bool strikethrough = false;
    QString link; // destination of the enclosing link, empty outside links

    bool sameStyle(const InlineRun& other) const {
        return emphasis == other.emphasis && strong == other.strong && code == other.code &&
               strikethrough == other.strikethrough && link == other.link;
    }
    bool operator==(const InlineRun&) const = default;
};

struct InlineText {
    QList<InlineRun> runs;
    bool parsed = false; // false when the parser failed and `runs` is the raw text, unstyled

    QString plainText() const;
};

namespace Markdown {

// Emphasis, strong emphasis, code spans, links and strikethrough of one block's text. No block structure
// is read, spaces and line breaks stay as written, raw HTML stays literal text and an image shows only
// its description. When the parser fails the text comes back unchanged and unstyled.
InlineText inlineMarkdown(const QString& text);

} // namespace Markdown
