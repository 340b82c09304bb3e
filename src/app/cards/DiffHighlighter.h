#pragma once

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QQuickTextDocument>
#include <QTimer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

class DiffTint;
class QTextDocument;

// Tints stretches of a text item's document: the words of an answer that the other answer lacks. A
// paragraph laid out anew is tinted with it; new stretches are applied to the paragraphs already there a
// slice at a time, a few milliseconds per turn of the event loop, so that tinting an answer of thousands
// of lines never holds up the window.
class DiffHighlighter : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQuickTextDocument* document READ document WRITE setDocument NOTIFY documentChanged)
    // [{start, length}, …] in the document's characters, in order and apart.
    Q_PROPERTY(QVariantList spans READ spans WRITE setSpans NOTIFY spansChanged)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)
    // Some paragraphs do not show the current stretches yet.
    Q_PROPERTY(bool tinting READ tinting NOTIFY tintingChanged)
    // Characters tinted in the document as it stands, for a look from outside.
    Q_PROPERTY(int tintedCharacters READ tintedCharacters NOTIFY tintingChanged)

public:
    explicit DiffHighlighter(QObject* parent = nullptr);
    ~DiffHighlighter() override;

    QQuickTextDocument* document() const { return m_document; }
    void setDocument(QQuickTextDocument* document);
    QVariantList spans() const { return m_spans; }
    void setSpans(const QVariantList& spans);
    QColor color() const { return m_color; }
    void setColor(const QColor& color);
    bool tinting() const { return m_nextBlock >= 0; }
    int tintedCharacters() const;

    // The longest a slice of tinting may take before the event loop gets its turn.
    static constexpr int sliceMilliseconds = 8;

signals:
    void documentChanged();
    void spansChanged();
    void colorChanged();
    void tintingChanged();

private:
    QTextDocument* textDocument() const;
    // Takes the stretches and the colour anew and starts tinting from the first paragraph.
    void retint();
    // Tints paragraphs from the next one on until the slice's time is up; more follow on a later turn.
    void tintSlice();

    QPointer<QQuickTextDocument> m_document;
    QVariantList m_spans;
    QColor m_color;
    // A child of the text document, which may go first.
    QPointer<DiffTint> m_tint;
    QMetaObject::Connection m_contentsChange;
    // The number of the next paragraph to bring up to date, or -1 when all are.
    int m_nextBlock = -1;
    QTimer m_slices;
};
