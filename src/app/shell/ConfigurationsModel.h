#pragma once

#include "store/LLMConfig.h"
#include "store/LLMProvider.h"

#include <QAbstractListModel>
#include <QPointer>
#include <QSet>
#include <QtQml/qqmlregistration.h>
#include <optional>

class DatabaseHandle;

// Every stored configuration (sortOrder, then name), with the providers excluded and those with a key,
// as one list the screens' lists are drawn from (ConfigRowsProxy). It reads the store again whenever the
// store reports a committed change of a configuration, a key or an exclusion, whoever made it, so every
// list shows the same rows. Configurations are kept as stored: a provider's key is never filled in here.
//
// Replacing the rows with the same ids in the same order changes only the rows that differ (every row when
// the provider sets change, since a row's reason to be unrunnable follows them); anything else resets.
class ConfigurationsModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("One per store, from its DatabaseHandle")

public:
    // The screens show the proxies' rows; these two say which configuration a row is.
    enum Role { ConfigIdRole = Qt::UserRole + 1, NameRole };
    Q_ENUM(Role)

    // Reads `database` at once and after every change the store reports; without one, rows come only
    // from setContents.
    explicit ConfigurationsModel(DatabaseHandle* database = nullptr, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // Reads the store again. A failure is reported through the handle and keeps the rows as they were.
    void reload();
    void setContents(const QList<LLMConfig>& configs, const QSet<LLMProvider>& excludedProviders,
                     const QSet<LLMProvider>& providersWithKeys);

    int count() const { return int(m_configs.size()); }
    const LLMConfig& at(int row) const { return m_configs.at(row); }
    const QList<LLMConfig>& configs() const { return m_configs; }
    const QSet<LLMProvider>& excludedProviders() const { return m_excluded; }
    const QSet<LLMProvider>& providersWithKeys() const { return m_withKeys; }
    // Whether the store has been read (or contents were given) at least once.
    bool isLoaded() const { return m_loaded; }
    std::optional<QString> unrunnableReason(const LLMConfig& config) const {
        return config.unrunnableReason(m_excluded, m_withKeys);
    }
    bool isRunnable(const LLMConfig& config) const { return !unrunnableReason(config); }
    // The configuration of this id, or null.
    const LLMConfig* find(const QString& configId) const;

signals:
    // After the rows or the provider sets changed (after the model's own change signals).
    void contentsChanged();

private:
    QPointer<DatabaseHandle> m_database;
    QList<LLMConfig> m_configs;
    QSet<LLMProvider> m_excluded;
    QSet<LLMProvider> m_withKeys;
    bool m_loaded = false;
};
