pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Vorel.UI
import Vorel.Analysis

// The judge's quality scores as a radar chart, under a purple "Quality Comparison" header; a waiting line
// until the scores arrive.
CardFrame {
    id: card
    property var scores: null

    fill: Theme.opacity(Theme.purple, 0.04)
    headerFill: Theme.opacity(Theme.purple, 0.08)
    headerHeight: header.height
    stroke: Theme.opacity(Theme.purple, 0.4)
    strokeWidth: 2

    Accessible.role: Accessible.Grouping
    Accessible.name: "Quality Comparison"

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        Item {
            id: header
            Layout.fillWidth: true
            implicitHeight: headerRow.implicitHeight + 16
            Row {
                id: headerRow
                x: 12
                anchors.verticalCenter: parent.verticalCenter
                spacing: 8
                Icon {
                    anchors.verticalCenter: parent.verticalCenter
                    name: "chart.pie"
                    style: Theme.headline
                    color: Theme.purple
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: "Quality Comparison"
                    font: Theme.headline
                    color: Theme.primary
                }
            }
        }
        Divider {
            Layout.fillWidth: true
        }
        RadarChartView {
            objectName: "radarChartView"
            visible: !!card.scores
            Layout.fillWidth: true
            Layout.margins: 12
            scores: card.scores
        }
        // The card holds its place from the start of a run; the scores come with the judge's answer.
        Text {
            objectName: "radarPlaceholder"
            visible: !card.scores
            Layout.fillWidth: true
            Layout.margins: 12
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: "Waiting for the judge's scores..."
            font: Theme.caption
            color: Theme.secondary
        }
        Item {
            Layout.fillHeight: true
        }
    }
}
