#pragma once

#include "analysis/MetricsModel.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

// Keeps a chart's two bar sets equal to its data by changing only the bars that differ. Assigning a
// whole list to a bar set in QML empties the set and refills it one bar at a time, and the chart lays
// every bar out again after each of those steps; with 60 answers that was most of the cost of an answer.
//
// The bar sets are reached through what their QML type offers (its values, replace, remove,
// append), so this library does not link Qt Charts: the chart module is loaded with the first chart
// shown, not with the application.
class ChartBars : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(BarChartData* chartData READ chartData WRITE setChartData NOTIFY chartDataChanged)
    // Bar sets, typed as objects in QML: Qt Charts 6.4 describes no QBarSet type that qmllint can resolve.
    Q_PROPERTY(QObject* normal READ normal WRITE setNormal NOTIFY setsChanged)
    Q_PROPERTY(QObject* outliers READ outliers WRITE setOutliers NOTIFY setsChanged)

public:
    explicit ChartBars(QObject* parent = nullptr) : QObject(parent) {}

    BarChartData* chartData() const { return m_data; }
    void setChartData(BarChartData* data);
    QObject* normal() const { return m_normal; }
    void setNormal(QObject* set);
    QObject* outliers() const { return m_outliers; }
    void setOutliers(QObject* set);

    // Makes `set` (a QML BarSet) hold `values`, touching only what differs.
    static void sync(QObject* set, const QList<qreal>& values);

signals:
    void chartDataChanged();
    void setsChanged();

private:
    void update();

    QPointer<BarChartData> m_data;
    QPointer<QObject> m_normal;
    QPointer<QObject> m_outliers;
};
