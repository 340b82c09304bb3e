pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtCharts
import Vorel.UI
import Vorel.Analysis

// One metrics chart: a bar per model, outlier bars in red with a warning sign above them. The bar sets
// are filled by ChartBars, which changes only the bars that differ.
ChartView {
    id: chart
    property BarChartData chartData
    property string axisTitle
    // Whether each bar's name gets room for a few letters under it; else, turned upright, a line's
    // height; with more bars than that the names are left to the tooltip.
    readonly property bool namesFit: !chartData || chartData.count * 40 <= width
    readonly property bool namesTurned: !namesFit && chartData.count * 16 <= width
    // The bar under the pointer, or -1.
    readonly property int hoveredBar: {
        if (!hover.hovered || !chartData || chartData.count === 0)
            return -1
        const x = hover.point.position.x - plotArea.x
        const i = Math.floor(x / plotArea.width * chartData.count)
        return x < 0 || i >= chartData.count ? -1 : i
    }

    height: namesTurned ? 220 : 140
    antialiasing: false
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
            // With more bars than names that fit, each name would be cut to "..." while the chart still made
            // and measured a label for every bar on each change: the axis is left out instead.
            visible: chart.namesFit || chart.namesTurned
            labelsAngle: chart.namesTurned ? -90 : 0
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
            id: normalBars
            label: chart.chartData ? chart.chartData.valueLabel : ""
            color: chart.chartData ? Theme[chart.chartData.colorName] : Theme.blue
            borderWidth: 0
            borderColor: Theme.clear
        }
        BarSet {
            id: outlierBars
            label: chart.chartData ? chart.chartData.valueLabel : ""
            color: Theme.red
            borderWidth: 0
            borderColor: Theme.clear
        }
    }

    // The full name and value of the bar under the pointer: labels are shortened, or left out.
    HoverHandler {
        id: hover
    }
    ToolTip {
        objectName: "barToolTip"
        visible: chart.hoveredBar >= 0
        delay: 300
        text: chart.hoveredBar >= 0 ? chart.chartData.barText(chart.hoveredBar) : ""
    }

    ChartBars {
        chartData: chart.chartData
        normal: normalBars
        outliers: outlierBars
    }

    Repeater {
        model: chart.chartData ? chart.chartData.outliers : null
        Icon {
            id: mark
            required property int position
            required property real value
            objectName: "outlierMark"
            name: "exclamationmark.triangle.fill"
            style: Theme.caption2
            color: Theme.red
            // Worked out from the data rather than asked of the chart, which answers with its previous axis
            // for a while after a new bar or a new axis top.
            readonly property point barTop: chart.chartData.barTop(chart.plotArea, chart.chartData.count,
                                                                   chart.chartData.axisMaximum, mark.position,
                                                                   mark.value)
            x: barTop.x - width / 2
            y: barTop.y - height
        }
    }
}
