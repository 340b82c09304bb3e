#pragma once

#include "app/shell/DatabaseHandle.h"
#include "store/LLMProvider.h"

#include <QAbstractListModel>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

// Which hosted providers have an API key: one row per provider (short label, has key), in catalogue
// order. Empty until the first load; reloads on every configuration-changed notification.
class APIKeyStatusModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(DatabaseHandle* database READ database WRITE setDatabase NOTIFY databaseChanged)

public:
    enum Role { LabelRole = Qt::UserRole + 1, HasKeyRole, AccessibleNameRole };

    explicit APIKeyStatusModel(QObject* parent = nullptr);

    // "OAI", "ANT", ... for the hosted providers; empty for the others.
    static QString shortLabel(LLMProvider provider);

    DatabaseHandle* database() const { return m_database; }
    void setDatabase(DatabaseHandle* database);

    void loadStatus();

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void databaseChanged();

private:
    QPointer<DatabaseHandle> m_database;
    QList<std::pair<QString, bool>> m_keyStatus;
};
