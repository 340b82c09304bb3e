#include "app/settings/OllamaModelList.h"

OllamaModelList::OllamaModelList(QObject* parent) : QAbstractListModel(parent) {}

void OllamaModelList::setNames(const QStringList& names) {
    if (names == m_names)
        return;
    const int before = count();
    beginResetModel();
    m_names = names;
    endResetModel();
    if (count() != before)
        emit countChanged();
}

void OllamaModelList::setAddedIds(const QSet<QString>& addedIds) {
    const QSet<QString> previous = std::exchange(m_addedIds, addedIds);
    for (int row = 0; row < count(); ++row) {
        if (previous.contains(m_names[row]) != m_addedIds.contains(m_names[row]))
            emit dataChanged(index(row), index(row), {AddedRole});
    }
}

int OllamaModelList::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : count();
}

QVariant OllamaModelList::data(const QModelIndex& index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const QString& name = m_names.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case NameRole:
        return name;
    case AddedRole:
        return m_addedIds.contains(name);
    default:
        return {};
    }
}

QHash<int, QByteArray> OllamaModelList::roleNames() const {
    return {{NameRole, "name"}, {AddedRole, "added"}};
}
