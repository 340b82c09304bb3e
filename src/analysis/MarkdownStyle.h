#pragma once

#include <QColor>
#include <QFont>
#include <QString>

class Theme;

// The theme's fonts and colours as the Markdown document needs them.
struct MarkdownStyle {
    static MarkdownStyle fromTheme(const Theme& theme);

    QFont title;
    QFont title2;
    QFont title3;
    QFont headline;
    QFont subheadline;
    QFont body;
    QFont caption;
    QFont caption2;
    QString monospacedFamily;

    QColor primary;
    QColor secondary;
    QColor accent;
    QColor textBackground;
    QColor controlBackground;

    // Levels 1 to 3 are the title styles made bold, 4 the headline as it is, 5 the subheadline made
    // bold, 6 and anything else the plain subheadline.
    QFont headingFont(int level) const;
    QFont monospaced(const QFont& font) const;
    static QFont bold(const QFont& font);
};
