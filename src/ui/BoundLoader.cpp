#include "ui/BoundLoader.h"

#include <QQmlContext>
#include <QQmlEngine>
#include <QQmlInfo>
#include <QQmlProperty>

class BoundLoader::Incubator : public QQmlIncubator {
public:
    Incubator(BoundLoader* loader, IncubationMode mode) : QQmlIncubator(mode), m_loader(loader) {}

protected:
    void setInitialState(QObject* object) override { m_loader->prepare(object); }
    // May be the last use of this incubator: the loader can drop it in what the status change sets off.
    void statusChanged(Status status) override { m_loader->incubated(status); }

private:
    BoundLoader* m_loader;
};

BoundLoader::BoundLoader(QQuickItem* parent) : QQuickItem(parent) {
    setFlag(ItemIsFocusScope);
}

BoundLoader::~BoundLoader() {
    if (m_incubator)
        m_incubator->clear();
    if (m_item)
        disconnect(m_item, nullptr, this, nullptr);
}

bool BoundLoader::event(QEvent* event) {
    // Taken apart from the inside out while everything around is still whole (see release).
    if (event->type() == QEvent::DeferredDelete)
        release(Release::Now);
    return QQuickItem::event(event);
}

void BoundLoader::setSourceComponent(QQmlComponent* component) {
    if (m_component == component)
        return;
    if (m_component)
        disconnect(m_component, nullptr, this, nullptr);
    m_component = component;
    emit sourceComponentChanged();
    reload();
}

void BoundLoader::setSource(const QUrl& source) {
    if (m_source == source)
        return;
    m_source = source;
    emit sourceChanged();
    if (m_component)
        return;
    clear();
    m_sourceComponent.reset();
    reload();
}

void BoundLoader::setProperties(const QVariantMap& properties) {
    if (m_properties == properties)
        return;
    m_properties = properties;
    emit propertiesChanged();
    if (m_item)
        applyProperties(m_item);
}

void BoundLoader::setActive(bool active) {
    if (m_active == active)
        return;
    m_active = active;
    emit activeChanged();
    reload();
}

void BoundLoader::setAsynchronous(bool asynchronous) {
    if (m_asynchronous == asynchronous)
        return;
    m_asynchronous = asynchronous;
    emit asynchronousChanged();
}

void BoundLoader::componentComplete() {
    QQuickItem::componentComplete();
    reload();
}

void BoundLoader::reload() {
    if (!isComponentComplete())
        return;
    clear();
    QQmlComponent* component = m_active ? currentComponent() : nullptr;
    if (!component) {
        setStatus(Null);
        return;
    }
    if (component->isLoading()) {
        // A component from a file still being read: load once it is ready.
        connect(component, &QQmlComponent::statusChanged, this, &BoundLoader::reload,
                Qt::SingleShotConnection);
        setStatus(Loading);
        return;
    }
    if (component->isError()) {
        qmlWarning(this, component->errors());
        setStatus(Error);
        return;
    }
    QQmlContext* context = component->creationContext();
    if (!context)
        context = qmlContext(this);
    m_incubator = std::make_unique<Incubator>(this, m_asynchronous ? QQmlIncubator::Asynchronous
                                                                   : QQmlIncubator::AsynchronousIfNested);
    Incubator* incubator = m_incubator.get();
    component->create(*incubator, context, qmlContext(this));
    // Still the current one and not done at once: it is made over the next frames.
    if (m_incubator.get() == incubator && incubator->isLoading())
        setStatus(Loading);
}

QQmlComponent* BoundLoader::currentComponent() {
    if (m_component)
        return m_component;
    if (m_source.isEmpty())
        return nullptr;
    if (!m_sourceComponent) {
        QQmlEngine* engine = qmlEngine(this);
        QQmlContext* context = qmlContext(this);
        if (!engine || !context)
            return nullptr;
        m_sourceComponent = std::make_unique<QQmlComponent>(engine, context->resolvedUrl(m_source),
                                                            QQmlComponent::PreferSynchronous);
    }
    return m_sourceComponent.get();
}

