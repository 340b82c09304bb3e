/*
 * Scrolls a view along one axis whenever its window's active focus item changes, so that the
 * focused entry lies inside with margin room, or the focused control does when the entry does not
 * fit. setView follows the view's window changes to re-hook the focus signal; reveal measures
 * spans in the content item's coordinates, and positionFor picks the new position.
 */
#include "ui/FocusReveal.h"

#include <QQuickWindow>

#include <algorithm>

FocusReveal::FocusReveal(QObject* parent) : QObject(parent) {}

void FocusReveal::setView(QQuickItem* view) {
    if (m_view == view)
        return;
    disconnect(m_windowConnection);
    m_view = view;
    if (m_view)
        m_windowConnection = connect(m_view, &QQuickItem::windowChanged, this, &FocusReveal::watchWindow);
    watchWindow();
    emit viewChanged();
}

void FocusReveal::setOrientation(Qt::Orientation orientation) {
    if (m_orientation == orientation)
        return;
    m_orientation = orientation;
    emit orientationChanged();
}

void FocusReveal::setMargin(double margin) {
    if (m_margin == margin)
        return;
    m_margin = margin;
    emit marginChanged();
}

double FocusReveal::positionFor(double start, double end, double position, double viewLength,
                                double contentLength) {
    double target = position;
    // With start 250, end 350, position 100, view 200 and content 1000, the end passes 300, so the
    // target is 150; start 80 instead gives 80; the result stays within 0 to 800.
    if (start < position || end - start > viewLength)
        target = start;
    else if (end > position + viewLength)
        target = end - viewLength;
    return std::clamp(target, 0.0, std::max(contentLength - viewLength, 0.0));
}

void FocusReveal::watchWindow() {
    disconnect(m_focusConnection);
    if (QQuickWindow* window = m_view ? m_view->window() : nullptr)
        m_focusConnection =
            connect(window, &QQuickWindow::activeFocusItemChanged, this, &FocusReveal::focusMoved);
}

void FocusReveal::focusMoved() {
    if (QQuickWindow* window = m_view ? m_view->window() : nullptr)
        reveal(window->activeFocusItem());
}

void FocusReveal::reveal(QQuickItem* item) {
    const auto content = m_view ? m_view->property("contentItem").value<QQuickItem*>() : nullptr;
    if (!item || !content)
        return;
    // The entry: the ancestor that is a child of the layout filling the content.
    QQuickItem* entry = item;
    // Climbs until the parent's parent is the content item, so entry ends as a child of the
    // content's child.
    while (entry && entry->parentItem() && entry->parentItem()->parentItem() != content)
        entry = entry->parentItem();
    if (!entry || !entry->parentItem())
        return;

    const bool horizontal = m_orientation == Qt::Horizontal;
    const QByteArray at = horizontal ? "contentX" : "contentY";
    const QByteArray origin = horizontal ? "originX" : "originY";
    const double viewLength = horizontal ? m_view->width() : m_view->height();
    const auto span = [&](QQuickItem* shown) {
        const QRectF r = shown->mapRectToItem(content, shown->boundingRect());
        return horizontal ? std::pair{r.left(), r.right()} : std::pair{r.top(), r.bottom()};
    };
    auto [start, end] = span(entry);
    // The entry with its margins does not fit, so only the control is shown.
    if (end - start + 2 * m_margin > viewLength)
        std::tie(start, end) = span(item);
    const double originAt = m_view->property(origin).toDouble();
    // Positions are taken relative to the origin and converted back when set.
    const double position = m_view->property(at).toDouble() - originAt;
    const double contentLength = m_view->property(horizontal ? "contentWidth" : "contentHeight").toDouble();
    const double target = positionFor(start - m_margin, end + m_margin, position, viewLength, contentLength);
    if (target == position)
        return;
    // A flick still coasting would carry the view away again.
    QMetaObject::invokeMethod(m_view, "cancelFlick");
    m_view->setProperty(at, originAt + target);
}
