pragma ComponentBehavior: Bound
import QtQuick
import Vorel.UI

// A small label in a tinted rounded box: its foreground in `tint`, its background the same colour at
// 20% opacity. Shows an icon, a text, or both.
Rectangle {
    id: badge
    property string text
    property string symbol
    property color tint: Theme.secondary
    property font style: Theme.caption2

    implicitWidth: row.implicitWidth + 10
    implicitHeight: row.implicitHeight + 4
    radius: 4
    color: Theme.opacity(tint, 0.2)

    Row {
        id: row
        anchors.centerIn: parent
        spacing: 3
        Icon {
            visible: badge.symbol !== ""
            name: badge.symbol
            style: badge.style
            color: badge.tint
        }
        Text {
            visible: badge.text !== ""
            text: badge.text
            font: badge.style
            color: badge.tint
        }
    }
}
