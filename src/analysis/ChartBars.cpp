/*
 * Keeps two QML bar sets in step with a BarChartData. Setting the data or either bar set, or a
 * change signal from the data, leads to update, which syncs each set that is present with its list
 * of values. A new data object is connected only after the old one is disconnected, so only the
 * current data drives updates.
 */
#include "analysis/ChartBars.h"

#include <QMetaObject>
#include <QVariantList>

#include <algorithm>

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

void ChartBars::setNormal(QObject* set) {
    if (set == m_normal)
        return;
    m_normal = set;
    emit setsChanged();
    update();
}

void ChartBars::setOutliers(QObject* set) {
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

void ChartBars::sync(QObject* set, const QList<qreal>& values) {
    // The bars shown, read in one call rather than one call per bar.
    const QVariantList shown = set->property("values").toList();
    const qsizetype count = shown.size();
    const qsizetype common = std::min(count, values.size());
    for (qsizetype i = 0; i < common; ++i) {
        if (shown[i].toReal() != values[i])
            QMetaObject::invokeMethod(set, "replace", Q_ARG(int, int(i)), Q_ARG(qreal, values[i]));
    }
    // Surplus bars go in one remove call that starts just past the new list. For example, 5 shown
    // bars and 3 values remove 2 bars from index 3.
    if (count > values.size()) {
        QMetaObject::invokeMethod(set, "remove", Q_ARG(int, int(values.size())),
                                  Q_ARG(int, int(count - values.size())));
    }
    for (qsizetype i = count; i < values.size(); ++i)
        QMetaObject::invokeMethod(set, "append", Q_ARG(qreal, values[i]));
}
