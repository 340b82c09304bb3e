#include "AppHarness.h"

#include <QDir>
#include <QtQml/qqmlextensionplugin.h>
#include <QtQuickTest/quicktest.h>
#include <QtTest>

Q_IMPORT_QML_PLUGIN(Vorel_UIPlugin)
Q_IMPORT_QML_PLUGIN(Vorel_AppPlugin)

namespace {

QObject* findIn(QObject* root, const QString& name) {
    if (!root)
        return nullptr;
    if (root->objectName() == name)
        return root;
    if (QObject* found = root->findChild<QObject*>(name))
        return found;
    // Delegates and popup contents hang in the item tree, not always under their QML owner.
    if (auto* item = qobject_cast<QQuickItem*>(root)) {
        for (QQuickItem* child : item->childItems()) {
            if (QObject* found = findIn(child, name))
                return found;
        }
    }
    return nullptr;
}

} // namespace

AppHarness::AppHarness() = default;

AppHarness::~AppHarness() {
    m_engine.reset();
    // Deferred deletions of the QML scene must run before the next test's data folder is set up.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void AppHarness::load() {
    m_engine = std::make_unique<QQmlApplicationEngine>();
    // Qt.quit() from the window would end the test run; tests observe the engine's quit signal instead.
    QObject::disconnect(m_engine.get(), &QQmlEngine::quit, qApp, nullptr);
    m_engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
    m_engine->load(QUrl(QStringLiteral("qrc:/qt/qml/Vorel/App/shell/Main.qml")));
    QVERIFY(!m_engine->rootObjects().isEmpty());
    m_window = qobject_cast<QQuickWindow*>(m_engine->rootObjects().first());
    QVERIFY(m_window);
    m_app = m_engine->singletonInstance<VorelApp*>(qmlTypeId("Vorel.App", 1, 0, "VorelApp"));
    QVERIFY(m_app);
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
}

QString AppHarness::databasePath() const {
    return QDir(m_dataDir.appDir()).filePath(QStringLiteral("vorel.db"));
}

QString AppHarness::backupsPath() const {
    return QDir(m_dataDir.appDir()).filePath(QStringLiteral("backups"));
}

QObject* AppHarness::find(const QString& objectName) const {
    if (!m_window)
        return nullptr;
    if (QObject* found = findIn(m_window, objectName))
        return found;
    if (QObject* found = findIn(m_window->contentItem(), objectName))
        return found;
    for (QWindow* other : QGuiApplication::topLevelWindows()) {
        if (auto* quick = qobject_cast<QQuickWindow*>(other); quick && quick != m_window) {
            if (QObject* found = findIn(quick->contentItem(), objectName))
                return found;
        }
    }
    return nullptr;
}

bool AppHarness::shows(const QString& objectName) const {
    QQuickItem* found = item(objectName);
    return found && found->isVisible();
}

void AppHarness::click(const QString& objectName) const {
    // Delegates appear only once their view has laid out, a moment after the screen itself.
    QTRY_VERIFY2(item(objectName), qPrintable("no item " + objectName));
    QQuickItem* target = item(objectName);
    QVERIFY2(target->isVisible() && target->isEnabled(), qPrintable(objectName + " cannot be clicked"));
    // Positions are only final once the window has laid out; a click computed earlier can hit a neighbour.
    QVERIFY(QQuickTest::qWaitForPolish(target->window()));
    const QPointF centre = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
    QTest::mouseClick(target->window(), Qt::LeftButton, {}, centre.toPoint());
}

void AppHarness::trigger(const QString& actionName) const {
    QObject* action = find(actionName);
    QVERIFY2(action, qPrintable("no action " + actionName));
    QVERIFY(action->property("enabled").toBool());
    QVERIFY(QMetaObject::invokeMethod(action, "trigger"));
}
