#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The block structure of an answer, from a small line grammar of our own: headings, fenced code, list
// lines, paragraphs, pipe tables and rules. Lists never nest and each list line is its own block.
struct Block {
    enum class Kind { Heading, CodeBlock, BulletItem, NumberedItem, Paragraph, Table, HorizontalRule };

    Kind kind = Kind::Paragraph;
    int level = 0;                   // heading
    QString text;                    // heading, bulletItem, numberedItem, paragraph
    std::optional<QString> language; // codeBlock
    QString code;                    // codeBlock
    QString number;                  // numberedItem, with its "." or ")"
    QStringList headers;             // table
    QList<QStringList> rows;         // table

    static Block heading(int level, const QString& text);
    static Block codeBlock(const std::optional<QString>& language, const QString& code);
    static Block bulletItem(const QString& text);
    static Block numberedItem(const QString& number, const QString& text);
    static Block paragraph(const QString& text);
    static Block table(const QStringList& headers, const QList<QStringList>& rows);
    static Block horizontalRule();

    bool operator==(const Block&) const = default;
};

namespace Markdown {

QList<Block> parseBlocks(const QString& source);

// The cells of one table line: outer pipes dropped, split at every "|", each cell trimmed.
QStringList parseTableRow(const QString& line);

// Removes spaces and tabs (never line breaks) from both ends.
QString trimmed(const QString& line);

} // namespace Markdown
