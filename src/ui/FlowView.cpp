/*
 * Places every model entry by FlowLayout::arrange at the size the sizer reports, yet builds
 * delegate items only for entries near what the enclosing Flickable or window shows. Setters and
 * model signals only refresh m_sizes, mark the layout dirty and call polish. updatePolish then
 * relayouts if needed, works out the wanted indices, drops the other items, builds the missing
 * ones and places every item. Inserts, removes, moves and resets drop all items and measure every
 * row again, while dataChanged touches only the rows and roles it names.
 */
#include "ui/FlowView.h"

#include <QQmlContext>
#include <QQmlInfo>
#include <QQuickWindow>

#include <algorithm>
#include <limits>

FlowView::FlowView(QQuickItem* parent) : QQuickItem(parent) {}

FlowView::~FlowView() {
    for (const QMetaObject::Connection& connection : std::as_const(m_modelConnections))
        disconnect(connection);
    for (const QMetaObject::Connection& connection : std::as_const(m_ancestorConnections))
        disconnect(connection);
}

void FlowView::setModel(QAbstractItemModel* model) {
    if (m_model == model)
        return;
    // The previous model's signals must no longer remeasure this view.
    for (const QMetaObject::Connection& connection : std::as_const(m_modelConnections))
        disconnect(connection);
    m_modelConnections.clear();
    m_model = model;
    if (model) {
        // Entries that come, go or move shift the indices of every item after them; building the few
        // items in sight anew is simpler than shifting them and costs no more.
        m_modelConnections << connect(model, &QAbstractItemModel::modelReset, this, &FlowView::remeasureAll);
        m_modelConnections << connect(model, &QAbstractItemModel::layoutChanged, this,
                                      &FlowView::remeasureAll);
        m_modelConnections << connect(model, &QAbstractItemModel::rowsInserted, this,
                                      &FlowView::remeasureAll);
        m_modelConnections << connect(model, &QAbstractItemModel::rowsRemoved, this, &FlowView::remeasureAll);
        m_modelConnections << connect(model, &QAbstractItemModel::rowsMoved, this, &FlowView::remeasureAll);
        m_modelConnections << connect(model, &QAbstractItemModel::dataChanged, this,
                                      &FlowView::entriesChanged);
        // By then the model's own part is gone and it must not be asked anything.
        m_modelConnections << connect(model, &QObject::destroyed, this, [this] {
            m_model = nullptr;
            remeasureAll();
        });
    }
    emit modelChanged();
    // Does nothing until componentComplete, which measures once with whatever was set by then.
    remeasureAll();
}

void FlowView::setDelegate(QQmlComponent* delegate) {
    if (m_delegate == delegate)
        return;
    m_delegate = delegate;
    emit delegateChanged();
    // Items built from the old delegate go; sizes do not depend on the delegate, so there is no
    // remeasure, and the polish builds items from the new one.
    dropAll();
    polish();
}

void FlowView::setSizer(FlowSizer* sizer) {
    if (m_sizer == sizer)
        return;
    if (m_sizer)
        disconnect(m_sizer, nullptr, this, nullptr);
    m_sizer = sizer;
    if (sizer)
        connect(sizer, &FlowSizer::changed, this, &FlowView::remeasureAll);
    emit sizerChanged();
    remeasureAll();
}

void FlowView::setSpacing(qreal spacing) {
    if (m_spacing == spacing)
        return;
    m_spacing = spacing;
    // Spacing moves entries, so the layout is redone at the next polish; a new cache buffer
    // changes only which entries are wanted.
    m_layoutDirty = true;
    emit spacingChanged();
    polish();
}

void FlowView::setCacheBuffer(qreal buffer) {
    if (m_cacheBuffer == buffer)
        return;
    m_cacheBuffer = buffer;
    emit cacheBufferChanged();
    polish();
}

QQuickItem* FlowView::itemAtIndex(int index) const {
    const auto found = m_items.find(index);
    return found == m_items.end() ? nullptr : found->second;
}

QRectF FlowView::entryRect(int index) const {
    // The positions size check covers a layout not yet redone after the entries grew; an index out
    // of range yields an empty rect.
    if (index < 0 || index >= count() || index >= m_layout.positions.size())
        return {};
    return QRectF(m_layout.positions[index], m_sizes[index]);
}

