pragma ComponentBehavior: Bound
import QtQuick
import Vorel.UI

// A status line: a filled dot in `tint` and a caption beside it.
Row {
    id: label
    property string text
    property color tint: Theme.gray
    property color textColor: tint

    spacing: 4
    Accessible.role: Accessible.StaticText
    Accessible.name: text

    Dot {
        anchors.verticalCenter: parent.verticalCenter
        diameter: 8
        color: label.tint
    }
    Text {
        anchors.verticalCenter: parent.verticalCenter
        text: label.text
        font: Theme.caption
        color: label.textColor
    }
}
