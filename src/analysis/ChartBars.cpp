#include "analysis/ChartBars.h"

void ChartBars::setChartData(BarChartData* data) {
    if (data == m_data)
        return;
    if (m_data)
        disconnect(m_data, nullptr, this, nullptr);
    m_data = data;
    if (data)
        connect(data, &BarChartData::changed, this, &ChartBars::update);
    emit chartDataChanged();
    update();
}

void ChartBars::setNormal(QObject* object) {
    auto* set = qobject_cast<QBarSet*>(object);
    if (set == m_normal)
        return;
    m_normal = set;
    emit setsChanged();
    update();
}

void ChartBars::setOutliers(QObject* object) {
    auto* set = qobject_cast<QBarSet*>(object);
    if (set == m_outliers)
        return;
    m_outliers = set;
    emit setsChanged();
    update();
}

void ChartBars::update() {
    if (m_normal)
        sync(m_normal, m_data ? m_data->normalValues() : QList<qreal>());
    if (m_outliers)
        sync(m_outliers, m_data ? m_data->outlierValues() : QList<qreal>());
}

void ChartBars::sync(QBarSet* set, const QList<qreal>& values) {
    const qsizetype common = std::min<qsizetype>(set->count(), values.size());
    for (qsizetype i = 0; i < common; ++i) {
        if (set->at(int(i)) != values[i])
            set->replace(int(i), values[i]);
    }
    if (set->count() > values.size())
        set->remove(int(values.size()), int(set->count() - values.size()));
    else if (values.size() > set->count())
        set->append(values.mid(set->count()));
}
