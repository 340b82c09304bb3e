#include "ui/MaskedFieldAccessibility.h"

#include <QAccessible>
#include <QQuickItem>

namespace {

// Set while the factory asks Qt for the interface it wraps, so that query reaches Qt's own factory.
bool g_creatingInner = false;

// The interface of one text input: Qt's own for everything, except the name and the text while masked.
class MaskedFieldInterface : public QAccessibleInterface, public QAccessibleTextInterface {
public:
    // Qt's cache keeps the wrapped interface under the same object and deletes both with it.
    explicit MaskedFieldInterface(QAccessibleInterface* inner) : m_inner(inner) {}

    bool isValid() const override { return m_inner->isValid(); }
    QObject* object() const override { return m_inner->object(); }
    QWindow* window() const override { return m_inner->window(); }
    QList<QPair<QAccessibleInterface*, QAccessible::Relation>>
    relations(QAccessible::Relation match) const override {
        return m_inner->relations(match);
    }
    QAccessibleInterface* focusChild() const override { return m_inner->focusChild(); }
    QAccessibleInterface* childAt(int x, int y) const override { return m_inner->childAt(x, y); }
    QAccessibleInterface* parent() const override { return m_inner->parent(); }
    QAccessibleInterface* child(int index) const override { return m_inner->child(index); }
    int childCount() const override { return m_inner->childCount(); }
    int indexOfChild(const QAccessibleInterface* child) const override {
        return m_inner->indexOfChild(child);
    }
    void setText(QAccessible::Text t, const QString& text) override { m_inner->setText(t, text); }
    QRect rect() const override { return m_inner->rect(); }
    QAccessible::Role role() const override { return m_inner->role(); }
    QColor foregroundColor() const override { return m_inner->foregroundColor(); }
    QColor backgroundColor() const override { return m_inner->backgroundColor(); }

    QAccessible::State state() const override {
        QAccessible::State s = m_inner->state();
        if (masked())
            s.passwordEdit = true;
        return s;
    }

    QString text(QAccessible::Text t) const override {
        if (!masked())
            return m_inner->text(t);
        switch (t) {
        case QAccessible::Name: {
            const QString said = m_inner->text(t);
            return said.isEmpty() ? object()->property("spokenName").toString() : said;
        }
        case QAccessible::Value:
            return mask();
        default:
            return m_inner->text(t);
        }
    }

    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::TextInterface)
            return m_inner->textInterface() ? static_cast<QAccessibleTextInterface*>(this) : nullptr;
        return m_inner->interface_cast(type);
    }

    // The text interface: positions, selections and geometry are Qt's; every text handed out is the mask.
    void selection(int selectionIndex, int* startOffset, int* endOffset) const override {
        innerText()->selection(selectionIndex, startOffset, endOffset);
    }
    int selectionCount() const override { return innerText()->selectionCount(); }
    void addSelection(int startOffset, int endOffset) override {
        innerText()->addSelection(startOffset, endOffset);
    }
    void removeSelection(int selectionIndex) override { innerText()->removeSelection(selectionIndex); }
    void setSelection(int selectionIndex, int startOffset, int endOffset) override {
        innerText()->setSelection(selectionIndex, startOffset, endOffset);
    }
    int cursorPosition() const override { return innerText()->cursorPosition(); }
    void setCursorPosition(int position) override { innerText()->setCursorPosition(position); }
    int characterCount() const override {
        return masked() ? int(mask().size()) : innerText()->characterCount();
    }
    QRect characterRect(int offset) const override { return innerText()->characterRect(offset); }
    int offsetAtPoint(const QPoint& point) const override { return innerText()->offsetAtPoint(point); }
    void scrollToSubstring(int startIndex, int endIndex) override {
        innerText()->scrollToSubstring(startIndex, endIndex);
    }
    QString attributes(int offset, int* startOffset, int* endOffset) const override {
        return innerText()->attributes(offset, startOffset, endOffset);
    }

    QString text(int startOffset, int endOffset) const override {
        if (!masked())
            return innerText()->text(startOffset, endOffset);
        const QString m = mask();
        if (endOffset < 0 || endOffset > m.size())
            endOffset = int(m.size());
        if (startOffset < 0 || startOffset >= endOffset)
            return QString();
        return m.mid(startOffset, endOffset - startOffset);
    }
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType type, int* startOffset,
                             int* endOffset) const override {
        if (!masked())
            return innerText()->textBeforeOffset(offset, type, startOffset, endOffset);
        return maskedAt(type == QAccessible::CharBoundary ? offset - 1 : -1, startOffset, endOffset);
    }
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType type, int* startOffset,
                            int* endOffset) const override {
        if (!masked())
            return innerText()->textAfterOffset(offset, type, startOffset, endOffset);
        return maskedAt(type == QAccessible::CharBoundary ? offset + 1 : -1, startOffset, endOffset);
    }
    QString textAtOffset(int offset, QAccessible::TextBoundaryType type, int* startOffset,
                         int* endOffset) const override {
        if (!masked())
            return innerText()->textAtOffset(offset, type, startOffset, endOffset);
        if (type == QAccessible::CharBoundary)
            return maskedAt(offset, startOffset, endOffset);
        // The mask is one unbroken run: every word, line or sentence of it is the whole of it.
        *startOffset = 0;
        *endOffset = characterCount();
        return mask();
    }

private:
    bool masked() const {
        QObject* o = object();
        return o && o->property("echoMode").toInt() != 0;
    }
    // One mask character for each character of the text, so a reader can tell how much was typed.
    QString mask() const {
        QObject* o = object();
        if (!o)
            return QString();
        QString character = o->property("passwordCharacter").toString().left(1);
        if (character.isEmpty())
            character = QStringLiteral("\u25cf");
        return character.repeated(o->property("length").toInt());
    }
    // The mask character at `offset`, or nothing with both offsets -1 when it lies outside the text.
    QString maskedAt(int offset, int* startOffset, int* endOffset) const {
        if (offset < 0 || offset >= characterCount()) {
            *startOffset = *endOffset = -1;
            return QString();
        }
        *startOffset = offset;
        *endOffset = offset + 1;
        return mask().mid(offset, 1);
    }
    QAccessibleTextInterface* innerText() const { return m_inner->textInterface(); }

    QAccessibleInterface* m_inner;
};

QAccessibleInterface* maskedFieldFactory(const QString& className, QObject* object) {
    // Asked once per object, with its most derived class first; only text inputs are wrapped.
    if (g_creatingInner || !object || className != QLatin1String(object->metaObject()->className()) ||
        !object->inherits("QQuickTextInput"))
        return nullptr;
    g_creatingInner = true;
    QAccessibleInterface* inner = QAccessible::queryAccessibleInterface(object);
    g_creatingInner = false;
    if (!inner)
        return nullptr;
    // The outer query files the wrapper under the object too; the cache answers later queries with the
    // entry filed last, the wrapper.
    return new MaskedFieldInterface(inner);
}

} // namespace

namespace MaskedFieldAccessibility {

void install() {
    QAccessible::installFactory(maskedFieldFactory);
}

} // namespace MaskedFieldAccessibility
