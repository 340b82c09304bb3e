#include "MarkdownDocument.h"

#include <QFontMetricsF>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>

#include <algorithm>

namespace {

QColor withAlpha(QColor color, double alpha) {
    color.setAlphaF(static_cast<float>(alpha));
    return color;
}

// A carriage return left at a line end (CRLF answers) has no visible form; leave it out of the view.
QString displayed(const QString& text) {
    if (!text.contains(QLatin1Char('\r')))
        return text;
    QString copy = text;
    copy.remove(QLatin1Char('\r'));
    return copy;
}

constexpr double cellMinimumWidth = 80.0;
constexpr double markerGap = 6.0;
constexpr double listIndent = 12.0;

} // namespace

MarkdownDocument::MarkdownDocument(QTextDocument* document, const MarkdownStyle& style)
    : m_document(document), m_style(style), m_cursor(document) {}

void MarkdownDocument::build(QTextDocument* document, const QList<Block>& blocks, const MarkdownStyle& style) {
    document->setUndoRedoEnabled(false);
    document->clear();
    document->setDefaultFont(style.body);
    MarkdownDocument builder(document, style);
    builder.m_cursor.beginEditBlock();
    for (const Block& block : blocks)
        builder.add(block);
    builder.m_cursor.endEditBlock();
}

void MarkdownDocument::add(const Block& block) {
    switch (block.kind) {
    case Block::Kind::Heading:
        heading(block);
        break;
    case Block::Kind::CodeBlock:
        codeBlock(block);
        break;
    case Block::Kind::BulletItem:
        listItem(QStringLiteral("\u2022"), charFormat(m_style.body, m_style.primary), block.text);
        break;
    case Block::Kind::NumberedItem:
        listItem(block.number, charFormat(m_style.body, m_style.secondary), block.text);
        break;
    case Block::Kind::Paragraph:
        paragraph(block);
        break;
    case Block::Kind::Table:
        table(block);
        break;
    case Block::Kind::HorizontalRule:
        horizontalRule();
        break;
    }
    m_first = false;
}

QTextCharFormat MarkdownDocument::charFormat(const QFont& font, const QColor& color) const {
    QTextCharFormat format;
    format.setFont(font, QTextCharFormat::FontPropertiesAll);
    format.setForeground(color);
    return format;
}

void MarkdownDocument::beginBlock(QTextBlockFormat format, const QTextCharFormat& charFormat) {
    if (m_freshBlock) {
        m_cursor.setBlockFormat(format);
        m_cursor.setBlockCharFormat(charFormat);
        m_cursor.setCharFormat(charFormat);
    } else {
        m_cursor.insertBlock(format, charFormat);
    }
    m_freshBlock = false;
}

void MarkdownDocument::insertInline(QTextCursor& cursor, const InlineText& text, const QTextCharFormat& base) {
    for (const InlineRun& run : text.runs) {
        QTextCharFormat format = base;
        if (run.strong)
            format.setFontWeight(QFont::Bold);
        if (run.emphasis)
            format.setFontItalic(true);
        if (run.strikethrough)
            format.setFontStrikeOut(true);
        if (run.code)
            format.setFontFamilies(QStringList{m_style.monospacedFamily});
        if (!run.link.isEmpty()) {
            format.setAnchor(true);
            format.setAnchorHref(run.link);
            format.setForeground(m_style.accent);
            format.setFontUnderline(true);
        }
        cursor.insertText(displayed(run.text), format);
    }
}

void MarkdownDocument::heading(const Block& block) {
    QTextBlockFormat format;
    format.setTopMargin(topSpacing() + (block.level <= 2 ? 6.0 : 2.0));
    const QTextCharFormat base = charFormat(m_style.headingFont(block.level), m_style.primary);
    beginBlock(format, base);
    insertInline(m_cursor, Markdown::inlineMarkdown(block.text), base);
}

void MarkdownDocument::paragraph(const Block& block) {
    QTextBlockFormat format;
    format.setTopMargin(topSpacing());
    const QTextCharFormat base = charFormat(m_style.body, m_style.primary);
    beginBlock(format, base);
    insertInline(m_cursor, Markdown::inlineMarkdown(block.text), base);
}

void MarkdownDocument::listItem(const QString& marker, const QTextCharFormat& markerFormat, const QString& text) {
    // A hanging indent keeps wrapped lines in the text's column, next to the marker and not under it.
    const double markerWidth = QFontMetricsF(markerFormat.font()).horizontalAdvance(marker);
    QTextBlockFormat format;
    format.setTopMargin(topSpacing());
    format.setLeftMargin(listIndent + markerWidth + markerGap);
    format.setTextIndent(-(markerWidth + markerGap));
    format.setTabPositions({QTextOption::Tab(0.0, QTextOption::LeftTab)});
    const QTextCharFormat base = charFormat(m_style.body, m_style.primary);
    beginBlock(format, base);
    m_cursor.insertText(marker, markerFormat);
    m_cursor.insertText(QStringLiteral("\t"), base);
    insertInline(m_cursor, Markdown::inlineMarkdown(text), base);
}

