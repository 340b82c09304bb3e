#include "app/settings/ProviderRowModel.h"

#include "store/AppSetting.h"

#include <QColor>

ProviderRowModel::ProviderRowModel(const QList<LLMProvider>& providers, QObject* parent)
    : QAbstractListModel(parent) {
    for (LLMProvider provider : providers)
        m_rows.append(Row{provider, QString(), QString(), false});
}

bool ProviderRowModel::hasLooseEnds(const QString& key) {
    if (key.isEmpty())
        return false;
    return key.front().isSpace() || key.back().isSpace() || key.contains(QLatin1Char('\n')) ||
           key.contains(QLatin1Char('\r'));
}

int ProviderRowModel::indexOf(LLMProvider provider) const {
    for (int i = 0; i < m_rows.size(); ++i) {
        if (m_rows.at(i).provider == provider)
            return i;
    }
    return -1;
}

QString ProviderRowModel::key(LLMProvider provider) const {
    const int row = indexOf(provider);
    return row < 0 ? QString() : m_rows.at(row).key;
}

bool ProviderRowModel::isExcluded(LLMProvider provider) const {
    const int row = indexOf(provider);
    return row >= 0 && m_rows.at(row).excluded;
}

void ProviderRowModel::rowChanged(int row, const QList<int>& roles) {
    const QModelIndex at = index(row);
    emit dataChanged(at, at, roles);
    emit savedStateChanged();
}

void ProviderRowModel::setKey(LLMProvider provider, const QString& key) {
    const int row = indexOf(provider);
    if (row < 0 || m_rows.at(row).key == key)
        return;
    m_rows[row].key = key;
    rowChanged(row,
               {KeyRole, StatusRole, StatusSymbolRole, StatusTintRole, KeyHasLooseEndsRole, IsSavedRole});
}

void ProviderRowModel::markSaved(LLMProvider provider) {
    const int row = indexOf(provider);
    if (row < 0 || m_rows.at(row).isSaved())
        return;
    m_rows[row].savedKey = m_rows.at(row).key;
    rowChanged(row, {StatusRole, StatusSymbolRole, StatusTintRole, IsSavedRole});
}

QList<LLMProvider> ProviderRowModel::unsaved(bool ignoringEmpty) const {
    QList<LLMProvider> providers;
    for (const Row& row : m_rows) {
        if (!row.isSaved() && !(ignoringEmpty && row.key.isEmpty()))
            providers.append(row.provider);
    }
    return providers;
}

void ProviderRowModel::setExcluded(LLMProvider provider, bool excluded) {
    const int row = indexOf(provider);
    if (row < 0 || m_rows.at(row).excluded == excluded)
        return;
    m_rows[row].excluded = excluded;
    const QModelIndex at = index(row);
    emit dataChanged(at, at, {IsExcludedRole, StatusRole, StatusSymbolRole, StatusTintRole});
}

void ProviderRowModel::readKeys(DatabaseTransaction& db) {
    for (const Row& row : QList<Row>(m_rows)) {
        const QString stored = AppSetting::getValue(row.provider.apiKeySettingKey(), db).value_or(QString());
        setKey(row.provider, stored);
        markSaved(row.provider);
    }
}

int ProviderRowModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant ProviderRowModel::data(const QModelIndex& index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Row& row = m_rows.at(index.row());
    // First matching condition wins: an exclusion hides whether a key is there, and a key only counts
    // as configured once it is stored.
    enum class Status { excluded, notSaved, configured, notSet };
    const Status status = row.excluded        ? Status::excluded
                          : !row.isSaved()    ? Status::notSaved
                          : row.key.isEmpty() ? Status::notSet
                                              : Status::configured;
    switch (role) {
    case ProviderRole:
        return row.provider.rawValue();
    case DisplayNameRole:
    case Qt::DisplayRole:
        return row.provider.displayName();
    case ProviderColorRole:
        return colorFromHex(row.provider.color());
    case KeyPageRole:
        return row.provider.apiKeyURL().value_or(QUrl());
    case KeyRole:
        return row.key;
    case IsExcludedRole:
        return row.excluded;
    case StatusRole:
        switch (status) {
        case Status::excluded:
            return QStringLiteral("Excluded");
        case Status::notSaved:
            return QStringLiteral("Not saved");
        case Status::configured:
            return QStringLiteral("Configured");
        case Status::notSet:
            return QStringLiteral("Not set");
        }
        return {};
    case StatusSymbolRole:
        switch (status) {
        case Status::excluded:
            return QStringLiteral("nosign");
        case Status::notSaved:
            return QStringLiteral("pencil.circle");
        case Status::configured:
            return QStringLiteral("checkmark.circle.fill");
        case Status::notSet:
            return QStringLiteral("exclamationmark.circle");
        }
        return {};
    case StatusTintRole:
        switch (status) {
        case Status::excluded:
            return QStringLiteral("secondary");
        case Status::configured:
            return QStringLiteral("green");
        case Status::notSaved:
        case Status::notSet:
            return QStringLiteral("orange");
        }
        return {};
    case KeyHasLooseEndsRole:
        return hasLooseEnds(row.key);
    case IsSavedRole:
        return row.isSaved();
    default:
        return {};
    }
}

QHash<int, QByteArray> ProviderRowModel::roleNames() const {
    return {{ProviderRole, "provider"},
            {DisplayNameRole, "displayName"},
            {ProviderColorRole, "providerColor"},
            {KeyPageRole, "keyPage"},
            {KeyRole, "key"},
            {IsExcludedRole, "isExcluded"},
            {StatusRole, "status"},
            {StatusSymbolRole, "statusSymbol"},
            {StatusTintRole, "statusTint"},
            {KeyHasLooseEndsRole, "keyHasLooseEnds"},
            {IsSavedRole, "isSaved"}};
}
