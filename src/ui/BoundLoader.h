#pragma once

#include <QPointer>
#include <QQmlComponent>
#include <QQmlIncubator>
#include <QQuickItem>
#include <QUrl>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <memory>

// Loads an item from a component while `active`, like Loader, but makes it in the context the component
// was declared in. Qt 6.4's Loader makes its item in a context of its own, which a component of a file
// with `pragma ComponentBehavior: Bound` refuses ("Cannot instantiate bound component outside its
// creation context"); made here, the item keeps the bound component's checked, qualified lookups.
// Sizing follows Loader: given a size of its own, the loader sizes its item; otherwise it takes the
// item's size as its implicit size. It is a focus scope, as Loader is.
//
// With `source` in place of a component it makes the item of that file, which is read only once the
// loader first needs it: a screen that may never be shown then costs nothing until it is. The values of
// `properties` are set on the item before its bindings run, and again whenever the map changes; a key
// that names no property of the item is passed over, so that one map serves every file the loader shows.
class BoundLoader : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQmlComponent* sourceComponent READ sourceComponent WRITE setSourceComponent NOTIFY
                   sourceComponentChanged)
    // A file to make the item from, relative to the file declaring the loader; used while no
    // sourceComponent is set.
    Q_PROPERTY(QUrl source READ source WRITE setSource NOTIFY sourceChanged)
    Q_PROPERTY(QVariantMap properties READ properties WRITE setProperties NOTIFY propertiesChanged)
    Q_PROPERTY(bool active READ active WRITE setActive NOTIFY activeChanged)
    // Made across several frames instead of at once; takes effect at the next load.
    Q_PROPERTY(bool asynchronous READ asynchronous WRITE setAsynchronous NOTIFY asynchronousChanged)
    Q_PROPERTY(QQuickItem* item READ item NOTIFY itemChanged)
    Q_PROPERTY(Status status READ status NOTIFY statusChanged)

public:
    // The values of Loader's, so code reading either sees the same numbers.
    enum Status { Null, Ready, Loading, Error };
    Q_ENUM(Status)

    explicit BoundLoader(QQuickItem* parent = nullptr);
    ~BoundLoader() override;

    QQmlComponent* sourceComponent() const { return m_component; }
    void setSourceComponent(QQmlComponent* component);
    QUrl source() const { return m_source; }
    void setSource(const QUrl& source);
    QVariantMap properties() const { return m_properties; }
    void setProperties(const QVariantMap& properties);
    bool active() const { return m_active; }
    void setActive(bool active);
    bool asynchronous() const { return m_asynchronous; }
    void setAsynchronous(bool asynchronous);
    QQuickItem* item() const { return m_item; }
    Status status() const { return m_status; }

signals:
    void sourceComponentChanged();
    void sourceChanged();
    void propertiesChanged();
    void activeChanged();
    void asynchronousChanged();
    void itemChanged();
    void statusChanged();
    // The item is made and in place.
    void loaded();

protected:
    bool event(QEvent* event) override;
    void componentComplete() override;
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;

private:
    class Incubator;

    enum class Release { Now, Later };

    void reload();
    // The sourceComponent, or else the component of `source`, made on first use.
    QQmlComponent* currentComponent();
    void applyProperties(QObject* object);
    void clear();
    // Gives up the item, the items of the loaders inside it first.
    void release(Release when);
    void setStatus(Status status);
    void prepare(QObject* object);
    void incubated(QQmlIncubator::Status status);
    void fitItem();
    void takeItemSize();

    QPointer<QQmlComponent> m_component;
    QUrl m_source;
    std::unique_ptr<QQmlComponent> m_sourceComponent;
    QVariantMap m_properties;
    bool m_active = true;
    bool m_asynchronous = false;
    Status m_status = Null;
    std::unique_ptr<Incubator> m_incubator;
    QPointer<QQuickItem> m_item;
    bool m_takingSize = false;
};