void FlowView::positionViewAtIndex(int index) {
    if (index < 0 || index >= count() || !m_flickable)
        return;
    if (m_layoutDirty)
        relayout();
    const QRectF rect = mapRectToItem(m_flickable, entryRect(index));
    const qreal sightHeight = m_flickable->height();
    // rect is in the Flickable's own coordinates, where 0 to its height is in sight. With height
    // 400: top -30 scrolls by -30; top 350 and bottom 450 scroll by min(350, 50) = 50, aligning
    // the bottom; top 500 and bottom 1000, taller than the view, scroll by min(500, 600) = 500,
    // aligning the top.
    qreal shift = 0;
    if (rect.top() < 0)
        shift = rect.top();
    else if (rect.bottom() > sightHeight)
        shift = std::min(rect.top(), rect.bottom() - sightHeight);
    if (shift != 0)
        m_flickable->setProperty("contentY", m_flickable->property("contentY").toReal() + shift);
}

void FlowView::componentComplete() {
    QQuickItem::componentComplete();
    // Runs only once the parent chain is set; itemChange repeats it after that when the parent or
    // scene changes.
    watchAncestors();
    remeasureAll();
}

void FlowView::remeasureAll() {
    if (!isComponentComplete())
        return;
    dropAll();
    const int before = count();
    // Role names are cached for entryProperties, which runs on every build and data change.
    m_roleNames = m_model ? m_model->roleNames() : QHash<int, QByteArray>();
    const int rows = m_model ? m_model->rowCount() : 0;
    // Without a sizer or rows, every entry gets a default-constructed size.
    if (rows > 0 && m_sizer)
        m_sizes = m_sizer->idealSizes(*m_model, 0, rows - 1);
    else
        m_sizes = QList<QSizeF>(rows);
    m_layoutDirty = true;
    if (count() != before)
        emit countChanged();
    polish();
}

void FlowView::entriesChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                              const QList<int>& roles) {
    // Clamped to existing rows, so a change reported beyond count() never indexes m_sizes.
    const int first = std::max(topLeft.row(), 0);
    const int last = std::min(bottomRight.row(), count() - 1);
    if (first > last)
        return;
    if (m_sizer) {
        const QList<QSizeF> sizes = m_sizer->idealSizes(*m_model, first, last);
        for (int row = first; row <= last; ++row) {
            // The sizer's list starts at row first. Only a real size difference dirties the
            // layout, so a change that leaves sizes alone skips the relayout.
            if (m_sizes[row] != sizes[row - first]) {
                m_sizes[row] = sizes[row - first];
                m_layoutDirty = true;
            }
        }
    }
    // m_items is ordered by index, so lower_bound walks only the built items in the range; roles
    // limits the pushed properties to those the change named.
    for (auto it = m_items.lower_bound(first); it != m_items.end() && it->first <= last; ++it) {
        const QVariantMap properties = entryProperties(it->first, it->second, roles);
        for (auto property = properties.cbegin(); property != properties.cend(); ++property)
            it->second->setProperty(property.key().toUtf8().constData(), property.value());
    }
    polish();
}

void FlowView::relayout() {
    const qreal unbounded = std::numeric_limits<qreal>::infinity();
    // An unset width passes infinity as the width available to the layout.
    m_layout = FlowLayout::arrange(m_sizes, widthValid() ? width() : unbounded, m_spacing);
    m_layoutDirty = false;
    m_rows.clear();
    // Rows collect consecutive entries sharing a y, each row as high as its tallest entry. Entries
    // at y 0, 0, 40 with heights 30, 35, 20 give rows {0, 0, 35} and {2, 40, 20}.
    for (int i = 0; i < m_sizes.size(); ++i) {
        const qreal y = m_layout.positions[i].y();
        if (m_rows.isEmpty() || y != m_rows.last().y)
            m_rows.append(Row{i, y, 0});
        m_rows.last().height = std::max(m_rows.last().height, m_sizes[i].height());
    }
    // As if all stood in one row: the extent without the spacing after the last entry.
    qreal rowWidth = 0;
    // Widths 50, 60, 70 with spacing 10 give 200.
    for (const QSizeF& size : std::as_const(m_sizes))
        rowWidth += size.width();
    if (!m_sizes.isEmpty())
        rowWidth += m_spacing * qreal(m_sizes.size() - 1);
    setImplicitSize(rowWidth, m_layout.size.height());
}

