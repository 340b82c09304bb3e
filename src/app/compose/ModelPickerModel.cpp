#include "app/compose/ModelPickerModel.h"

#include <QColor>
#include <QDesktopServices>

namespace {

QString plural(int n, const QString& word) {
    return QString::number(n) + QLatin1Char(' ') + word + (n == 1 ? QString() : QStringLiteral("s"));
}

} // namespace

ModelPickerModel::ModelPickerModel(QObject* parent) : ConfigRowsProxy(parent) {}

QVariant ModelPickerModel::data(const QModelIndex& index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const LLMConfig& config = this->config(index.row());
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
        return startsSection(index.row());
    case IsSelectedRole:
        return selected;
    case UnrunnableReasonRole:
        return source()->unrunnableReason(config).value_or(QString());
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

bool ModelPickerModel::accepts(const LLMConfig& config) const {
    const std::optional<LLMProvider> provider = LLMProvider::fromRawValue(config.provider);
    return config.isEnabled && provider && matchesFilter(config, *provider);
}

bool ModelPickerModel::before(const LLMConfig& a, int sourceA, const LLMConfig& b, int sourceB) const {
    return inCatalogueOrder(a, sourceA, b, sourceB);
}

QList<LLMConfig> ModelPickerModel::enabledConfigs() const {
    QList<LLMConfig> result;
    if (source())
        for (const LLMConfig& config : source()->configs())
            if (config.isEnabled)
                result << config;
    return result;
}

bool ModelPickerModel::isRunnable(const LLMConfig& config) const {
    return source() && source()->isRunnable(config);
}

QList<LLMConfig> ModelPickerModel::runnableConfigs() const {
    // A disabled configuration is never runnable.
    QList<LLMConfig> result;
    if (source())
        for (const LLMConfig& config : source()->configs())
            if (isRunnable(config))
                result << config;
    return result;
}

QList<LLMConfig> ModelPickerModel::selectedRunnableConfigs() const {
    QList<LLMConfig> result;
    if (m_selected.isEmpty() || !source())
        return result;
    for (const LLMConfig& config : source()->configs())
        if (m_selected.contains(config.id) && isRunnable(config))
            result << config;
    return result;
}

bool ModelPickerModel::matchesFilter(const LLMConfig& config, LLMProvider provider) const {
    const QString needle = m_filter.trimmed();
    if (needle.isEmpty())
        return true;
    return config.name.contains(needle, Qt::CaseInsensitive) ||
           config.modelId.contains(needle, Qt::CaseInsensitive) ||
           provider.displayName().contains(needle, Qt::CaseInsensitive);
}

void ModelPickerModel::setSelectedConfigIds(const QSet<QString>& ids) {
    if (ids == m_selected)
        return;
    const QSet<QString> previous = m_selected;
    m_selected = ids;
    // Only the rows whose selection flipped change.
    for (int row = 0; row < count(); ++row) {
        const QString& id = config(row).id;
        if (previous.contains(id) != m_selected.contains(id)) {
            const QModelIndex changed = index(row);
            emit dataChanged(changed, changed, {IsSelectedRole, SweepBadgeRole, ThinkingBadgeRole});
        }
    }
    emit selectionChanged();
    updateSummary();
}

void ModelPickerModel::toggle(int row) {
    if (row < 0 || row >= count() || !isRunnable(config(row)))
        return;
    const QString& id = config(row).id;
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
        for (const LLMConfig& config : runnableConfigs())
            ids.insert(config.id);
    } else {
        for (const LLMConfig& config : selectedRunnableConfigs())
            ids.insert(config.id);
        for (int row = 0; row < count(); ++row)
            if (isRunnable(config(row)))
                ids.insert(config(row).id);
    }
    setSelectedConfigIds(ids);
}

void ModelPickerModel::selectNone() {
    setSelectedConfigIds({});
}

bool ModelPickerModel::rowTakesFocus(int row) const {
    if (row < 0 || row >= count())
        return false;
    if (isRunnable(config(row)))
        return true;
    const auto provider = LLMProvider::fromRawValue(config(row).provider);
    return startsSection(row) && provider && provider->apiKeyURL();
}

void ModelPickerModel::openKeyPage(int row) const {
    if (row < 0 || row >= count())
        return;
    const auto provider = LLMProvider::fromRawValue(config(row).provider);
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
    refresh();
}

void ModelPickerModel::announceRows(const QList<int>& roles) {
    if (count() > 0)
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
