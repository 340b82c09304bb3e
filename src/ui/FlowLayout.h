#pragma once

#include <QList>
#include <QPointF>
#include <QQuickItem>
#include <QSizeF>
#include <QtQml/qqmlregistration.h>

// A wrapping row layout: children go left to right at their implicit sizes, and a new row starts whenever
// the next child would not fit in the width. `spacing` separates children within a row and the rows.
//
// The width is the one the item is given. Without one, every child stands in a single row and the
// implicit width is that row's extent. The implicit height always follows the current width, so a
// Column or a layout that sets the width gets the wrapped height back. A hidden layout keeps its last
// arrangement until it is shown again.
class FlowLayout : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(qreal spacing READ spacing WRITE setSpacing NOTIFY spacingChanged)

public:
    struct Arrangement {
        QList<QPointF> positions; // top-left corner of each child, in order
        QSizeF size;
    };

    // Places children of the given sizes in rows no wider than maxWidth (infinity: one row). The size's
    // width is maxWidth itself.
    static Arrangement arrange(const QList<QSizeF>& sizes, qreal maxWidth, qreal spacing);

    explicit FlowLayout(QQuickItem* parent = nullptr);

    qreal spacing() const { return m_spacing; }
    void setSpacing(qreal spacing);

signals:
    void spacingChanged();

protected:
    void componentComplete() override;
    void updatePolish() override;
    void itemChange(ItemChange change, const ItemChangeData& data) override;
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;

private:
    QList<QQuickItem*> placedChildren() const;
    void watch(QQuickItem* child);

    qreal m_spacing = 0;
};
