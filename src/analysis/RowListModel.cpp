#include "RowListModel.h"

#include <algorithm>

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
    // Rows are changed in place and only the difference in length is inserted or removed: a view then
    // keeps its delegates and rebinds the ones that changed, where a reset would make them all anew
    // (thousands of heat-map cells on every answer of a large run).
    const qsizetype before = m_rows.size();
    const qsizetype common = std::min(before, rows.size());
    qsizetype first = -1;
    for (qsizetype i = 0; i <= common; ++i) {
        const bool differs = i < common && m_rows[i] != rows[i];
        if (differs) {
            m_rows[i] = rows[i];
            if (first < 0)
                first = i;
        } else if (first >= 0) {
            emit dataChanged(index(int(first)), index(int(i - 1)));
            first = -1;
        }
    }
    if (rows.size() > before) {
        beginInsertRows({}, int(before), int(rows.size() - 1));
        m_rows.append(rows.mid(before));
        endInsertRows();
    } else if (rows.size() < before) {
        beginRemoveRows({}, int(rows.size()), int(before - 1));
        m_rows.resize(rows.size());
        endRemoveRows();
    }
    if (rows.size() != before)
        emit countChanged();
}

QVariant RowListModel::value(int row, const QString& role) const {
    if (row < 0 || row >= count())
        return {};
    return m_rows[row].value(role);
}
