pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Vorel.UI

// A button of the result screens: an icon before its label, either plain (text in `tint`, no frame) or
// bordered (a light framed box). Screen readers hear the label.
AbstractButton {
    id: control
    property string symbol
    property bool bordered: false
    property color tint: bordered ? Theme.primary : Theme.accent
    property font style: Theme.body

    hoverEnabled: true
    focusPolicy: Qt.StrongFocus
    horizontalPadding: bordered ? 8 : 2
    verticalPadding: bordered ? 3 : 1
    Accessible.name: text
    // Return acts on the focused button as Space does.
    Keys.onReturnPressed: clicked()
    Keys.onEnterPressed: clicked()

    contentItem: Row {
        spacing: 4
        opacity: control.enabled ? (control.down ? 0.6 : 1) : 0.4
        Icon {
            anchors.verticalCenter: parent.verticalCenter
            visible: control.symbol !== ""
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
        implicitHeight: control.bordered ? 22 : 0
        radius: 5
        color: !control.bordered ? Theme.clear
                                 : (control.down ? Theme.opacity(Theme.gray, 0.2) : Theme.controlBackground)
        border.width: control.bordered || control.visualFocus ? 1 : 0
        border.color: control.visualFocus ? Theme.accent : Theme.separator
    }
}
