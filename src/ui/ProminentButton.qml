import QtQuick
import QtQuick.Controls
import Vorel.UI

// The prominent bordered button: accent-filled with white text; a destructive one is red.
Button {
    id: control
    property bool destructive: false
    readonly property color tint: destructive ? Theme.red : Theme.accent

    font: Theme.body
    padding: 6
    horizontalPadding: 14
    contentItem: Text {
        text: control.text
        font: control.font
        color: "white"
        opacity: control.enabled ? 1 : 0.6
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }
    background: Rectangle {
        implicitHeight: 24
        radius: 6
        color: control.down ? Qt.darker(control.tint, 1.2) : control.tint
        opacity: control.enabled ? 1 : 0.4
    }
}
