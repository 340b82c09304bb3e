#pragma once

#include "ui/FlowLayout.h"
#include "ui/FlowSizer.h"

#include <QAbstractItemModel>
#include <QList>
#include <QPointer>
#include <QQmlComponent>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>
#include <map>

// The wrapping rows of FlowLayout for a model of any length: every entry is placed by the same rules, at
// the size its `sizer` tells, but an item is built from `delegate` only for the entries in sight of the
// enclosing Flickable (or the window), plus `cacheBuffer` above and below. Scrolling builds the entries
// that come into sight and drops those that leave it.
//
// The delegate's required properties named like the model's roles (and `index`) are set from the entry
// and follow its changes. Items stand in the view in the entries' order, so Tab walks them in that order:
// the first and the last entry always have an item (Tab from before or Shift+Tab from after lands there),
// and so do the neighbours of the entry with the focus; an entry that takes the focus is scrolled into
// sight.
class FlowView : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QAbstractItemModel* model READ model WRITE setModel NOTIFY modelChanged)
    Q_PROPERTY(QQmlComponent* delegate READ delegate WRITE setDelegate NOTIFY delegateChanged)
    Q_PROPERTY(FlowSizer* sizer READ sizer WRITE setSizer NOTIFY sizerChanged)
    Q_PROPERTY(qreal spacing READ spacing WRITE setSpacing NOTIFY spacingChanged)
    Q_PROPERTY(qreal cacheBuffer READ cacheBuffer WRITE setCacheBuffer NOTIFY cacheBufferChanged)
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    explicit FlowView(QQuickItem* parent = nullptr);
    ~FlowView() override;

    QAbstractItemModel* model() const { return m_model; }
    void setModel(QAbstractItemModel* model);
    QQmlComponent* delegate() const { return m_delegate; }
    void setDelegate(QQmlComponent* delegate);
    FlowSizer* sizer() const { return m_sizer; }
    void setSizer(FlowSizer* sizer);
    qreal spacing() const { return m_spacing; }
    void setSpacing(qreal spacing);
    qreal cacheBuffer() const { return m_cacheBuffer; }
    void setCacheBuffer(qreal buffer);
    int count() const { return int(m_sizes.size()); }

    // The item of entry `index`, or null while it has none.
    Q_INVOKABLE QQuickItem* itemAtIndex(int index) const;
    // Where entry `index` stands in the view, whether it has an item or not.
    Q_INVOKABLE QRectF entryRect(int index) const;
    // Scrolls the enclosing Flickable by the least amount that brings entry `index` into sight.
    Q_INVOKABLE void positionViewAtIndex(int index);
    // How many entries have an item now.
    int builtCount() const { return int(m_items.size()); }

signals:
    void modelChanged();
    void delegateChanged();
    void sizerChanged();
    void spacingChanged();
    void cacheBufferChanged();
    void countChanged();

protected:
    void componentComplete() override;
    void updatePolish() override;
    void itemChange(ItemChange change, const ItemChangeData& data) override;
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;

private slots:
    void sightMoved() { polish(); }

private:
    struct Row {
        int first; // index of its first entry
        qreal y;
        qreal height;
    };

    void remeasureAll();
    void entriesChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight, const QList<int>& roles);
    void relayout();
    // The part of this item that the enclosing Flickable or the window shows, in this item's coordinates.
    QRectF sightRect() const;
    void watchAncestors();
    QList<int> wantedEntries() const;
    QQuickItem* build(int index);
    void drop(QQuickItem* item);
    void dropAll();
    QVariantMap entryProperties(int index, const QQuickItem* item, const QList<int>& roles = {}) const;
    void entryFocusChanged(QQuickItem* item);

    QPointer<QAbstractItemModel> m_model;
    QPointer<QQmlComponent> m_delegate;
    QPointer<FlowSizer> m_sizer;
    qreal m_spacing = 0;
    qreal m_cacheBuffer = 100;

    QList<QMetaObject::Connection> m_modelConnections;
    QList<QMetaObject::Connection> m_ancestorConnections;
    QPointer<QQuickItem> m_flickable;
    QHash<int, QByteArray> m_roleNames;

    QList<QSizeF> m_sizes;
    bool m_layoutDirty = true;
    FlowLayout::Arrangement m_layout;
    QList<Row> m_rows;
    std::map<int, QQuickItem*> m_items;
    int m_focusIndex = -1;
};
