#include "analysis/MarkdownBlocks.h"

#include <QRegularExpression>

Block Block::heading(int level, const QString& text) {
    Block b;
    b.kind = Kind::Heading;
    b.level = level;
    b.text = text;
    return b;
}

Block Block::codeBlock(const std::optional<QString>& language, const QString& code) {
    Block b;
    b.kind = Kind::CodeBlock;
    b.language = language;
    b.code = code;
    return b;
}

Block Block::bulletItem(const QString& text) {
    Block b;
    b.kind = Kind::BulletItem;
    b.text = text;
    return b;
}

Block Block::numberedItem(const QString& number, const QString& text) {
    Block b;
    b.kind = Kind::NumberedItem;
    b.number = number;
    b.text = text;
    return b;
}

Block Block::paragraph(const QString& text) {
    Block b;
    b.kind = Kind::Paragraph;
    b.text = text;
    return b;
}

Block Block::table(const QStringList& headers, const QList<QStringList>& rows) {
    Block b;
    b.kind = Kind::Table;
    b.headers = headers;
    b.rows = rows;
    return b;
}

Block Block::horizontalRule() {
    Block b;
    b.kind = Kind::HorizontalRule;
    return b;
}

namespace Markdown {

namespace {

const QString fence = QStringLiteral("```");

bool isSpaceOrTab(QChar c) {
    return c == QLatin1Char('\t') || c.category() == QChar::Separator_Space;
}

// (*ANY) makes every Unicode line terminator, the carriage return included, end the "." class, so a
// heading written with CRLF line ends does not carry the CR in its text.
QRegularExpression unicodeRegex(const char* pattern) {
    QRegularExpression re(QStringLiteral("(*ANY)") + QString::fromUtf8(pattern),
                          QRegularExpression::UseUnicodePropertiesOption);
    re.optimize();
    return re;
}

const QRegularExpression& headingRe() {
    static const QRegularExpression re = unicodeRegex(R"(^(#{1,6})\s+(.+))");
    return re;
}
const QRegularExpression& bulletRe() {
    static const QRegularExpression re = unicodeRegex(R"(^[-*+]\s+(.+))");
    return re;
}
const QRegularExpression& numberedRe() {
    static const QRegularExpression re = unicodeRegex(R"(^(\d+[.)]) \s*(.+))");
    return re;
}
const QRegularExpression& numberedStartRe() {
    static const QRegularExpression re = unicodeRegex(R"(^\d+[.)]\s)");
    return re;
}

bool isRule(const QString& t) {
    return t == QLatin1String("---") || t == QLatin1String("***") || t == QLatin1String("___");
}

bool isPipeLine(const QString& t) {
    return t.startsWith(QLatin1Char('|')) && t.endsWith(QLatin1Char('|'));
}

// Cheap first-character tests keep the regular expressions off ordinary prose lines.
bool mayBeNumbered(const QString& t) {
    return !t.isEmpty() && (t[0].isDigit() || t[0].isHighSurrogate());
}

bool endsParagraph(const QString& u) {
    if (u.isEmpty())
        return true;
    if (u.startsWith(QLatin1Char('#')) || u.startsWith(fence) || u.startsWith(QLatin1String("- ")) ||
        u.startsWith(QLatin1String("* ")) || u.startsWith(QLatin1String("+ ")))
        return true;
    if (mayBeNumbered(u) && numberedStartRe().match(u).hasMatch())
        return true;
    return isRule(u) || isPipeLine(u);
}

} // namespace

QString trimmed(const QString& line) {
    qsizetype begin = 0;
    qsizetype end = line.size();
    while (begin < end && isSpaceOrTab(line[begin]))
        ++begin;
    while (end > begin && isSpaceOrTab(line[end - 1]))
        --end;
    if (begin == 0 && end == line.size())
        return line;
    return line.sliced(begin, end - begin);
}

QStringList parseTableRow(const QString& line) {
    QString t = trimmed(line);
    if (isPipeLine(t)) {
        t.remove(0, 1);
        if (!t.isEmpty())
            t.chop(1);
    }
    QStringList cells = t.split(QLatin1Char('|'));
    for (QString& cell : cells)
        cell = trimmed(cell);
    return cells;
}

QList<Block> parseBlocks(const QString& source) {
    const QStringList lines = source.split(QLatin1Char('\n'));
    const qsizetype count = lines.size();
    QList<Block> blocks;
    qsizetype i = 0;
    while (i < count) {
        const QString t = trimmed(lines[i]);

        if (t.startsWith(fence)) {
            const QString language = trimmed(t.sliced(3));
            QStringList code;
            qsizetype j = i + 1;
            while (j < count && !trimmed(lines[j]).startsWith(fence))
                code.append(lines[j++]);
            blocks.append(Block::codeBlock(language.isEmpty() ? std::nullopt : std::optional(language),
                                           code.join(QLatin1Char('\n'))));
            i = j + 1;
            continue;
        }

        if (isRule(t)) {
            blocks.append(Block::horizontalRule());
            ++i;
            continue;
        }

        if (isPipeLine(t) && i + 1 < count) {
            const QString next = trimmed(lines[i + 1]);
            if (next.startsWith(QLatin1Char('|')) && next.contains(QLatin1String("---"))) {
                const QStringList headers = parseTableRow(t);
                QList<QStringList> rows;
                qsizetype j = i + 2;
                while (j < count) {
                    const QString row = trimmed(lines[j]);
                    if (!isPipeLine(row))
                        break;
                    rows.append(parseTableRow(row));
                    ++j;
                }
                blocks.append(Block::table(headers, rows));
                i = j;
                continue;
            }
        }

        if (t.startsWith(QLatin1Char('#'))) {
            const auto m = headingRe().match(t);
            if (m.hasMatch()) {
                blocks.append(Block::heading(static_cast<int>(m.capturedLength(1)), m.captured(2)));
                ++i;
                continue;
            }
        }

        if (!t.isEmpty() &&
            (t[0] == QLatin1Char('-') || t[0] == QLatin1Char('*') || t[0] == QLatin1Char('+'))) {
            const auto m = bulletRe().match(t);
            if (m.hasMatch()) {
                blocks.append(Block::bulletItem(m.captured(1)));
                ++i;
                continue;
            }
        }

        if (mayBeNumbered(t)) {
            const auto m = numberedRe().match(t);
            if (m.hasMatch()) {
                blocks.append(Block::numberedItem(m.captured(1), m.captured(2)));
                ++i;
                continue;
            }
        }

        if (t.isEmpty()) {
            ++i;
            continue;
        }

        QStringList paragraph{lines[i]};
        qsizetype j = i + 1;
        while (j < count && !endsParagraph(trimmed(lines[j])))
            paragraph.append(lines[j++]);
        blocks.append(Block::paragraph(paragraph.join(QLatin1Char(' '))));
        i = j;
    }
    return blocks;
}

} // namespace Markdown
