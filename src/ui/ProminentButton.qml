pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vorel.UI

// The prominent bordered button: accent-filled with white text; a destructive one is red. Disabled, it
// takes the palette's disabled button colours, so it never looks pressable on a dark palette.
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
        Item {
            Layout.fillWidth: true
        }
        Icon {
            Layout.rightMargin: 4
            visible: control.symbol !== ""
            name: control.symbol
            style: control.font
            color: control.enabled ? Theme.accentText : Theme.disabledText
        }
        Text {
            text: control.text
            font: control.font
            color: control.enabled ? Theme.accentText : Theme.disabledText
        }
        Item {
            Layout.fillWidth: true
        }
    }
    background: Rectangle {
        implicitHeight: 24
        radius: 6
        color: !control.enabled ? Theme.disabledFill : (control.down ? Qt.darker(control.tint, 1.2) : control.tint)
        border.width: control.enabled ? 0 : 1
        border.color: Theme.separator
        FocusRing {
            shown: control.visualFocus
            radius: 8
        }
    }
}
