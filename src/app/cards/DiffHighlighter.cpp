#include "app/cards/DiffHighlighter.h"

#include <QElapsedTimer>
#include <QSyntaxHighlighter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>

#include <algorithm>
#include <vector>

// The highlighter the document owns: it tints each paragraph that is laid out anew. Paragraphs already
// there when the stretches change are brought up to date by DiffHighlighter, in slices.
class DiffTint : public QSyntaxHighlighter {
public:
    explicit DiffTint(QTextDocument* document) : QSyntaxHighlighter(document) {}

    struct Stretch {
        int start;
        int end;
    };
    std::vector<Stretch> stretches;
    QTextCharFormat format;

    // The tinted ranges of the paragraph at `from` with `length` characters, relative to its start.
    QList<QTextLayout::FormatRange> rangesOf(int from, int length) const {
        QList<QTextLayout::FormatRange> ranges;
        const int to = from + length;
        // The first stretch that ends inside or after this paragraph, then every one that starts in it.
        auto it = std::lower_bound(stretches.begin(), stretches.end(), from,
                                   [](const Stretch& s, int at) { return s.end <= at; });
        for (; it != stretches.end() && it->start < to; ++it) {
            const int start = std::max(it->start, from);
            const int end = std::min(it->end, to);
            if (end > start)
                ranges.append({start - from, end - start, format});
        }
        return ranges;
    }

protected:
    void highlightBlock(const QString& text) override {
        for (const QTextLayout::FormatRange& range : rangesOf(currentBlock().position(), int(text.size())))
            setFormat(range.start, range.length, range.format);
    }
};

DiffHighlighter::DiffHighlighter(QObject* parent) : QObject(parent) {
    m_slices.setSingleShot(true);
    m_slices.setInterval(0);
    connect(&m_slices, &QTimer::timeout, this, &DiffHighlighter::tintSlice);
}

DiffHighlighter::~DiffHighlighter() {
    // The document may outlive this item: it must not keep tinting from a list no one updates.
    disconnect(m_contentsChange);
    delete m_tint.data();
}

QTextDocument* DiffHighlighter::textDocument() const {
    return m_document && m_tint ? m_document->textDocument() : nullptr;
}

void DiffHighlighter::setDocument(QQuickTextDocument* document) {
    if (document == m_document)
        return;
    disconnect(m_contentsChange);
    delete m_tint.data();
    m_document = document;
    if (document && document->textDocument()) {
        m_tint = new DiffTint(document->textDocument());
        // New text is tinted by the highlighter as it comes; the paragraphs after it may still wait for
        // a slice, and their numbers have moved.
        m_contentsChange = connect(document->textDocument(), &QTextDocument::contentsChanged, this, [this] {
            if (tinting())
                m_nextBlock = 0;
        });
    }
    emit documentChanged();
    retint();
}

void DiffHighlighter::setSpans(const QVariantList& spans) {
    m_spans = spans;
    emit spansChanged();
    retint();
}

void DiffHighlighter::setColor(const QColor& color) {
    if (color == m_color)
        return;
    m_color = color;
    emit colorChanged();
    retint();
}

void DiffHighlighter::retint() {
    if (!m_tint) {
        if (tinting()) {
            m_nextBlock = -1;
            m_slices.stop();
        }
        emit tintingChanged();
        return;
    }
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
    const bool wasTinting = tinting();
    m_nextBlock = 0;
    // A short text is done at once; a long one goes on in later slices.
    tintSlice();
    if (tinting() && !wasTinting)
        emit tintingChanged();
}

void DiffHighlighter::tintSlice() {
    QTextDocument* document = textDocument();
    if (m_nextBlock < 0)
        return;
    if (!document) {
        m_nextBlock = -1;
        emit tintingChanged();
        return;
    }
    QElapsedTimer slice;
    slice.start();
    QTextBlock block = document->findBlockByNumber(m_nextBlock);
    // Changed paragraphs are laid out again in runs: each call to lay out costs a walk over the whole
    // document, so one per paragraph would make a long answer quadratic.
    constexpr int run = 64;
    QTextCursor edit(document);
    edit.beginEditBlock();
    while (block.isValid() && slice.elapsed() < sliceMilliseconds) {
        int changedFrom = -1, changedTo = -1;
        for (int i = 0; i < run && block.isValid(); ++i, block = block.next()) {
            QTextLayout* layout = block.layout();
            const QList<QTextLayout::FormatRange> ranges =
                m_tint->rangesOf(block.position(), block.length() - 1);
            if (layout->formats() == ranges)
                continue;
            layout->setFormats(ranges);
            if (changedFrom < 0)
                changedFrom = block.position();
            changedTo = block.position() + block.length();
        }
        if (changedFrom >= 0)
            document->markContentsDirty(changedFrom, changedTo - changedFrom);
    }
    edit.endEditBlock();
    if (block.isValid()) {
        m_nextBlock = block.blockNumber();
        m_slices.start();
        return;
    }
    m_nextBlock = -1;
    emit tintingChanged();
}

int DiffHighlighter::tintedCharacters() const {
    QTextDocument* document = textDocument();
    if (!document)
        return 0;
    int count = 0;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next())
        for (const QTextLayout::FormatRange& range : block.layout()->formats())
            if (range.format.background().style() != Qt::NoBrush)
                count += range.length;
    return count;
}
