#include "app/shell/ConfigRowsProxy.h"

#include <algorithm>

void ConfigRowsProxy::setSource(ConfigurationsModel* source) {
    if (m_source == source)
        return;
    if (m_source)
        disconnect(m_source, nullptr, this, nullptr);
    m_source = source;
    if (source) {
        connect(source, &QAbstractItemModel::modelReset, this, &ConfigRowsProxy::refresh);
        connect(source, &QAbstractItemModel::dataChanged, this, &ConfigRowsProxy::sourceChanged);
        connect(source, &QObject::destroyed, this, [this] { refresh(); });
    }
    refresh();
}

int ConfigRowsProxy::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : count();
}

int ConfigRowsProxy::rowOf(const QString& configId) const {
    for (int row = 0; row < count(); ++row)
        if (config(row).id == configId)
            return row;
    return -1;
}

QList<LLMConfig> ConfigRowsProxy::configs() const {
    QList<LLMConfig> list;
    list.reserve(m_rows.size());
    for (int row = 0; row < count(); ++row)
        list << config(row);
    return list;
}

bool ConfigRowsProxy::before(const LLMConfig&, int sourceA, const LLMConfig&, int sourceB) const {
    return sourceA < sourceB;
}

bool ConfigRowsProxy::inCatalogueOrder(const LLMConfig& a, int sourceA, const LLMConfig& b, int sourceB) {
    const QList<LLMProvider>& catalogue = LLMProvider::allCases();
    const qsizetype groupA = catalogue.indexOf(*LLMProvider::fromRawValue(a.provider));
    const qsizetype groupB = catalogue.indexOf(*LLMProvider::fromRawValue(b.provider));
    return groupA != groupB ? groupA < groupB : sourceA < sourceB;
}

bool ConfigRowsProxy::startsSection(int row) const {
    return row == 0 || m_sections.at(row) != m_sections.at(row - 1);
}

QList<int> ConfigRowsProxy::buildRows() const {
    QList<int> rows;
    if (!m_source)
        return rows;
    const QList<LLMConfig>& all = m_source->configs();
    for (int i = 0; i < all.size(); ++i)
        if (accepts(all[i]))
            rows << i;
    std::stable_sort(rows.begin(), rows.end(), [&](int a, int b) { return before(all[a], a, all[b], b); });
    return rows;
}

void ConfigRowsProxy::refresh() {
    const QList<int> rows = buildRows();
    const int before = count();
    beginResetModel();
    m_rows = rows;
    m_sections.clear();
    for (int row = 0; row < count(); ++row)
        m_sections << sectionOf(config(row));
    endResetModel();
    if (count() != before)
        emit countChanged();
    emit rowsRefreshed();
}

void ConfigRowsProxy::sourceChanged(const QModelIndex& from, const QModelIndex& to) {
    const QList<int> rows = buildRows();
    bool same = rows == m_rows;
    for (int row = 0; same && row < count(); ++row)
        same = sectionOf(config(row)) == m_sections.at(row);
    if (!same) {
        refresh();
        return;
    }
    for (int row = 0; row < count(); ++row) {
        if (m_rows[row] >= from.row() && m_rows[row] <= to.row())
            emit dataChanged(index(row), index(row));
    }
    emit rowsRefreshed();
}
