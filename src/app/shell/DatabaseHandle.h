#pragma once

#include "store/AppDatabase.h"

#include <QLoggingCategory>
#include <QObject>
#include <QtQml/qqmlregistration.h>
#include <exception>
#include <memory>

Q_DECLARE_LOGGING_CATEGORY(lcStore)

// How QML hands the open store to the view models of the screens. The handle holds the store weakly:
// VorelApp is its only owner, so releasing the store (restore, reset) really closes the connection even
// while screens still hold the handle, and their later calls find it gone instead of writing to a file
// that has been replaced.
//
// A screen whose read or write fails reports it here: the failure is logged under vorel.store and VorelApp
// shows it to the user in an alert. Store errors never carry bound values, so neither a key nor a prompt
// reaches the log or the alert.
class ConfigurationsModel;

class DatabaseHandle : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The store is opened by VorelApp")

public:
    explicit DatabaseHandle(std::weak_ptr<AppDatabase> database, QObject* parent = nullptr)
        : QObject(parent), m_database(std::move(database)) {}

    std::weak_ptr<AppDatabase> weak() const { return m_database; }
    // The stored configurations every list of them is drawn from; made on first use, read from the store.
    ConfigurationsModel* configurations();
    // The store, or null once it has been released.
    std::shared_ptr<AppDatabase> lock() const { return m_database.lock(); }

    // `what` says what could not be done, as a sentence without its full stop ("The API keys could not be
    // saved"); the error's own text follows it.
    void reportFailure(const QString& what, const std::exception& error) { report(this, what, error); }
    // The same through a handle that may be gone: without one there is nobody to tell, and the failure is
    // only logged.
    static void report(DatabaseHandle* handle, const QString& what, const std::exception& error) {
        const QString reason = QString::fromUtf8(error.what());
        qCWarning(lcStore).noquote() << what + QStringLiteral(": ") + reason;
        if (handle)
            emit handle->failureReported(what, reason);
    }

signals:
    void failureReported(const QString& what, const QString& reason);

private:
    std::weak_ptr<AppDatabase> m_database;
    ConfigurationsModel* m_configurations = nullptr;
};
