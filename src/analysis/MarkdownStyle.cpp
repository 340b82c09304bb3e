#include "MarkdownStyle.h"

QFont MarkdownStyle::bold(const QFont& font) {
    QFont f = font;
    f.setBold(true);
    return f;
}

QFont MarkdownStyle::monospaced(const QFont& font) const {
    QFont f = font;
    f.setFamilies({monospacedFamily});
    f.setStyleHint(QFont::Monospace);
    f.setFixedPitch(true);
    return f;
}

QFont MarkdownStyle::headingFont(int level) const {
    switch (level) {
    case 1:
        return bold(title);
    case 2:
        return bold(title2);
    case 3:
        return bold(title3);
    case 4:
        return headline;
    case 5:
        return bold(subheadline);
    default:
        return subheadline;
    }
}
