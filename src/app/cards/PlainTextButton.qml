pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Vorel.UI

// A text button in plain style (tinted text, no frame) or, with `bordered`, in a light framed box; an
// optional symbol goes before the text. Its accessible name is its label.
AbstractButton {
    id: control
    property color tint: Theme.accent
    property string symbol: ""
    property bool bordered: false
    property font style: Theme.body

    hoverEnabled: true
    focusPolicy: Qt.StrongFocus
    padding: bordered ? 4 : 2
    horizontalPadding: bordered ? 10 : 2
    font: style
    Accessible.name: text
    // Return acts on the focused button as Space does.
    Keys.onReturnPressed: clicked()
    Keys.onEnterPressed: clicked()

    contentItem: Row {
        spacing: 4
        opacity: control.down ? 0.6 : (control.enabled ? 1 : 0.4)
        Icon {
            visible: control.symbol !== ""
            anchors.verticalCenter: parent.verticalCenter
            name: control.symbol
            style: control.style
            color: control.tint
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: control.text
            font: control.style
            color: control.tint
        }
    }
    background: Rectangle {
        visible: control.bordered || control.visualFocus
        radius: 5
        color: control.bordered ? (control.down ? Theme.separator : Theme.controlBackground) : Theme.clear
        border.width: 1
        border.color: control.visualFocus ? Theme.accent : Theme.separator
    }
}
