#pragma once

#include "app/settings/KeyDrafts.h"
#include "app/settings/ProviderRowModel.h"
#include "app/shell/DatabaseHandle.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

// The "API Keys" section of the Settings tab: a key row per hosted provider, each saved on its own, and
// exclusion switches for the providers that need no key. `saved` follows every successful save of a key
// or an exclusion.
class InlineAPIKeySectionModel : public KeyDrafts {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(DatabaseHandle* database READ database WRITE setDatabase NOTIFY databaseChanged)
    Q_PROPERTY(ProviderRowModel* keyRows READ keyRows CONSTANT)
    Q_PROPERTY(ProviderRowModel* filterRows READ filterRows CONSTANT)

public:
    explicit InlineAPIKeySectionModel(QObject* parent = nullptr);

    // openai ... cerebras, and every provider after them.
    static QList<LLMProvider> keyedProviders();
    static QList<LLMProvider> nonKeyedProviders();

    DatabaseHandle* database() const { return m_database; }
    void setDatabase(DatabaseHandle* database);
    ProviderRowModel* keyRows() { return &m_keyRows; }
    ProviderRowModel* filterRows() { return &m_filterRows; }

    Q_INVOKABLE void loadKeys();
    // Edits the text in memory only.
    Q_INVOKABLE void setKey(const QString& provider, const QString& text);
    // Stores the provider's text exactly as typed, empty text included. False when nothing was stored.
    Q_INVOKABLE bool saveKey(const QString& provider);
    // The exclusion flag's setter: shows the new state at once, then stores it.
    Q_INVOKABLE void setExcluded(const QString& provider, bool excluded);
    bool saveExclusion(LLMProvider provider, bool excluded);

    // Any row whose text differs from the stored key, an emptied one included ("Save" stores it empty).
    bool hasUnsavedKeys() const override { return !m_keyRows.unsaved().isEmpty(); }
    // Stores every such row in one write and reports it once.
    bool saveUnsavedKeys() override;

signals:
    void databaseChanged();
    void saved();

private:
    QPointer<DatabaseHandle> m_database;
    ProviderRowModel m_keyRows;
    ProviderRowModel m_filterRows;
};
