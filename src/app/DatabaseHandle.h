#pragma once

#include "store/AppDatabase.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>
#include <memory>

// How QML hands the open store to the view models of the screens. The handle holds the store weakly:
// VorelApp is its only owner, so releasing the store (restore, reset) really closes the connection even
// while screens still hold the handle, and their later calls find it gone instead of writing to a file
// that has been replaced.
class DatabaseHandle : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The store is opened by VorelApp")

public:
    explicit DatabaseHandle(std::weak_ptr<AppDatabase> database, QObject* parent = nullptr)
        : QObject(parent), m_database(std::move(database)) {}

    std::weak_ptr<AppDatabase> weak() const { return m_database; }
    // The store, or null once it has been released.
    std::shared_ptr<AppDatabase> lock() const { return m_database.lock(); }

private:
    std::weak_ptr<AppDatabase> m_database;
};
