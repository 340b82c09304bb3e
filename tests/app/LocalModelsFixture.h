#pragma once

#include "TempDataDir.h"
#include "app/shell/DatabaseHandle.h"
#include "invoke/MLXInferenceService.h"
#include "store/AppDatabase.h"
#include "store/LLMConfig.h"

#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <memory>

// A real store in a temporary data folder, the local-inference service, and one settings section loaded
// from the application's QML into an offscreen window.
class SectionFixture {
public:
    SectionFixture();
    ~SectionFixture();

    // Loads `type` ("LocalModelsSection" or "MLXConfigSection") into a fresh window; false when it failed.
    bool load(const QString& type);
    // Destroys the window and the section in it.
    void unload();

    AppDatabase& store() { return *m_store; }
    DatabaseHandle* handle() const { return m_handle.get(); }
    MLXInferenceService& mlx() { return m_mlx; }
    QQuickWindow* window() const { return m_window.get(); }
    QQuickItem* section() const { return m_section; }
    // The section's view model (its `model` property).
    template <class T> T* model() const { return m_section->property("model").value<T*>(); }

    QQuickItem* item(const QString& objectName) const;
    bool shows(const QString& objectName) const;
    // A real left click in the middle of the item; fails the test when the item cannot take it.
    void click(const QString& objectName) const;
    // Saves a picture of the window into $LOCALMODELS_SHOTS when that is set, for looking at.
    void shoot(const QString& name) const;

    // Writes configurations straight into the store.
    void insert(const QList<LLMConfig>& configs);
    QList<LLMConfig> storedConfigs();

private:
    TempDataDir m_dataDir;
    std::shared_ptr<AppDatabase> m_store;
    std::unique_ptr<DatabaseHandle> m_handle;
    MLXInferenceService m_mlx;
    std::unique_ptr<QQmlEngine> m_engine;
    std::unique_ptr<QQuickWindow> m_window;
    QQuickItem* m_section = nullptr;
};

// A configuration as a test would write it.
LLMConfig localConfig(const QString& name, const QString& provider, const QString& modelId,
                      int sortOrder = 0);
