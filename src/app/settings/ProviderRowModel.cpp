#include "app/settings/ProviderRowModel.h"

#include "store/AppSetting.h"

#include <QColor>

ProviderRowModel::ProviderRowModel(const QList<LLMProvider>& providers, QObject* parent)
    : QAbstractListModel(parent) {
    for (LLMProvider provider : providers)
        m_rows.append(Row{provider, QString(), false});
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

void ProviderRowModel::setKey(LLMProvider provider, const QString& key) {
    const int row = indexOf(provider);
    if (row < 0 || m_rows.at(row).key == key)
        return;
    m_rows[row].key = key;
    const QModelIndex at = index(row);
    emit dataChanged(at, at, {KeyRole, StatusRole, StatusSymbolRole, StatusTintRole, KeyHasLooseEndsRole});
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
    for (const Row& row : QList<Row>(m_rows))
        setKey(row.provider, AppSetting::getValue(row.provider.apiKeySettingKey(), db).value_or(QString()));
}

int ProviderRowModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant ProviderRowModel::data(const QModelIndex& index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Row& row = m_rows.at(index.row());
    // First matching condition wins: an exclusion hides whether a key is there.
    enum class Status { excluded, configured, notSet };
    const Status status =
        row.excluded ? Status::excluded : (row.key.isEmpty() ? Status::notSet : Status::configured);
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
        return status == Status::excluded ? QStringLiteral("Excluded")
                                          : (status == Status::configured ? QStringLiteral("Configured")
                                                                          : QStringLiteral("Not set"));
    case StatusSymbolRole:
        return status == Status::excluded
                   ? QStringLiteral("nosign")
                   : (status == Status::configured ? QStringLiteral("checkmark.circle.fill")
                                                   : QStringLiteral("exclamationmark.circle"));
    case StatusTintRole:
        return status == Status::excluded
                   ? QStringLiteral("secondary")
                   : (status == Status::configured ? QStringLiteral("green") : QStringLiteral("orange"));
    case KeyHasLooseEndsRole:
        return hasLooseEnds(row.key);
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
            {KeyHasLooseEndsRole, "keyHasLooseEnds"}};
}
