#include "LocalModelsFixture.h"

#include "store/DateCoding.h"

#include <QDir>
#include <QQmlComponent>
#include <QtQml/qqmlextensionplugin.h>
#include <QtQuickTest/quicktest.h>
#include <QtTest>

Q_IMPORT_QML_PLUGIN(Vorel_UIPlugin)
Q_IMPORT_QML_PLUGIN(Vorel_AppPlugin)

namespace {

QQuickItem* findIn(QQuickItem* root, const QString& name) {
    if (!root)
        return nullptr;
    if (root->objectName() == name)
        return root;
    for (QQuickItem* child : root->childItems()) {
        if (QQuickItem* found = findIn(child, name))
            return found;
    }
    return nullptr;
}

} // namespace

SectionFixture::SectionFixture()
    : m_store(std::make_shared<AppDatabase>(AppDatabase::databasePath())),
      m_handle(std::make_unique<DatabaseHandle>(m_store)) {}

SectionFixture::~SectionFixture() {
    unload();
}

bool SectionFixture::load(const QString& type) {
    unload();
    m_engine = std::make_unique<QQmlEngine>();
    m_engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
    QQmlComponent component(m_engine.get());
    component.setData(
        QStringLiteral("import QtQuick\nimport Vorel.UI\nimport Vorel.App\n"
                       "Window {\n"
                       "  id: window\n"
                       "  width: 640; height: 720; visible: true; color: Theme.windowBackground\n"
                       "  property DatabaseHandle database\n"
                       "  property MLXInferenceService mlxInference\n"
                       "  %1 { anchors.fill: parent; database: window.database;"
                       " mlxInference: window.mlxInference }\n"
                       "}\n")
            .arg(type)
            .toUtf8(),
        QUrl());
    QObject* created = component.createWithInitialProperties(
        {{QStringLiteral("database"), QVariant::fromValue(m_handle.get())},
         {QStringLiteral("mlxInference"), QVariant::fromValue(&m_mlx)}});
    m_window.reset(qobject_cast<QQuickWindow*>(created));
    if (!m_window) {
        qWarning("%s", qPrintable(component.errorString()));
        delete created;
        return false;
    }
    // As under the application's engine: asynchronous loads are built between this window's frames.
    m_engine->setIncubationController(m_window->incubationController());
    m_section = m_window->contentItem()->childItems().value(0);
    return m_section && QTest::qWaitForWindowExposed(m_window.get());
}

void SectionFixture::unload() {
    m_section = nullptr;
    m_window.reset();
    m_engine.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

QQuickItem* SectionFixture::item(const QString& objectName) const {
    return m_window ? findIn(m_window->contentItem(), objectName) : nullptr;
}

bool SectionFixture::shows(const QString& objectName) const {
    QQuickItem* found = item(objectName);
    return found && found->isVisible();
}

void SectionFixture::click(const QString& objectName) const {
    QTRY_VERIFY2(item(objectName), qPrintable("no item " + objectName));
    QQuickItem* target = item(objectName);
    QVERIFY2(target->isVisible() && target->isEnabled(), qPrintable(objectName + " cannot be clicked"));
    QVERIFY(QQuickTest::qWaitForPolish(m_window.get()));
    const QPointF centre = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
    QTest::mouseClick(m_window.get(), Qt::LeftButton, {}, centre.toPoint());
}

void SectionFixture::shoot(const QString& name) const {
    const QString folder = qEnvironmentVariable("LOCALMODELS_SHOTS");
    if (folder.isEmpty() || !m_window)
        return;
    QVERIFY(QQuickTest::qWaitForPolish(m_window.get()));
    QDir().mkpath(folder);
    QVERIFY(m_window->grabWindow().save(QDir(folder).filePath(name + QStringLiteral(".png"))));
}

void SectionFixture::insert(const QList<LLMConfig>& configs) {
    m_store->dbQueue().write([&](DatabaseTransaction& db) {
        for (const LLMConfig& config : configs)
            config.insert(db);
    });
}

QList<LLMConfig> SectionFixture::storedConfigs() {
    return m_store->dbQueue().read([](DatabaseTransaction& db) { return LLMConfig::fetchAllOrdered(db); });
}

LLMConfig localConfig(const QString& name, const QString& provider, const QString& modelId, int sortOrder) {
    LLMConfig config;
    config.id = newRecordId();
    config.name = name;
    config.provider = provider;
    config.modelId = modelId;
    config.sortOrder = sortOrder;
    config.createdAt = config.updatedAt = currentDatabaseDate();
    return config;
}
