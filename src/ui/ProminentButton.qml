pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vorel.UI

// The prominent bordered button: accent-filled with white text; a destructive one is red.
Button {
    id: control
    property bool destructive: false
    readonly property color tint: destructive ? Theme.red : Theme.accent

    font: Theme.body
    padding: 6
    horizontalPadding: 14
    // An optional icon before the label, e.g. "plus".
    property string symbol: ""
    // Return acts on the focused button as Space does.
    Keys.onReturnPressed: clicked()
    Keys.onEnterPressed: clicked()

    // Centred between two stretches; without ids, so the style's own label is never made.
    contentItem: RowLayout {
        spacing: 0
        opacity: control.enabled ? 1 : 0.6
        Item {
            Layout.fillWidth: true
        }
        Icon {
            Layout.rightMargin: 4
            visible: control.symbol !== ""
            name: control.symbol
            style: control.font
            color: Theme.accentText
        }
        Text {
            text: control.text
            font: control.font
            color: Theme.accentText
        }
        Item {
            Layout.fillWidth: true
        }
    }
    background: Rectangle {
        implicitHeight: 24
        radius: 6
        color: control.down ? Qt.darker(control.tint, 1.2) : control.tint
        opacity: control.enabled ? 1 : 0.4
        FocusRing {
            shown: control.visualFocus
            radius: 8
        }
    }
}
