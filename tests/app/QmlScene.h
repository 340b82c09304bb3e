#pragma once

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

#include <memory>

// One QML item of the app module, shown in its own offscreen window, to be driven through objectNames.
class QmlScene {
public:
    QmlScene();
    ~QmlScene();

    // Creates `qml` (the body after the imports) with `properties` set before it completes.
    bool load(const QString& qml, const QVariantMap& properties = {}, QSize size = {1200, 640});
    QString errors() const { return m_errors; }

    QQuickWindow* window() const { return m_window.get(); }
    QQuickItem* root() const { return m_root; }

    // The first item in the tree below the root with this objectName (visible or not).
    QQuickItem* item(const QString& objectName) const { return find(m_root, objectName); }
    static QQuickItem* find(QQuickItem* from, const QString& objectName);
    // Every item below `from` with this objectName, in tree order.
    static QList<QQuickItem*> findAll(QQuickItem* from, const QString& objectName);

    // A left click in the middle of the item.
    void click(QQuickItem* item) const;
    // Lets the scene lay itself out and draw a frame.
    void settle() const;
    QImage grab() const;

private:
    QQmlEngine m_engine;
    std::unique_ptr<QQuickWindow> m_window;
    QQuickItem* m_root = nullptr;
    QString m_errors;
};
