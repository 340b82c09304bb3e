#include "ui/FlowLayout.h"

#include <algorithm>
#include <limits>

FlowLayout::Arrangement FlowLayout::arrange(const QList<QSizeF>& sizes, qreal maxWidth, qreal spacing) {
    Arrangement result;
    result.positions.reserve(sizes.size());
    qreal x = 0;
    qreal y = 0;
    qreal rowHeight = 0;
    for (const QSizeF& size : sizes) {
        // Only a row that already holds something wraps, so an over-wide child never leaves an empty row.
        if (x > 0 && x + size.width() > maxWidth) {
            y += rowHeight + spacing;
            x = 0;
            rowHeight = 0;
        }
        result.positions.append(QPointF(x, y));
        rowHeight = std::max(rowHeight, size.height());
        x += size.width() + spacing;
    }
    result.size = QSizeF(maxWidth, y + rowHeight);
    return result;
}

FlowLayout::FlowLayout(QQuickItem* parent) : QQuickItem(parent) {}

void FlowLayout::setSpacing(qreal spacing) {
    if (m_spacing == spacing)
        return;
    m_spacing = spacing;
    emit spacingChanged();
    polish();
}

void FlowLayout::componentComplete() {
    QQuickItem::componentComplete();
    polish();
}

QList<QQuickItem*> FlowLayout::placedChildren() const {
    QList<QQuickItem*> placed;
    const QList<QQuickItem*> children = childItems();
    placed.reserve(children.size());
    for (QQuickItem* child : children) {
        // A Repeater sits among the items it makes but takes no place itself; a hidden child takes none
        // either.
        if (child->inherits("QQuickRepeater") || !child->isVisible())
            continue;
        placed.append(child);
    }
    return placed;
}

void FlowLayout::updatePolish() {
    // Nothing to see while hidden, and every child reports hidden then. A pass costs one step per child,
    // so this also spares a hidden layout that is being filled with thousands of children one pass per
    // frame; it lays out once it is shown.
    if (!isVisible())
        return;
    const QList<QQuickItem*> children = placedChildren();
    QList<QSizeF> sizes;
    sizes.reserve(children.size());
    for (QQuickItem* child : children)
        sizes.append(QSizeF(child->implicitWidth(), child->implicitHeight()));

    const qreal unbounded = std::numeric_limits<qreal>::infinity();
    const Arrangement oneRow = arrange(sizes, unbounded, m_spacing);
    const Arrangement placed = widthValid() ? arrange(sizes, width(), m_spacing) : oneRow;
    for (qsizetype i = 0; i < children.size(); ++i) {
        children[i]->setPosition(placed.positions[i]);
        children[i]->setSize(sizes[i]);
    }
    // The single row's extent, without the spacing after its last child.
    qreal rowWidth = 0;
    if (!sizes.isEmpty())
        rowWidth = oneRow.positions.last().x() + sizes.last().width();
    setImplicitSize(rowWidth, placed.size.height());
}

void FlowLayout::watch(QQuickItem* child) {
    connect(child, &QQuickItem::implicitWidthChanged, this, &QQuickItem::polish, Qt::UniqueConnection);
    connect(child, &QQuickItem::implicitHeightChanged, this, &QQuickItem::polish, Qt::UniqueConnection);
    connect(child, &QQuickItem::visibleChanged, this, &QQuickItem::polish, Qt::UniqueConnection);
}

void FlowLayout::itemChange(ItemChange change, const ItemChangeData& data) {
    if (change == ItemChildAddedChange) {
        watch(data.item);
        polish();
    } else if (change == ItemChildRemovedChange) {
        disconnect(data.item, nullptr, this, nullptr);
        polish();
    } else if (change == ItemVisibleHasChanged && data.boolValue) {
        polish();
    }
    QQuickItem::itemChange(change, data);
}

void FlowLayout::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) {
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    if (newGeometry.width() != oldGeometry.width())
        polish();
}
