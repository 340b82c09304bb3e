#include "analysis/MarkdownStyle.h"

#include "ui/Theme.h"

MarkdownStyle MarkdownStyle::fromTheme(const Theme& theme) {
    MarkdownStyle s;
    s.title = Theme::title();
    s.title2 = Theme::title2();
    s.title3 = Theme::title3();
    s.headline = Theme::headline();
    s.subheadline = Theme::subheadline();
    s.body = Theme::body();
    s.caption = Theme::caption();
    s.caption2 = Theme::caption2();
    s.monospacedFamily = Theme::monospacedFamily();
    s.primary = theme.primary();
    s.secondary = theme.secondary();
    s.accent = Theme::accent();
    s.textBackground = theme.textBackground();
    s.controlBackground = theme.controlBackground();
    return s;
}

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
