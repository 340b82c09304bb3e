#include "app/compose/ModelPickerModel.h"

#include <QColor>
#include <QDesktopServices>

namespace {

QString plural(int n, const QString& word) {
    return QString::number(n) + QLatin1Char(' ') + word + (n == 1 ? QString() : QStringLiteral("s"));
}

} // namespace

ModelPickerModel::ModelPickerModel(QObject* parent) : QAbstractListModel(parent) {}

int ModelPickerModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant ModelPickerModel::data(const QModelIndex& index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Row& row = m_rows.at(index.row());
    const LLMConfig& config = m_configs.at(row.config);
    // Rows exist only for configurations of a known provider.
    const LLMProvider provider = *LLMProvider::fromRawValue(config.provider);
    const bool selected = m_selected.contains(config.id);
    switch (role) {
    case ConfigIdRole:
        return config.id;
    case Qt::DisplayRole:
    case NameRole:
        return config.name;
    case ModelIdRole:
        return config.modelId;
    case ProviderRole:
        return config.provider;
    case ProviderNameRole:
        return provider.displayName();
    case ProviderColorRole:
        return colorFromHex(provider.color());
    case KeyPageRole:
        return provider.apiKeyURL() ? provider.apiKeyURL()->toString() : QString();
    case FirstInSectionRole:
        return row.firstInSection;
    case IsSelectedRole:
        return selected;
    case UnrunnableReasonRole:
        return config.unrunnableReason(m_excluded, m_withKeys).value_or(QString());
    case SweepBadgeRole:
        return selected ? RunVariants::rowBadges(config, m_tempSweep, m_thinking).sweep.value_or(QString())
                        : QString();
    case ThinkingBadgeRole:
        return selected && RunVariants::rowBadges(config, m_tempSweep, m_thinking).thinking;
    case TemperatureTextRole:
        return QStringLiteral("T: ") + QString::asprintf("%.1f", config.temperature);
    case AccessibleNameRole:
        return config.name + QStringLiteral(", ") + config.modelId;
    default:
        return {};
    }
}

QHash<int, QByteArray> ModelPickerModel::roleNames() const {
    return {
        {ConfigIdRole, "configId"},
        {NameRole, "name"},
        {ModelIdRole, "modelId"},
        {ProviderRole, "provider"},
        {ProviderNameRole, "providerName"},
        {ProviderColorRole, "providerColor"},
        {KeyPageRole, "keyPage"},
        {FirstInSectionRole, "firstInSection"},
        {IsSelectedRole, "isSelected"},
        {UnrunnableReasonRole, "unrunnableReason"},
        {SweepBadgeRole, "sweepBadge"},
        {ThinkingBadgeRole, "thinkingBadge"},
        {TemperatureTextRole, "temperatureText"},
        {AccessibleNameRole, "accessibleName"},
    };
}

void ModelPickerModel::setConfigs(const QList<LLMConfig>& configs, const QSet<LLMProvider>& excludedProviders,
                                  const QSet<LLMProvider>& providersWithKeys) {
    m_configs = configs;
    m_excluded = excludedProviders;
    m_withKeys = providersWithKeys;
    m_runnable.clear();
    m_runnable.reserve(m_configs.size());
    for (const LLMConfig& config : std::as_const(m_configs))
        m_runnable << !config.unrunnableReason(m_excluded, m_withKeys).has_value();
    rebuildRows();
    updateSummary();
}

bool ModelPickerModel::isRunnable(const LLMConfig& config) const {
    return !config.unrunnableReason(m_excluded, m_withKeys).has_value();
}

QList<LLMConfig> ModelPickerModel::runnableConfigs() const {
    QList<LLMConfig> result;
    for (qsizetype i = 0; i < m_configs.size(); ++i)
        if (m_runnable[i])
            result << m_configs[i];
    return result;
}

QList<LLMConfig> ModelPickerModel::selectedRunnableConfigs() const {
    QList<LLMConfig> result;
    if (m_selected.isEmpty())
        return result;
    for (qsizetype i = 0; i < m_configs.size(); ++i)
        if (m_runnable[i] && m_selected.contains(m_configs[i].id))
            result << m_configs[i];
    return result;
}

QList<std::pair<QString, QList<LLMConfig>>> ModelPickerModel::groupedConfigs() const {
    QHash<QString, QList<LLMConfig>> byProvider;
    for (const LLMConfig& config : m_configs)
        byProvider[config.provider] << config;
    QList<std::pair<QString, QList<LLMConfig>>> groups;
    for (LLMProvider provider : LLMProvider::allCases()) {
        const auto found = byProvider.constFind(provider.rawValue());
        if (found != byProvider.constEnd())
            groups.append({provider.rawValue(), *found});
    }
    return groups;
}

bool ModelPickerModel::matchesFilter(const LLMConfig& config, LLMProvider provider) const {
    const QString needle = m_filter.trimmed();
    if (needle.isEmpty())
        return true;
    return config.name.contains(needle, Qt::CaseInsensitive) ||
           config.modelId.contains(needle, Qt::CaseInsensitive) ||
           provider.displayName().contains(needle, Qt::CaseInsensitive);
}

