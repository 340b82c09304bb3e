pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vorel.UI
import Vorel.Analysis

// How far the answers of a run agree: a similarity heat map of every pair and a ranking of the models
// by their mean similarity to the others. `results` is the run's list model of live results.
Item {
    id: root
    property LiveResultModel results: null

    implicitWidth: 388
    implicitHeight: divergence.enoughToChart ? content.implicitHeight : placeholder.implicitHeight

    DivergenceModel {
        id: divergence
        objectName: "divergenceModel"
        results: root.results
    }

    readonly property real cell: divergence.cellSize

    Text {
        id: placeholder
        objectName: "placeholder"
        visible: !divergence.enoughToChart
        width: root.width
        padding: Theme.padding
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        text: "Need 2+ completed responses for divergence analysis"
        font: Theme.caption
        color: Theme.secondary
    }

    Column {
        id: content
        visible: divergence.enoughToChart
        width: root.width
        spacing: 12

        Column {
            width: parent.width
            spacing: 4

            Text {
                text: "Response Similarity"
                font: Theme.bold(Theme.caption)
                color: Theme.secondary
            }
            Text {
                text: "Higher = more similar content (Jaccard on word n-grams)"
                font: Theme.caption2
                color: Theme.secondary
            }

            Flickable {
                id: heatScroller
                objectName: "heatMapScroller"
                width: parent.width
                // Room above the grid for the rotated column labels, which reach past their 40-point frames,
                // and below it for the scroll bar of a map wider than the card.
                topMargin: 14
                bottomMargin: overflows ? heatBar.height + 2 : 0
                height: grid.height + topMargin + bottomMargin
                contentWidth: grid.width
                contentHeight: grid.height
                flickableDirection: Flickable.HorizontalFlick
                boundsBehavior: Flickable.StopAtBounds
                readonly property bool overflows: contentWidth > width
                interactive: overflows
                clip: true
                // Every column can be reached: by the bar, by a drag, and by the wheel while there is more
                // of the map on that side (then the wheel goes on to the strip).
                ScrollBar.horizontal: ScrollBar {
                    id: heatBar
                    objectName: "heatMapScrollBar"
                    policy: heatScroller.overflows ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff
                }
                MouseArea {
                    parent: heatScroller
                    anchors.fill: parent
                    acceptedButtons: Qt.NoButton
                    onWheel: wheel => {
                        const pixels = wheel.pixelDelta.x !== 0 || wheel.pixelDelta.y !== 0
                        const dx = pixels ? wheel.pixelDelta.x : wheel.angleDelta.x / 120 * 60
                        const dy = pixels ? wheel.pixelDelta.y : wheel.angleDelta.y / 120 * 60
                        const d = Math.abs(dx) > Math.abs(dy) ? dx : dy
                        const last = Math.max(0, heatScroller.contentWidth - heatScroller.width)
                        const x = Math.max(0, Math.min(last, heatScroller.contentX - d))
                        if (x === heatScroller.contentX) {
                            wheel.accepted = false
                            return
                        }
                        heatScroller.contentX = x
                    }
                }

                Column {
                    id: grid
                    objectName: "heatMap"
                    spacing: 1

                    Row {
                        spacing: 1
                        Item {
                            width: 80
                            height: 40
                        }
                        Repeater {
                            model: divergence.labels
                            Item {
                                id: columnLabel
                                required property string modelData
                                required property int index
                                width: root.cell
                                height: 40
                                HoverHandler {
                                    id: columnHover
                                }
                                ToolTip.visible: columnHover.hovered && columnLabel.modelData !== divergence.names[columnLabel.index]
                                ToolTip.text: divergence.names[columnLabel.index] ?? ""
                                ToolTip.delay: 300
                                Text {
                                    anchors.centerIn: parent
                                    rotation: -45
                                    textFormat: Text.PlainText
                                    text: columnLabel.modelData
                                    font: Theme.bold(Theme.caption2)
                                    color: Theme.primary
                                }
                            }
                        }
                    }

                    Row {
                        spacing: 1
                        Column {
                            spacing: 1
                            Repeater {
                                model: divergence.labels
                                Text {
                                    id: rowLabel
                                    required property string modelData
                                    required property int index
                                    HoverHandler {
                                        id: rowHover
                                    }
                                    ToolTip.visible: rowHover.hovered && rowLabel.modelData !== divergence.names[rowLabel.index]
                                    ToolTip.text: divergence.names[rowLabel.index] ?? ""
                                    ToolTip.delay: 300
                                    width: 80
                                    height: root.cell
                                    horizontalAlignment: Text.AlignRight
                                    verticalAlignment: Text.AlignVCenter
                                    maximumLineCount: 1
                                    elide: Text.ElideRight
                                    rightPadding: 4
                                    textFormat: Text.PlainText
                                    text: modelData
                                    font: Theme.caption2
                                    color: Theme.primary
                                }
                            }
                        }
                        HeatMap {
                            objectName: "heatMapCells"
                            cells: divergence.cells
                            columns: divergence.count
                            cellSize: root.cell
                            spacing: 1
                            Accessible.role: Accessible.Graphic
                            Accessible.name: "Similarity of each pair of responses"
                        }
                    }
                }
            }

            Row {
                spacing: 4
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: "0%"
                    font: Theme.caption2
                    color: Theme.secondary
                }
                Rectangle {
                    anchors.verticalCenter: parent.verticalCenter
                    width: 100
                    height: 8
                    radius: 4
                    gradient: Gradient {
                        orientation: Gradient.Horizontal
                        GradientStop { position: 0.0; color: Theme.opacity(Theme.red, 0.3) }
                        GradientStop { position: 0.5; color: Theme.yellow }
                        GradientStop { position: 1.0; color: Theme.green }
                    }
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: "100%"
                    font: Theme.caption2
                    color: Theme.secondary
                }
            }
        }

        Column {
            width: parent.width
            spacing: 6

            Text {
                text: "Divergence Ranking"
                font: Theme.bold(Theme.caption)
                color: Theme.secondary
            }
            Text {
                text: "Models sorted by how different they are from the consensus:"
                font: Theme.caption2
                color: Theme.secondary
            }

            Repeater {
                model: divergence.ranking
                RowLayout {
                    id: rankingRow
                    required property int index
                    required property string name
                    required property real meanSimilarity
                    required property string percentText
                    required property string colorName
                    required property bool isOutlier
                    required property string fullName
                    objectName: "rankingRow_" + index
                    HoverHandler {
                        id: rankingHover
                    }
                    ToolTip.visible: rankingHover.hovered && rankingRow.name !== rankingRow.fullName
                    ToolTip.text: rankingRow.fullName
                    ToolTip.delay: 300
                    width: parent.width
                    spacing: 8

                    Rectangle {
                        Layout.preferredWidth: 8
                        Layout.preferredHeight: 8
                        radius: 4
                        color: Theme[rankingRow.colorName]
                    }
                    Text {
                        Layout.fillWidth: true
                        textFormat: Text.PlainText
                        text: rankingRow.name
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        font: Theme.caption
                        color: Theme.primary
                    }
                    Item {
                        Layout.preferredWidth: 80
                        Layout.preferredHeight: 10
                        Rectangle {
                            anchors.fill: parent
                            radius: 3
                            color: Theme.opacity(Theme.secondary, 0.1)
                        }
                        Rectangle {
                            width: parent.width * rankingRow.meanSimilarity
                            height: parent.height
                            radius: 3
                            color: Theme.opacity(Theme[rankingRow.colorName], 0.6)
                        }
                    }
                    Text {
                        Layout.preferredWidth: 35
                        horizontalAlignment: Text.AlignRight
                        text: rankingRow.percentText
                        font: Theme.monospaced(Theme.caption2)
                        color: Theme.secondary
                    }
                    Rectangle {
                        visible: rankingRow.isOutlier
                        Layout.preferredWidth: badgeText.implicitWidth + 8
                        Layout.preferredHeight: badgeText.implicitHeight + 2
                        radius: height / 2
                        color: Theme.opacity(Theme.red, 0.1)
                        Text {
                            id: badgeText
                            anchors.centerIn: parent
                            text: "outlier"
                            font: Theme.bold(Theme.caption2)
                            color: Theme.red
                        }
                    }
                }
            }
        }
    }
}