QRectF FlowView::sightRect() const {
    if (m_flickable)
        return mapRectFromItem(m_flickable, QRectF(0, 0, m_flickable->width(), m_flickable->height()));
    if (window())
        return mapRectFromScene(QRectF(QPointF(0, 0), window()->size()));
    // With no window either, the rect is empty, so only the pinned entries are wanted.
    return {};
}

void FlowView::watchAncestors() {
    for (const QMetaObject::Connection& connection : std::as_const(m_ancestorConnections))
        disconnect(connection);
    m_ancestorConnections.clear();
    m_flickable = nullptr;
    // What is in sight changes when the Flickable scrolls or resizes, and when anything between it and
    // this view moves (a text above the view that wraps anew, say).
    for (QQuickItem* ancestor = parentItem(); ancestor; ancestor = ancestor->parentItem()) {
        // Matched and connected by name, since the Flickable is known here only as a QQuickItem;
        // watching stops at the first Flickable.
        if (ancestor->inherits("QQuickFlickable")) {
            m_flickable = ancestor;
            m_ancestorConnections << connect(ancestor, SIGNAL(contentYChanged()), this, SLOT(sightMoved()));
            m_ancestorConnections << connect(ancestor, &QQuickItem::heightChanged, this,
                                             &FlowView::sightMoved);
            m_ancestorConnections << connect(ancestor, &QQuickItem::widthChanged, this,
                                             &FlowView::sightMoved);
            return;
        }
        m_ancestorConnections << connect(ancestor, &QQuickItem::yChanged, this, &FlowView::sightMoved);
        // A reparent anywhere below the Flickable changes the chain, so the watch is rebuilt.
        m_ancestorConnections << connect(ancestor, &QQuickItem::parentChanged, this, [this] {
            watchAncestors();
            polish();
        });
    }
    if (QQuickWindow* shown = window())
        m_ancestorConnections << connect(shown, &QWindow::heightChanged, this, &FlowView::sightMoved);
}

QList<int> FlowView::wantedEntries() const {
    QList<int> wanted;
    const int last = count() - 1;
    if (last < 0)
        return wanted;
    const QRectF sight = sightRect().adjusted(0, -m_cacheBuffer, 0, m_cacheBuffer);
    if (sight.height() > 0) {
        // m_rows is ordered by y. With rows at y 0, 100, 200, each 90 high, and sight 150 to 250:
        // the first row whose bottom reaches 150 is row 1, and no row starts after 250, so entries
        // from row 1's first to the last are wanted.
        const auto firstRow = std::partition_point(
            m_rows.cbegin(), m_rows.cend(), [&](const Row& row) { return row.y + row.height < sight.top(); });
        const auto endRow = std::partition_point(firstRow, m_rows.cend(),
                                                 [&](const Row& row) { return row.y <= sight.bottom(); });
        if (firstRow != endRow) {
            const int from = firstRow->first;
            const int to = endRow == m_rows.cend() ? last : endRow->first - 1;
            wanted.reserve(to - from + 5);
            for (int i = from; i <= to; ++i)
                wanted.append(i);
        }
    }
    // Where Tab goes next: in from before or after the view, and on from the entry with the focus.
    wanted << 0 << last;
    if (m_focusIndex >= 0) {
        for (int pinned : {m_focusIndex - 1, m_focusIndex, m_focusIndex + 1}) {
            if (pinned >= 0 && pinned <= last)
                wanted.append(pinned);
        }
    }
    std::sort(wanted.begin(), wanted.end());
    wanted.erase(std::unique(wanted.begin(), wanted.end()), wanted.end());
    return wanted;
}

