#include "app/compose/JudgeOptionModel.h"

QVariant JudgeOptionModel::data(const QModelIndex& index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const LLMConfig& option = config(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case NameRole:
        return option.name;
    case ConfigIdRole:
        return option.id;
    case UnrunnableReasonRole:
        return source()->unrunnableReason(option).value_or(QString());
    }
    return {};
}

QHash<int, QByteArray> JudgeOptionModel::roleNames() const {
    return {{ConfigIdRole, "configId"}, {NameRole, "name"}, {UnrunnableReasonRole, "unrunnableReason"}};
}

bool JudgeOptionModel::accepts(const LLMConfig& config) const {
    return config.isEnabled && LLMProvider::fromRawValue(config.provider) && !config.isReasoningModel();
}

bool JudgeOptionModel::before(const LLMConfig& a, int sourceA, const LLMConfig& b, int sourceB) const {
    // Those that can judge now come first, so the list opens on a choice that works.
    const bool runsA = source()->isRunnable(a);
    const bool runsB = source()->isRunnable(b);
    if (runsA != runsB)
        return runsA;
    return inCatalogueOrder(a, sourceA, b, sourceB);
}
