pragma ComponentBehavior: Bound
import QtQuick
import Vorel.UI
import Vorel.Analysis

// The judge's quality scores as a radar chart, one axis per dimension and one polygon per model, with a
// legend of each model's colour and mean score. `scores` is {dimensions, models: [{name, scores}]}.
Column {
    id: root
    property var scores: null

    spacing: 12

    Item {
        id: area
        width: root.width
        height: 300

        RadarChart {
            id: chart
            objectName: "radarChart"
            anchors.fill: parent
            scores: root.scores
        }

        Repeater {
            model: chart.axisLabels
            Text {
                required property var modelData
                objectName: "axisLabel"
                x: modelData.x - width / 2
                y: modelData.y - height / 2
                textFormat: Text.PlainText
                text: modelData.text
                font: Theme.bold(Theme.caption2)
                color: Theme.secondary
            }
        }

        Repeater {
            model: chart.ringLabels
            Text {
                required property var modelData
                objectName: "ringLabel"
                x: modelData.x - width / 2
                y: modelData.y - height / 2
                text: modelData.text
                // 8 points, a size the theme has no style for; the monospaced face keeps the digits even.
                font: Theme.monospaced(Qt.font({ pixelSize: 8 }))
                color: Theme.opacity(Theme.secondary, 0.5)
            }
        }
    }

    Grid {
        id: legend
        objectName: "legend"
        x: 8
        width: root.width - 16
        readonly property real minimumColumn: 140
        columns: Math.max(1, Math.floor((width + columnSpacing) / (minimumColumn + columnSpacing)))
        columnSpacing: 8
        rowSpacing: 4
        readonly property real columnWidth: (width - (columns - 1) * columnSpacing) / columns

        Repeater {
            model: chart.legend
            Row {
                id: legendItem
                required property int index
                required property string name
                required property string colorName
                required property string meanText
                objectName: "legendItem_" + index
                width: legend.columnWidth
                spacing: 6
                Rectangle {
                    anchors.verticalCenter: parent.verticalCenter
                    width: 12
                    height: 12
                    radius: 2
                    color: Theme[legendItem.colorName]
                }
                Text {
                    id: nameText
                    anchors.verticalCenter: parent.verticalCenter
                    width: Math.min(implicitWidth, parent.width - 12 - 12 - meanText.implicitWidth)
                    textFormat: Text.PlainText
                    text: legendItem.name
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    font: Theme.caption
                    color: Theme.primary
                }
                Item {
                    width: Math.max(0, parent.width - 12 - nameText.width - meanText.implicitWidth - 18)
                    height: 1
                }
                Text {
                    id: meanText
                    anchors.verticalCenter: parent.verticalCenter
                    text: legendItem.meanText
                    font: Theme.monospaced(Theme.caption)
                    color: Theme.secondary
                }
            }
        }
    }
}
