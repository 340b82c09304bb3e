#pragma once

#include "app/shell/DatabaseHandle.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

// Scrolling every card body of a strip together: when one answer is scrolled, the others follow to the
// same share of their length, so the same part of every answer is in view. Off at first; the choice is
// remembered in the store's settings once a store is given.
class ScrollTogether : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool enabled READ isEnabled WRITE setEnabled NOTIFY enabledChanged)
    Q_PROPERTY(DatabaseHandle* database READ database WRITE setDatabase NOTIFY databaseChanged)
    // Where the last scrolled body stands: 0 at its top, 1 at its end.
    Q_PROPERTY(double proportion READ proportion NOTIFY moved)

public:
    explicit ScrollTogether(QObject* parent = nullptr);
    static const QString settingKey;

    bool isEnabled() const { return m_enabled; }
    void setEnabled(bool enabled);
    DatabaseHandle* database() const { return m_database; }
    // Reads the remembered choice; a later one is written back.
    void setDatabase(DatabaseHandle* database);
    double proportion() const { return m_proportion; }

    // The body of card `key` was scrolled to `proportion` by the user; the others are told (moved).
    Q_INVOKABLE void scrolled(const QString& key, double proportion);

signals:
    void enabledChanged();
    void databaseChanged();
    // Every body but the one of `key` goes to `proportion`.
    void moved(const QString& key, double proportion);

private:
    bool m_enabled = false;
    QPointer<DatabaseHandle> m_database;
    double m_proportion = 0;
};