void ModelPickerModel::rebuildRows() {
    // One pass that buckets row indices by catalogue position keeps a large list cheap to rebuild.
    const QList<LLMProvider>& catalogue = LLMProvider::allCases();
    QList<QList<int>> buckets(catalogue.size());
    for (qsizetype i = 0; i < m_configs.size(); ++i) {
        const std::optional<LLMProvider> provider = LLMProvider::fromRawValue(m_configs[i].provider);
        if (provider && matchesFilter(m_configs[i], *provider))
            buckets[catalogue.indexOf(*provider)] << int(i);
    }
    const int before = count();
    beginResetModel();
    m_rows.clear();
    for (const QList<int>& bucket : std::as_const(buckets))
        for (qsizetype k = 0; k < bucket.size(); ++k)
            m_rows.append(Row{bucket[k], k == 0});
    endResetModel();
    if (count() != before)
        emit countChanged();
}

void ModelPickerModel::setSelectedConfigIds(const QSet<QString>& ids) {
    if (ids == m_selected)
        return;
    const QSet<QString> previous = m_selected;
    m_selected = ids;
    // Only the rows whose selection flipped change.
    for (qsizetype i = 0; i < m_rows.size(); ++i) {
        const QString& id = m_configs[m_rows[i].config].id;
        if (previous.contains(id) != m_selected.contains(id)) {
            const QModelIndex changed = index(int(i));
            emit dataChanged(changed, changed, {IsSelectedRole, SweepBadgeRole, ThinkingBadgeRole});
        }
    }
    emit selectionChanged();
    updateSummary();
}

void ModelPickerModel::toggle(int row) {
    if (row < 0 || row >= count() || !m_runnable[m_rows[row].config])
        return;
    const QString& id = m_configs[m_rows[row].config].id;
    if (!m_selected.remove(id))
        m_selected.insert(id);
    const QModelIndex changed = index(row);
    emit dataChanged(changed, changed, {IsSelectedRole, SweepBadgeRole, ThinkingBadgeRole});
    emit selectionChanged();
    updateSummary();
}

void ModelPickerModel::selectAll() {
    QSet<QString> ids;
    if (m_filter.trimmed().isEmpty()) {
        for (qsizetype i = 0; i < m_configs.size(); ++i)
            if (m_runnable[i])
                ids.insert(m_configs[i].id);
    } else {
        for (const LLMConfig& config : selectedRunnableConfigs())
            ids.insert(config.id);
        for (const Row& row : std::as_const(m_rows))
            if (m_runnable[row.config])
                ids.insert(m_configs[row.config].id);
    }
    setSelectedConfigIds(ids);
}

void ModelPickerModel::selectNone() {
    setSelectedConfigIds({});
}

bool ModelPickerModel::rowTakesFocus(int row) const {
    if (row < 0 || row >= count())
        return false;
    const Row& r = m_rows[row];
    if (m_runnable[r.config])
        return true;
    const auto provider = LLMProvider::fromRawValue(m_configs[r.config].provider);
    return r.firstInSection && provider && provider->apiKeyURL();
}

void ModelPickerModel::openKeyPage(int row) const {
    if (row < 0 || row >= count())
        return;
    const auto provider = LLMProvider::fromRawValue(m_configs[m_rows[row].config].provider);
    if (provider && provider->apiKeyURL())
        QDesktopServices::openUrl(*provider->apiKeyURL());
}

void ModelPickerModel::setTempSweepEnabled(bool on) {
    if (on == m_tempSweep)
        return;
    m_tempSweep = on;
    emit tempSweepEnabledChanged();
    announceRows({SweepBadgeRole});
    updateSummary();
}

void ModelPickerModel::setThinkingEnabled(bool on) {
    if (on == m_thinking)
        return;
    m_thinking = on;
    emit thinkingEnabledChanged();
    announceRows({ThinkingBadgeRole});
    updateSummary();
}

void ModelPickerModel::setFilterText(const QString& text) {
    if (text == m_filter)
        return;
    m_filter = text;
    emit filterTextChanged();
    rebuildRows();
}

void ModelPickerModel::announceRows(const QList<int>& roles) {
    if (!m_rows.isEmpty())
        emit dataChanged(index(0), index(count() - 1), roles);
}

void ModelPickerModel::updateSummary() {
    const RunVariants::RunSummary summary =
        RunVariants::runSummary(selectedRunnableConfigs(), m_tempSweep, m_thinking);
    if (summary == m_summary)
        return;
    m_summary = summary;
    emit summaryChanged();
}

QString ModelPickerModel::summaryLead() const {
    if (m_summary.base == 0)
        return {};
    if (m_summary.variants == 0)
        return plural(m_summary.base, QStringLiteral("model")) + QStringLiteral(" selected");
    return plural(m_summary.base, QStringLiteral("model")) + QStringLiteral(" + ") +
           plural(m_summary.variants, QStringLiteral("variant")) + QStringLiteral(" = ");
}

QString ModelPickerModel::summaryTotal() const {
    if (m_summary.base == 0 || m_summary.variants == 0)
        return {};
    return QString::number(m_summary.total) + QStringLiteral(" runs");
}

QString ModelPickerModel::footerText() const {
    if (m_summary.total == 0)
        return QStringLiteral("No models selected");
    return plural(m_summary.total, QStringLiteral("total run"));
}