void BoundLoader::applyProperties(QObject* object) {
    for (auto it = m_properties.cbegin(); it != m_properties.cend(); ++it) {
        QQmlProperty property(object, it.key(), qmlContext(this));
        if (property.isValid() && !property.write(it.value()))
            qmlWarning(this) << "cannot set the property \"" << it.key() << "\" of its item";
    }
}

void BoundLoader::clear() {
    const bool hadItem = m_item;
    // Later, since what the item is doing now may be what made the loader switch.
    release(Release::Later);
    if (!hadItem)
        return;
    setImplicitSize(0, 0);
    emit itemChanged();
}

void BoundLoader::release(Release when) {
    // An item still being made is thrown away.
    if (m_incubator) {
        m_incubator->clear();
        m_incubator.reset();
    }
    QQuickItem* item = m_item;
    if (!item)
        return;
    // The items of loaders inside go first, deepest first, each as a tree of its own: deleted along
    // with this item, after the context it was made in has gone, an inner item's bindings would still
    // run as its children are detached and warn about their null parent.
    const QList<BoundLoader*> inner = item->findChildren<BoundLoader*>();
    QList<QPointer<BoundLoader>> guarded(inner.cbegin(), inner.cend());
    for (auto it = guarded.crbegin(); it != guarded.crend(); ++it) {
        if (*it)
            (*it)->release(when);
    }
    disconnect(item, nullptr, this, nullptr);
    m_item = nullptr;
    item->setParentItem(nullptr);
    item->setVisible(false);
    if (when == Release::Now)
        delete item;
    else
        item->deleteLater();
}

void BoundLoader::setStatus(Status status) {
    if (m_status == status)
        return;
    m_status = status;
    emit statusChanged();
}

void BoundLoader::prepare(QObject* object) {
    // In place and sized before its bindings run, so they see their final parent and size at once.
    if (auto* item = qobject_cast<QQuickItem*>(object)) {
        if (widthValid())
            item->setWidth(width());
        if (heightValid())
            item->setHeight(height());
        item->setParentItem(this);
    }
    object->setParent(this);
    applyProperties(object);
}

void BoundLoader::incubated(QQmlIncubator::Status status) {
    if (status == QQmlIncubator::Loading || status == QQmlIncubator::Null)
        return;
    if (status == QQmlIncubator::Error) {
        qmlWarning(this, m_incubator->errors());
        m_incubator->clear();
        setStatus(Error);
        return;
    }
    QObject* object = m_incubator->object();
    m_incubator->clear();
    m_item = qobject_cast<QQuickItem*>(object);
    if (!m_item) {
        qmlWarning(this) << "BoundLoader loads only items";
        delete object;
        setStatus(Error);
        return;
    }
    for (auto signal : {&QQuickItem::widthChanged, &QQuickItem::heightChanged,
                        &QQuickItem::implicitWidthChanged, &QQuickItem::implicitHeightChanged})
        connect(m_item, signal, this, &BoundLoader::takeItemSize);
    fitItem();
    takeItemSize();
    emit itemChanged();
    setStatus(Ready);
    emit loaded();
}

void BoundLoader::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) {
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    fitItem();
    takeItemSize();
}

void BoundLoader::fitItem() {
    if (!m_item)
        return;
    if (widthValid())
        m_item->setWidth(width());
    if (heightValid())
        m_item->setHeight(height());
}

void BoundLoader::takeItemSize() {
    if (!m_item || m_takingSize)
        return;
    // With a size of its own the loader reports what the item would like; without, it is the item's size.
    m_takingSize = true;
    setImplicitSize(widthValid() ? m_item->implicitWidth() : m_item->width(),
                    heightValid() ? m_item->implicitHeight() : m_item->height());
    m_takingSize = false;
}
