#include "analysis/InlineMarkdown.h"

#include <QTextDocumentFragment>

#include <md4c.h>

#include <array>

QString InlineText::plainText() const {
    QString all;
    for (const InlineRun& run : runs)
        all += run.text;
    return all;
}

namespace Markdown {

namespace {

// md4c only parses whole documents. To get inline-only parsing that keeps whitespace, the text is handed
// over as a single line: every line feed and carriage return is swapped for a space-separator character
// that the text does not use, and one more such character opens and closes the line. md4c sees neither a
// line start to build blocks from nor a line end to trim, treats the stand-ins as whitespace where
// emphasis rules ask for it, and they are swapped back afterwards.
constexpr std::array<char16_t, 12> standInCandidates{0x2007, 0x2008, 0x2009, 0x200A, 0x205F, 0x2006,
                                                     0x2005, 0x2004, 0x2003, 0x2002, 0x2000, 0x2001};

struct Parse {
    QChar lineFeed;
    QChar carriageReturn;
    QList<InlineRun> runs;
    int emphasis = 0;
    int strong = 0;
    int code = 0;
    int strikethrough = 0;
    QStringList links;

    void append(const QString& text) {
        if (text.isEmpty())
            return;
        InlineRun run{text,     emphasis > 0,      strong > 0,
                      code > 0, strikethrough > 0, links.isEmpty() ? QString() : links.last()};
        if (!runs.isEmpty() && runs.last().sameStyle(run))
            runs.last().text += text;
        else
            runs.append(std::move(run));
    }
};

QString decodeEntity(const QString& entity) {
    // "&#123;" and "&#x1F600;" are decoded here; named ones through Qt's HTML entity table. md4c only
    // reports well-formed entity tokens, so nothing else ever reaches the HTML reader.
    if (entity.startsWith(QLatin1String("&#"))) {
        bool ok = false;
        const bool hex =
            entity.size() > 2 && (entity[2] == QLatin1Char('x') || entity[2] == QLatin1Char('X'));
        const QString digits = entity.mid(hex ? 3 : 2, entity.size() - (hex ? 4 : 3));
        uint code = digits.toUInt(&ok, hex ? 16 : 10);
        if (!ok || code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            code = 0xFFFD;
        const char32_t cp = code;
        return QString::fromUcs4(&cp, 1);
    }
    const QString decoded = QTextDocumentFragment::fromHtml(entity).toPlainText();
    return decoded.isEmpty() ? entity : decoded;
}

QString attributeText(const MD_ATTRIBUTE& attr) {
    QString out;
    if (attr.text == nullptr)
        return out;
    for (int k = 0; attr.substr_offsets[k] < attr.size; ++k) {
        const MD_OFFSET begin = attr.substr_offsets[k];
        const MD_OFFSET end = attr.substr_offsets[k + 1];
        const QString piece = QString::fromUtf8(attr.text + begin, static_cast<qsizetype>(end - begin));
        switch (attr.substr_types[k]) {
        case MD_TEXT_ENTITY:
            out += decodeEntity(piece);
            break;
        case MD_TEXT_NULLCHAR:
            out += QChar(0xFFFD);
            break;
        default:
            out += piece;
        }
    }
    return out;
}

int enterBlock(MD_BLOCKTYPE, void*, void*) {
    return 0;
}
int leaveBlock(MD_BLOCKTYPE, void*, void*) {
    return 0;
}

int enterSpan(MD_SPANTYPE type, void* detail, void* userdata) {
    auto* p = static_cast<Parse*>(userdata);
    switch (type) {
    case MD_SPAN_EM:
        ++p->emphasis;
        break;
    case MD_SPAN_STRONG:
        ++p->strong;
        break;
    case MD_SPAN_CODE:
        ++p->code;
        break;
    case MD_SPAN_DEL:
        ++p->strikethrough;
        break;
    case MD_SPAN_A:
        p->links.append(attributeText(static_cast<MD_SPAN_A_DETAIL*>(detail)->href));
        break;
    default: // an image contributes its description as text and is never fetched
        break;
    }
    return 0;
}

int leaveSpan(MD_SPANTYPE type, void*, void* userdata) {
    auto* p = static_cast<Parse*>(userdata);
    switch (type) {
    case MD_SPAN_EM:
        --p->emphasis;
        break;
    case MD_SPAN_STRONG:
        --p->strong;
        break;
    case MD_SPAN_CODE:
        --p->code;
        break;
    case MD_SPAN_DEL:
        --p->strikethrough;
        break;
    case MD_SPAN_A:
        if (!p->links.isEmpty())
            p->links.removeLast();
        break;
    default:
        break;
    }
    return 0;
}

int text(MD_TEXTTYPE type, const MD_CHAR* chars, MD_SIZE size, void* userdata) {
    auto* p = static_cast<Parse*>(userdata);
    const QString piece = QString::fromUtf8(chars, static_cast<qsizetype>(size));
    switch (type) {
    case MD_TEXT_ENTITY:
        p->append(decodeEntity(piece));
        break;
    case MD_TEXT_NULLCHAR:
        p->append(QString(QChar(0xFFFD)));
        break;
    case MD_TEXT_BR:
    case MD_TEXT_SOFTBR:
        // Not expected on a single line; keep the break rather than lose it.
        p->append(QStringLiteral("\n"));
        break;
    default: // normal text, code span text, and raw HTML, which the flags turn into literal text
        p->append(piece);
    }
    return 0;
}

QChar unusedStandIn(const QString& text, QChar other) {
    for (char16_t c : standInCandidates) {
        if (QChar(c) != other && !text.contains(QChar(c)))
            return QChar(c);
    }
    return QChar();
}

InlineText raw(const QString& text) {
    InlineText result;
    if (!text.isEmpty())
        result.runs.append(InlineRun{text});
    result.parsed = false;
    return result;
}

// Text without any character that can open an inline construct (emphasis, code, links, autolinks,
// entities, escapes, strikethrough) reads as itself; skipping the parser for it changes no result.
bool isPlain(const QString& text) {
    for (QChar c : text) {
        switch (c.unicode()) {
        case '*':
        case '_':
        case '`':
        case '[':
        case ']':
        case '<':
        case '>':
        case '&':
        case '~':
        case '!':
        case '\\':
        case 0:
            return false;
        default:
            break;
        }
    }
    return true;
}

} // namespace

InlineText inlineMarkdown(const QString& text) {
    if (isPlain(text)) {
        InlineText plain;
        plain.parsed = true;
        if (!text.isEmpty())
            plain.runs.append(InlineRun{text});
        return plain;
    }
    Parse parse;
    parse.lineFeed = unusedStandIn(text, QChar());
    parse.carriageReturn = unusedStandIn(text, parse.lineFeed);
    if (parse.lineFeed.isNull() || parse.carriageReturn.isNull())
        return raw(text);

    QString line = text;
    line.replace(QLatin1Char('\n'), parse.lineFeed);
    line.replace(QLatin1Char('\r'), parse.carriageReturn);
    line.prepend(parse.lineFeed);
    line.append(parse.lineFeed);
    const QByteArray utf8 = line.toUtf8();

    MD_PARSER parser{};
    parser.abi_version = 0;
    parser.flags = MD_FLAG_NOHTML | MD_FLAG_STRIKETHROUGH | MD_FLAG_NOINDENTEDCODEBLOCKS;
    parser.enter_block = enterBlock;
    parser.leave_block = leaveBlock;
    parser.enter_span = enterSpan;
    parser.leave_span = leaveSpan;
    parser.text = ::Markdown::text;
    if (md_parse(utf8.constData(), static_cast<MD_SIZE>(utf8.size()), &parser, &parse) != 0)
        return raw(text);

    // The opening and closing stand-ins must come back untouched; anything else means the text was not
    // read as one plain line, and the raw text is the honest fallback.
    if (parse.runs.isEmpty() || !parse.runs.first().text.startsWith(parse.lineFeed) ||
        !parse.runs.last().text.endsWith(parse.lineFeed))
        return raw(text);
    parse.runs.first().text.remove(0, 1);
    parse.runs.last().text.chop(1);

    InlineText result;
    result.parsed = true;
    for (InlineRun& run : parse.runs) {
        run.text.replace(parse.lineFeed, QLatin1Char('\n'));
        run.text.replace(parse.carriageReturn, QLatin1Char('\r'));
        if (!run.text.isEmpty())
            result.runs.append(std::move(run));
    }
    return result;
}

} // namespace Markdown
