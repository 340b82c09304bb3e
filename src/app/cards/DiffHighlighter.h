#pragma once

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QQuickTextDocument>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <memory>

class DiffTint;

// Tints stretches of a text item's document: the words of an answer that the other answer lacks. Each
// paragraph is tinted as it is laid out, so a long answer costs no more than its text.
class DiffHighlighter : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQuickTextDocument* document READ document WRITE setDocument NOTIFY documentChanged)
    // [{start, length}, …] in the document's characters, in order and apart.
    Q_PROPERTY(QVariantList spans READ spans WRITE setSpans NOTIFY spansChanged)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)
    // Characters tinted in the document as it stands, for a look from outside.
    Q_PROPERTY(int tintedCharacters READ tintedCharacters NOTIFY spansChanged)

public:
    explicit DiffHighlighter(QObject* parent = nullptr);
    ~DiffHighlighter() override;

    QQuickTextDocument* document() const { return m_document; }
    void setDocument(QQuickTextDocument* document);
    QVariantList spans() const { return m_spans; }
    void setSpans(const QVariantList& spans);
    QColor color() const { return m_color; }
    void setColor(const QColor& color);
    int tintedCharacters() const;

signals:
    void documentChanged();
    void spansChanged();
    void colorChanged();

private:
    void rehighlight();

    QPointer<QQuickTextDocument> m_document;
    QVariantList m_spans;
    QColor m_color;
    // A child of the text document, which may go first.
    QPointer<DiffTint> m_tint;
};