void MarkdownDocument::codeBlock(const Block& block) {
    if (block.language && !block.language->isEmpty()) {
        QTextBlockFormat label;
        label.setTopMargin(topSpacing());
        const QTextCharFormat labelFormat = charFormat(m_style.caption2, m_style.secondary);
        beginBlock(label, labelFormat);
        m_cursor.insertText(displayed(*block.language), labelFormat);
    } else {
        QTextBlockFormat spacer;
        beginBlock(spacer, charFormat(m_style.caption2, m_style.secondary));
    }

    QTextFrameFormat frame;
    frame.setBorder(1.0);
    frame.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
    frame.setBorderBrush(withAlpha(m_style.secondary, 0.2));
    frame.setBackground(withAlpha(m_style.textBackground, 0.5));
    frame.setPadding(8.0);
    frame.setTopMargin(m_first || (block.language && !block.language->isEmpty()) ? 4.0 : 0.0);
    frame.setWidth(QTextLength(QTextLength::PercentageLength, 100));
    m_cursor.insertFrame(frame);
    const QTextCharFormat code = charFormat(m_style.monospaced(m_style.body), m_style.primary);
    m_cursor.setBlockCharFormat(code);
    m_cursor.insertText(displayed(block.code), code);
    m_cursor.setPosition(m_document->rootFrame()->lastPosition());
    m_freshBlock = true;
}

void MarkdownDocument::table(const Block& block) {
    const int columns = static_cast<int>(block.headers.size());
    const int rows = static_cast<int>(block.rows.size()) + 1;
    const QTextCharFormat headerFormat = charFormat(MarkdownStyle::bold(m_style.caption), m_style.primary);
    const QTextCharFormat cellFormat = charFormat(m_style.caption, m_style.primary);

    // Columns are as wide as their widest cell, never under the minimum, so cells do not wrap.
    QList<QTextLength> widths;
    QList<InlineText> headerTexts;
    QList<QList<InlineText>> cellTexts;
    const QFontMetricsF headerMetrics(headerFormat.font());
    const QFontMetricsF cellMetrics(cellFormat.font());
    for (int k = 0; k < columns; ++k) {
        headerTexts.append(Markdown::inlineMarkdown(block.headers[k]));
        widths.append(QTextLength(QTextLength::FixedLength,
                                  std::max(cellMinimumWidth,
                                           headerMetrics.horizontalAdvance(headerTexts[k].plainText()) + 20.0)));
    }
    for (const QStringList& row : block.rows) {
        QList<InlineText> texts;
        for (int k = 0; k < columns; ++k) {
            texts.append(Markdown::inlineMarkdown(row.value(k)));
            const double width = cellMetrics.horizontalAdvance(texts[k].plainText()) + 20.0;
            if (width > widths[k].rawValue())
                widths[k] = QTextLength(QTextLength::FixedLength, width);
        }
        cellTexts.append(texts);
    }

    QTextBlockFormat before;
    before.setTopMargin(topSpacing());
    beginBlock(before, cellFormat);

    QTextTableFormat format;
    format.setBorder(1.0);
    format.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
    format.setBorderBrush(withAlpha(m_style.secondary, 0.2));
    format.setBorderCollapse(true);
    format.setCellSpacing(0.0);
    format.setCellPadding(0.0);
    format.setColumnWidthConstraints(widths);
    format.setAlignment(Qt::AlignLeft);
    QTextTable* table = m_cursor.insertTable(rows, columns, format);

    const QColor divider = withAlpha(m_style.secondary, 0.2);
    for (int r = 0; r < rows; ++r) {
        for (int k = 0; k < columns; ++k) {
            QTextTableCell cell = table->cellAt(r, k);
            QTextTableCellFormat cf = cell.format().toTableCellFormat();
            cf.setLeftPadding(8.0);
            cf.setRightPadding(8.0);
            cf.setTopPadding(r == 0 ? 6.0 : 4.0);
            cf.setBottomPadding(r == 0 ? 6.0 : 4.0);
            cf.setBorder(0.0);
            cf.setBorderBrush(divider);
            cf.setRightBorder(k + 1 < columns ? 1.0 : 0.0);
            cf.setBottomBorder(r + 1 < rows ? 1.0 : 0.0);
            cf.setBottomBorderBrush(r == 0 ? divider : withAlpha(divider, 0.1));
            if (r == 0)
                cf.setBackground(m_style.controlBackground);
            else if ((r - 1) % 2 == 1)
                cf.setBackground(withAlpha(m_style.controlBackground, 0.3));
            cell.setFormat(cf);
            QTextCursor cellCursor = cell.firstCursorPosition();
            const QTextCharFormat& base = r == 0 ? headerFormat : cellFormat;
            cellCursor.setBlockCharFormat(base);
            insertInline(cellCursor, r == 0 ? headerTexts[k] : cellTexts[r - 1][k], base);
        }
    }
    m_cursor.setPosition(m_document->rootFrame()->lastPosition());
    m_freshBlock = true;
}

void MarkdownDocument::horizontalRule() {
    QTextBlockFormat format;
    format.setTopMargin(topSpacing() + 4.0);
    format.setBottomMargin(4.0);
    format.setProperty(QTextFormat::BlockTrailingHorizontalRulerWidth,
                       QTextLength(QTextLength::PercentageLength, 100));
    QTextCharFormat rule = charFormat(m_style.caption2, m_style.secondary);
    beginBlock(format, rule);
}