void FlowView::updatePolish() {
    // Nothing in sight while hidden; the items stay as they are until the view is shown again.
    if (!isVisible() || !isComponentComplete())
        return;
    if (m_layoutDirty)
        relayout();
    const QList<int> wanted = wantedEntries();

    // Unwanted items go before new ones are built; kept items are not recreated, so their state
    // survives scrolling.
    for (auto it = m_items.begin(); it != m_items.end();) {
        if (std::binary_search(wanted.cbegin(), wanted.cend(), it->first)) {
            ++it;
        } else {
            drop(it->second);
            it = m_items.erase(it);
        }
    }
    if (m_delegate) {
        for (int index : wanted) {
            // A failed build leaves the entry without an item; the next polish tries again.
            if (!m_items.count(index))
                build(index);
        }
    }
    // Every item is placed again, since a relayout may have moved entries that kept their items.
    for (const auto& [index, item] : m_items) {
        item->setPosition(m_layout.positions[index]);
        item->setSize(m_sizes[index]);
    }
}

QVariantMap FlowView::entryProperties(int index, const QQuickItem* item, const QList<int>& roles) const {
    QVariantMap properties;
    const QMetaObject* meta = item->metaObject();
    const QModelIndex entry = m_model->index(index, 0);
    for (auto role = m_roleNames.cbegin(); role != m_roleNames.cend(); ++role) {
        // Only role names the delegate declares as properties are set. An empty roles list, as
        // from build, means every role and also index.
        if ((roles.isEmpty() || roles.contains(role.key())) && meta->indexOfProperty(role.value()) >= 0)
            properties.insert(QString::fromUtf8(role.value()), m_model->data(entry, role.key()));
    }
    if (roles.isEmpty() && meta->indexOfProperty("index") >= 0)
        properties.insert(QStringLiteral("index"), index);
    return properties;
}

QQuickItem* FlowView::build(int index) {
    QQmlContext* context = m_delegate->creationContext() ? m_delegate->creationContext() : qmlContext(this);
    QObject* object = m_delegate->beginCreate(context);
    auto* item = qobject_cast<QQuickItem*>(object);
    if (!item) {
        // beginCreate is matched by completeCreate even for an object that is thrown away.
        if (object)
            m_delegate->completeCreate();
        delete object;
        qmlWarning(this) << "FlowView: the delegate could not be built as an Item: "
                         << m_delegate->errorString();
        return nullptr;
    }
    // Initial properties go between beginCreate and completeCreate, so required properties are
    // filled when creation completes.
    m_delegate->setInitialProperties(item, entryProperties(index, item));
    item->setParent(this);
    item->setParentItem(this);
    m_delegate->completeCreate();

    // Items stand in the entries' order, which is the order Tab follows.
    const auto next = m_items.upper_bound(index);
    if (next != m_items.end())
        item->stackBefore(next->second);
    else if (!m_items.empty())
        item->stackAfter(m_items.rbegin()->second);
    m_items.emplace(index, item);
    connect(item, &QQuickItem::activeFocusChanged, this, [this, item] { entryFocusChanged(item); });
    return item;
}

void FlowView::drop(QQuickItem* item) {
    // Cut first, so the focus loss from hiding and unparenting does not reach entryFocusChanged
    // while the item is being dropped.
    disconnect(item, nullptr, this, nullptr);
    item->setVisible(false);
    item->setParentItem(nullptr);
    item->deleteLater();
}

void FlowView::dropAll() {
    for (const auto& [index, item] : m_items)
        drop(item);
    m_items.clear();
    // The focused item, if any, is gone, so no neighbours stay pinned.
    m_focusIndex = -1;
}

void FlowView::entryFocusChanged(QQuickItem* item) {
    const auto found = std::find_if(m_items.cbegin(), m_items.cend(),
                                    [item](const auto& entry) { return entry.second == item; });
    if (found == m_items.cend())
        return;
    if (item->hasActiveFocus()) {
        m_focusIndex = found->first;
        positionViewAtIndex(m_focusIndex);
    } else if (m_focusIndex == found->first) {
        m_focusIndex = -1;
    }
    polish();
}

void FlowView::itemChange(ItemChange change, const ItemChangeData& data) {
    if (change == ItemParentHasChanged || change == ItemSceneChange) {
        if (isComponentComplete())
            watchAncestors();
        polish();
    } else if (change == ItemVisibleHasChanged && data.boolValue) {
        polish();
    }
    QQuickItem::itemChange(change, data);
}

void FlowView::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) {
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    // Only width changes the arrangement; height and position change only what is in sight.
    if (newGeometry.width() != oldGeometry.width())
        m_layoutDirty = true;
    polish();
}
