#pragma once

#include <QAbstractListModel>
#include <QList>
#include <QVariantHash>

// A read-only list model whose rows are replaced as a whole; each row holds one value per role name.
// The analysis views hand their derived rows (heat-map cells, ranking, bars, legend) to QML through it.
class RowListModel : public QAbstractListModel {
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    RowListModel(const QList<QByteArray>& roles, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    int count() const { return static_cast<int>(m_rows.size()); }
    void setRows(const QList<QVariantHash>& rows);
    const QList<QVariantHash>& rows() const { return m_rows; }
    Q_INVOKABLE QVariant value(int row, const QString& role) const;

signals:
    void countChanged();

private:
    QList<QByteArray> m_roles;
    QList<QVariantHash> m_rows;
};
