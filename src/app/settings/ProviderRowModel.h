#pragma once

#include "store/LLMProvider.h"

#include <QAbstractListModel>
#include <QColor>
#include <QHash>
#include <QList>
#include <QString>
#include <QtQml/qqmlregistration.h>

class DatabaseTransaction;

// One row per provider of a fixed list, with the key text as typed, the text last stored, and whether the
// provider is excluded. A key that differs from the stored one says "Not saved" until it is saved.
class ProviderRowModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the API key sections")

public:
    enum Role {
        ProviderRole = Qt::UserRole + 1, // raw value
        DisplayNameRole,
        ProviderColorRole,
        KeyPageRole,
        KeyRole,
        IsExcludedRole,
        StatusRole,
        StatusSymbolRole,
        StatusTintRole, // a colour name of the Theme
        KeyHasLooseEndsRole,
        IsSavedRole, // the text in the field is the stored one
    };

    struct Row {
        LLMProvider provider;
        QString key;
        QString savedKey;
        bool excluded = false;
        bool isSaved() const { return key == savedKey; }
    };

    explicit ProviderRowModel(const QList<LLMProvider>& providers, QObject* parent = nullptr);

    // Whether a key would reach a request header altered: white space or a line break at an end, or a
    // line break anywhere (the request is then refused).
    static bool hasLooseEnds(const QString& key);

    const QList<Row>& rows() const { return m_rows; }
    QString key(LLMProvider provider) const;
    bool isExcluded(LLMProvider provider) const;
    bool contains(LLMProvider provider) const { return indexOf(provider) >= 0; }
    void setKey(LLMProvider provider, const QString& key);
    void setExcluded(LLMProvider provider, bool excluded);
    // The row's text has just been stored.
    void markSaved(LLMProvider provider);
    // Rows whose text differs from the stored one; `ignoringEmpty` leaves out emptied fields (for a form
    // that never stores an empty key).
    QList<LLMProvider> unsaved(bool ignoringEmpty = false) const;
    // Reads every row's stored key inside the caller's read, as the text shown and the text stored; a
    // missing row gives empty text. Rows read before a failure keep their new text.
    void readKeys(DatabaseTransaction& db);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    // Whether any row differs from its stored text may have changed.
    void savedStateChanged();

private:
    int indexOf(LLMProvider provider) const;
    void rowChanged(int row, const QList<int>& roles);

    QList<Row> m_rows;
};
