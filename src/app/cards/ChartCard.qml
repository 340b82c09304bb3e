pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vorel.UI

// An analysis card of the strip: a blue header with an icon and a title, and `chart` below it in a
// vertically scrolling area.
CardFrame {
    id: card
    property string title
    property string symbol
    property Component chart

    fill: Theme.opacity(Theme.controlBackground, 0.3)
    headerFill: Theme.opacity(Theme.blue, 0.06)
    headerHeight: header.height
    stroke: Theme.opacity(Theme.blue, 0.3)

    Accessible.role: Accessible.Grouping
    Accessible.name: title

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
                    name: card.symbol
                    style: Theme.headline
                    color: Theme.blue
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    textFormat: Text.PlainText
                    text: card.title
                    font: Theme.headline
                    color: Theme.primary
                }
            }
        }
        Divider {
            Layout.fillWidth: true
        }
        Flickable {
            id: scroller
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            contentWidth: width
            contentHeight: holder.height + 24
            flickableDirection: Flickable.VerticalFlick
            boundsBehavior: Flickable.StopAtBounds
            // Like the answer cards: moved by the wheel and the bar, not by drags.
            interactive: false
            ScrollBar.vertical: ScrollBar {
                policy: scroller.contentHeight > scroller.height ? ScrollBar.AlwaysOn : ScrollBar.AsNeeded
            }

            // The wheel scrolls a chart that has more than it shows; otherwise it goes on to the strip.
            MouseArea {
                parent: scroller
                anchors.fill: parent
                acceptedButtons: Qt.NoButton
                onWheel: wheel => {
                    const pixels = wheel.pixelDelta.y !== 0
                    const dy = pixels ? wheel.pixelDelta.y : wheel.angleDelta.y / 120 * 60
                    const last = Math.max(0, scroller.contentHeight - scroller.height)
                    if (last <= 0 || dy === 0 || Math.abs(wheel.angleDelta.x) > Math.abs(wheel.angleDelta.y)) {
                        wheel.accepted = false
                        return
                    }
                    scroller.contentY = Math.max(0, Math.min(last, scroller.contentY - dy))
                }
            }

            // Made across several frames: a chart over sixty answers (a heat map of 3,600 cells) would
            // otherwise hold up the frame that first shows the strip.
            BoundLoader {
                id: holder
                objectName: "chartHolder"
                x: 12
                y: 12
                width: scroller.width - 24
                asynchronous: true
                sourceComponent: card.chart
            }
        }
    }
}
