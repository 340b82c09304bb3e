#include "app/history/HistoryRunModel.h"

#include "store/TextMeasure.h"

#include <QLocale>
#include <QRegularExpression>
#include <algorithm>

namespace {

// QLocale knows long and short dates only. The medium form is the long one without the weekday and with
// the month abbreviated: "dddd, MMMM d, yyyy" gives "MMM d, yyyy", "dddd, d. MMMM yyyy" gives "d. MMM yyyy".
QString mediumDateFormat(const QLocale& locale) {
    QString format = locale.dateFormat(QLocale::LongFormat);
    static const QRegularExpression weekday(QStringLiteral("d{4}[,.]?\\s*"));
    format.remove(weekday);
    format.replace(QStringLiteral("MMMM"), QStringLiteral("MMM"));
    return format.trimmed();
}

} // namespace

HistoryRunModel::HistoryRunModel(QObject* parent) : QAbstractListModel(parent) {}

int HistoryRunModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_listed.size());
}

QVariant HistoryRunModel::data(const QModelIndex& index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const ComparisonRun& run = m_runs.at(m_listed.at(index.row()));
    switch (role) {
    case IdRole:
        return run.id;
    case Qt::DisplayRole:
    case PreviewRole:
        return preview(run.userPrompt);
    case DateRole:
        return formatDate(run.createdAt);
    case SummaryRole:
        return summary(m_counts.value(run.id));
    case AccessibleNameRole:
        return preview(run.userPrompt) + QStringLiteral(", ") + formatDate(run.createdAt) +
               QStringLiteral(", ") + summary(m_counts.value(run.id));
    }
    return {};
}

QHash<int, QByteArray> HistoryRunModel::roleNames() const {
    return {{IdRole, "runId"},
            {PreviewRole, "preview"},
            {DateRole, "date"},
            {AccessibleNameRole, "accessibleName"},
            {SummaryRole, "summary"}};
}

void HistoryRunModel::setRuns(QList<ComparisonRun> runs, QHash<QString, ComparisonResult::Counts> counts) {
    const qsizetype before = m_listed.size();
    beginResetModel();
    m_runs = std::move(runs);
    m_counts = std::move(counts);
    rebuildListed();
    endResetModel();
    if (m_listed.size() != before)
        emit countChanged();
    emit shownCostChanged();
}

void HistoryRunModel::setFilter(const QString& text) {
    if (text == m_filter)
        return;
    const qsizetype before = m_listed.size();
    beginResetModel();
    m_filter = text;
    rebuildListed();
    endResetModel();
    if (m_listed.size() != before)
        emit countChanged();
    emit shownCostChanged();
}

void HistoryRunModel::removeRun(const QString& id) {
    const int row = rowOf(id);
    const auto at =
        std::find_if(m_runs.cbegin(), m_runs.cend(), [&](const ComparisonRun& r) { return r.id == id; });
    if (at == m_runs.cend())
        return;
    if (row >= 0)
        beginRemoveRows({}, row, row);
    m_runs.erase(at);
    m_counts.remove(id);
    rebuildListed();
    if (row >= 0) {
        endRemoveRows();
        emit countChanged();
    }
    emit shownCostChanged();
}

QString HistoryRunModel::summary(const ComparisonResult::Counts& counts) {
    if (counts.models == 0)
        return QStringLiteral("No results");
    QString text =
        counts.models == 1 ? QStringLiteral("1 model") : QStringLiteral("%1 models").arg(counts.models);
    if (counts.failed > 0)
        text += QStringLiteral(", %1 failed").arg(counts.failed);
    const QString cost = Cost::totalText(counts.cost);
    if (!cost.isEmpty())
        text += QStringLiteral(" \u00b7 ") + cost;
    return text;
}

QString HistoryRunModel::shownCostText() const {
    Cost::Total total;
    for (qsizetype index : m_listed)
        total.add(m_counts.value(m_runs.at(index).id).cost);
    const QString text = Cost::totalText(total);
    if (text.isEmpty())
        return {};
    return QStringLiteral("Total ") + text +
           (m_listed.size() == 1 ? QStringLiteral(" over 1 run")
                                 : QStringLiteral(" over %1 runs").arg(m_listed.size()));
}

void HistoryRunModel::rebuildListed() {
    m_listed.clear();
    m_listed.reserve(m_runs.size());
    for (qsizetype i = 0; i < m_runs.size(); ++i) {
        if (m_filter.isEmpty() || m_runs[i].matches(m_filter))
            m_listed.append(i);
    }
}

const ComparisonRun* HistoryRunModel::findRun(const QString& id) const {
    for (const ComparisonRun& run : m_runs)
        if (run.id == id)
            return &run;
    return nullptr;
}

int HistoryRunModel::rowOf(const QString& id) const {
    for (qsizetype row = 0; row < m_listed.size(); ++row)
        if (m_runs[m_listed[row]].id == id)
            return int(row);
    return -1;
}

const ComparisonRun* HistoryRunModel::runAt(int row) const {
    return row >= 0 && row < m_listed.size() ? &m_runs[m_listed[row]] : nullptr;
}

QString HistoryRunModel::preview(const QString& userPrompt) {
    return TextMeasure::shortened(userPrompt, previewLength, previewLength, QStringLiteral("..."));
}

QString HistoryRunModel::formatDate(const QDateTime& date) {
    const QLocale locale;
    return locale.toString(date.toLocalTime(), mediumDateFormat(locale) + QStringLiteral(", ") +
                                                   locale.timeFormat(QLocale::ShortFormat));
}
