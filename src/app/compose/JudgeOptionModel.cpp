#include "app/compose/JudgeOptionModel.h"

int JudgeOptionModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant JudgeOptionModel::data(const QModelIndex& index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const JudgeOption& option = m_rows.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case NameRole:
        return option.name;
    case ConfigIdRole:
        return option.configId;
    case UnrunnableReasonRole:
        return option.unrunnableReason;
    }
    return {};
}

QHash<int, QByteArray> JudgeOptionModel::roleNames() const {
    return {{ConfigIdRole, "configId"}, {NameRole, "name"}, {UnrunnableReasonRole, "unrunnableReason"}};
}

void JudgeOptionModel::setRows(const QList<JudgeOption>& rows) {
    const bool countChanges = rows.size() != m_rows.size();
    beginResetModel();
    m_rows = rows;
    endResetModel();
    if (countChanges)
        emit countChanged();
}
