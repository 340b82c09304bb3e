#pragma once

#include "app/settings/KeyDrafts.h"
#include "app/settings/ProviderRowModel.h"
#include "app/shell/DatabaseHandle.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

// The "API Keys" tab of the settings window: one field per hosted provider and one "Save All", which
// writes every non-empty text in one transaction and tells the rest of the application. It never clears
// a stored key and shows no exclusions.
class APIKeySectionModel : public KeyDrafts {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(DatabaseHandle* database READ database WRITE setDatabase NOTIFY databaseChanged)
    Q_PROPERTY(ProviderRowModel* keyRows READ keyRows CONSTANT)
    // True from a successful "Save All" until savedDisplayMs later (each press schedules its own reset).
    Q_PROPERTY(bool saved READ saved NOTIFY savedChanged)
    Q_PROPERTY(int savedDisplayMs MEMBER m_savedDisplayMs NOTIFY savedDisplayMsChanged)

public:
    explicit APIKeySectionModel(QObject* parent = nullptr);

    DatabaseHandle* database() const { return m_database; }
    void setDatabase(DatabaseHandle* database);
    ProviderRowModel* keyRows() { return &m_keyRows; }
    bool saved() const { return m_saved; }

    Q_INVOKABLE void loadKeys();
    Q_INVOKABLE void setKey(const QString& provider, const QString& text);
    // False when nothing was stored.
    Q_INVOKABLE bool saveKeys();

    // A non-empty field that differs from the stored key; an emptied field has nothing "Save All" would
    // store.
    bool hasUnsavedKeys() const override { return !m_keyRows.unsaved(true).isEmpty(); }
    bool saveUnsavedKeys() override { return saveKeys(); }

signals:
    void databaseChanged();
    void savedChanged();
    void savedDisplayMsChanged();

private:
    void setSaved(bool saved);

    QPointer<DatabaseHandle> m_database;
    ProviderRowModel m_keyRows;
    bool m_saved = false;
    int m_savedDisplayMs = 2000;
};
