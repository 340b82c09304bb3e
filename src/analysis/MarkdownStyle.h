#pragma once

#include <QColor>
#include <QFont>
#include <QString>

// The theme's fonts and colours as the Markdown document needs them; filled from the shared Theme.
struct MarkdownStyle {
    QFont title;
    QFont title2;
    QFont title3;
    QFont headline;
    QFont subheadline;
    QFont body;
    QFont caption;
    QFont caption2;
    QString monospacedFamily = QStringLiteral("monospace");

    QColor primary = QColor(0x1d, 0x1d, 0x1f);
    QColor secondary = QColor(0x6e, 0x6e, 0x73);
    QColor accent = QColor(0x00, 0x7a, 0xff);
    QColor textBackground = Qt::white;
    QColor controlBackground = Qt::white;

    // Levels 1 to 3 are the title styles made bold, 4 the headline as it is, 5 the subheadline made
    // bold, 6 and anything else the plain subheadline.
    QFont headingFont(int level) const;
    QFont monospaced(const QFont& font) const;
    static QFont bold(const QFont& font);
};
