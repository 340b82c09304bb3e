#include "RowListModel.h"

RowListModel::RowListModel(const QList<QByteArray>& roles, QObject* parent)
    : QAbstractListModel(parent), m_roles(roles) {}

int RowListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : count();
}

QVariant RowListModel::data(const QModelIndex& index, int role) const {
    const int k = role - Qt::UserRole - 1;
    if (!index.isValid() || index.row() >= count() || k < 0 || k >= m_roles.size())
        return {};
    return m_rows[index.row()].value(QString::fromUtf8(m_roles[k]));
}

QHash<int, QByteArray> RowListModel::roleNames() const {
    QHash<int, QByteArray> names;
    for (int k = 0; k < m_roles.size(); ++k)
        names.insert(Qt::UserRole + 1 + k, m_roles[k]);
    return names;
}

void RowListModel::setRows(const QList<QVariantHash>& rows) {
    const bool countChanges = rows.size() != m_rows.size();
    beginResetModel();
    m_rows = rows;
    endResetModel();
    if (countChanges)
        emit countChanged();
}

QVariant RowListModel::value(int row, const QString& role) const {
    if (row < 0 || row >= count())
        return {};
    return m_rows[row].value(role);
}
