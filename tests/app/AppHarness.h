#pragma once

#include "TempDataDir.h"
#include "app/shell/VorelApp.h"

#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <memory>

// The real application QML, loaded offscreen against a fresh temporary data folder. Everything a test
// does goes through objectNames of the QML and through the view models, as a user's clicks would.
class AppHarness {
public:
    // Prepare the data folder before calling load(), e.g. to plant a broken database file.
    AppHarness();
    ~AppHarness();

    void load();

    const TempDataDir& dataDir() const { return m_dataDir; }
    QString databasePath() const;
    QString backupsPath() const;
    QQmlApplicationEngine& engine() { return *m_engine; }
    QQuickWindow* window() const { return m_window; }
    VorelApp* app() const { return m_app; }

    // The first object with this objectName, among the window's items, popups and menus.
    QObject* find(const QString& objectName) const;
    QQuickItem* item(const QString& objectName) const { return qobject_cast<QQuickItem*>(find(objectName)); }
    // A visible item of that name (hidden and destroyed screens do not count).
    bool shows(const QString& objectName) const;
    // A left click in the middle of the item, delivered to its window.
    void click(const QString& objectName) const;
    void trigger(const QString& actionName) const;

private:
    TempDataDir m_dataDir;
    std::unique_ptr<QQmlApplicationEngine> m_engine;
    QQuickWindow* m_window = nullptr;
    VorelApp* m_app = nullptr;
};
