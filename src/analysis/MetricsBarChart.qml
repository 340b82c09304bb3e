pragma ComponentBehavior: Bound
import QtQuick
import QtCharts
import Vorel.UI
import Vorel.Analysis

// One metrics chart: a bar per model, outlier bars in red with a warning sign above them.
ChartView {
    id: chart
    property BarChartData chartData
    property string axisTitle

    height: 140
    antialiasing: true
    legend.visible: false
    backgroundColor: Theme.clear
    backgroundRoundness: 0
    margins { left: 0; right: 0; top: 4; bottom: 0 }

    StackedBarSeries {
        id: series
        barWidth: 0.6
        axisX: BarCategoryAxis {
            categories: chart.chartData ? chart.chartData.names : []
            labelsFont: Theme.caption2
            labelsColor: Theme.secondary
            gridVisible: false
        }
        // The older name of the same QValueAxis: Qt Charts 6.4's type description lists that class twice,
        // once per name, and qmllint resolves only this one, so under it the axis's bindings are checked.
        axisY: ValuesAxis {
            min: 0
            max: chart.chartData ? chart.chartData.axisMaximum : 1
            tickCount: 5
            labelFormat: "%.4g"
            labelsFont: Theme.caption2
            labelsColor: Theme.secondary
            titleText: chart.axisTitle
            titleFont: Theme.caption2
            // A QBrush, a type Qt Charts leaves undescribed, so the lint cannot check it.
            // qmllint disable type
            titleBrush: Theme.secondary
            // qmllint enable type
            gridLineColor: Theme.separator
        }
        BarSet {
            label: chart.chartData ? chart.chartData.valueLabel : ""
            values: chart.chartData ? chart.chartData.normalValues : []
            color: chart.chartData ? Theme[chart.chartData.colorName] : Theme.blue
            borderWidth: 0
            borderColor: Theme.clear
        }
        BarSet {
            label: chart.chartData ? chart.chartData.valueLabel : ""
            values: chart.chartData ? chart.chartData.outlierValues : []
            color: Theme.red
            borderWidth: 0
            borderColor: Theme.clear
        }
    }

    Repeater {
        model: chart.chartData ? chart.chartData.bars : null
        Icon {
            id: mark
            required property int index
            required property real value
            required property bool isOutlier
            objectName: "outlierMark"
            visible: isOutlier
            name: "exclamationmark.triangle.fill"
            style: Theme.caption2
            color: Theme.red
            readonly property point barTop: {
                chart.plotArea; // re-evaluate when the plot area moves
                return chart.mapToPosition(Qt.point(mark.index, mark.value), series)
            }
            x: barTop.x - width / 2
            y: barTop.y - height
        }
    }
}
