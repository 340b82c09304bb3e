#pragma once

#include <QAbstractListModel>
#include <QSet>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

// The model names the Ollama server reported, each marked when it is already added as an "ollama"
// configuration. Marking changes only the rows whose mark flips.
class OllamaModelList : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by the local models view model")
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role { NameRole = Qt::UserRole + 1, AddedRole };

    explicit OllamaModelList(QObject* parent = nullptr);

    void setNames(const QStringList& names);
    const QStringList& names() const { return m_names; }
    // Model ids of the stored "ollama" configurations.
    void setAddedIds(const QSet<QString>& addedIds);
    bool isAdded(const QString& name) const { return m_addedIds.contains(name); }

    int count() const { return int(m_names.size()); }
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void countChanged();

private:
    QStringList m_names;
    QSet<QString> m_addedIds;
};
