#include "app/cards/DiffHighlighter.h"

#include <QSyntaxHighlighter>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include <algorithm>
#include <vector>

// The highlighter the document owns; it reads its stretches from here.
class DiffTint : public QSyntaxHighlighter {
public:
    explicit DiffTint(QTextDocument* document) : QSyntaxHighlighter(document) {}

    struct Stretch {
        int start;
        int end;
    };
    std::vector<Stretch> stretches;
    QTextCharFormat format;

protected:
    void highlightBlock(const QString& text) override {
        const int from = currentBlock().position();
        const int to = from + int(text.size());
        // The first stretch that ends inside or after this paragraph, then every one that starts in it.
        auto it = std::lower_bound(stretches.begin(), stretches.end(), from,
                                   [](const Stretch& s, int at) { return s.end <= at; });
        for (; it != stretches.end() && it->start < to; ++it) {
            const int start = std::max(it->start, from);
            const int end = std::min(it->end, to);
            if (end > start)
                setFormat(start - from, end - start, format);
        }
    }
};

DiffHighlighter::DiffHighlighter(QObject* parent) : QObject(parent) {}

DiffHighlighter::~DiffHighlighter() {
    // The document may outlive this item: it must not keep tinting from a list no one updates.
    delete m_tint.data();
}

void DiffHighlighter::setDocument(QQuickTextDocument* document) {
    if (document == m_document)
        return;
    delete m_tint.data();
    m_document = document;
    if (document && document->textDocument())
        m_tint = new DiffTint(document->textDocument());
    emit documentChanged();
    rehighlight();
}

void DiffHighlighter::setSpans(const QVariantList& spans) {
    m_spans = spans;
    rehighlight();
    emit spansChanged();
}

void DiffHighlighter::setColor(const QColor& color) {
    if (color == m_color)
        return;
    m_color = color;
    emit colorChanged();
    rehighlight();
}

void DiffHighlighter::rehighlight() {
    if (!m_tint)
        return;
    m_tint->stretches.clear();
    m_tint->stretches.reserve(size_t(m_spans.size()));
    for (const QVariant& v : std::as_const(m_spans)) {
        const QVariantMap span = v.toMap();
        const int start = span.value(QStringLiteral("start")).toInt();
        const int length = span.value(QStringLiteral("length")).toInt();
        if (length > 0)
            m_tint->stretches.push_back({start, start + length});
    }
    std::sort(m_tint->stretches.begin(), m_tint->stretches.end(),
              [](const DiffTint::Stretch& a, const DiffTint::Stretch& b) { return a.start < b.start; });
    m_tint->format = QTextCharFormat();
    m_tint->format.setBackground(m_color);
    m_tint->rehighlight();
}

int DiffHighlighter::tintedCharacters() const {
    if (!m_document || !m_document->textDocument())
        return 0;
    int count = 0;
    for (QTextBlock block = m_document->textDocument()->begin(); block.isValid(); block = block.next())
        for (const QTextLayout::FormatRange& range : block.layout()->formats())
            if (range.format.background().style() != Qt::NoBrush)
                count += range.length;
    return count;
}
