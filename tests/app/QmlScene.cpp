#include "QmlScene.h"

#include <QtTest>

QmlScene::QmlScene() {
    m_engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
}

QmlScene::~QmlScene() {
    delete m_root;
    m_window.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

bool QmlScene::load(const QString& qml, const QVariantMap& properties, QSize size) {
    QQmlComponent component(&m_engine);
    component.setData(("import QtQuick\nimport Vorel.UI\nimport Vorel.App\n" + qml).toUtf8(), QUrl());
    QObject* object = component.createWithInitialProperties(properties);
    m_errors = component.errorString();
    m_root = qobject_cast<QQuickItem*>(object);
    if (!m_root) {
        delete object;
        return false;
    }
    m_window = std::make_unique<QQuickWindow>();
    m_window->resize(size);
    m_root->setParentItem(m_window->contentItem());
    m_root->setSize(size);
    m_window->show();
    if (!QTest::qWaitForWindowExposed(m_window.get()))
        return false;
    settle();
    return true;
}

QQuickItem* QmlScene::find(QQuickItem* from, const QString& objectName) {
    if (!from)
        return nullptr;
    if (from->objectName() == objectName)
        return from;
    for (QQuickItem* child : from->childItems()) {
        if (QQuickItem* found = find(child, objectName))
            return found;
    }
    return nullptr;
}

QList<QQuickItem*> QmlScene::findAll(QQuickItem* from, const QString& objectName) {
    QList<QQuickItem*> found;
    if (!from)
        return found;
    if (from->objectName() == objectName)
        found.append(from);
    for (QQuickItem* child : from->childItems())
        found += findAll(child, objectName);
    return found;
}

void QmlScene::click(QQuickItem* item) const {
    QVERIFY(item);
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QTest::mouseClick(m_window.get(), Qt::LeftButton, {}, centre.toPoint());
}

void QmlScene::settle() const {
    QCoreApplication::processEvents();
    if (m_window && m_window->isExposed()) {
        m_window->grabWindow(); // polishes and draws a frame
        QCoreApplication::processEvents();
    }
}

QImage QmlScene::grab() const {
    return m_window ? m_window->grabWindow() : QImage();
}
