pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Vorel.UI

// A checkbox's box with an edge that reads on every palette: the style's own edge all but vanishes on a
// dark one. Filled with the accent and a check mark while ticked.
Rectangle {
    // The checkbox it belongs to.
    property CheckBox control

    implicitWidth: 14
    implicitHeight: 14
    x: control ? control.leftPadding : 0
    y: control ? control.topPadding + (control.availableHeight - height) / 2 : 0
    radius: 3
    color: control && control.checked ? Theme.accent : Theme.controlBackground
    border.color: control && control.checked ? Theme.accent : Theme.fieldBorder
    opacity: control && !control.enabled ? 0.5 : 1

    FocusRing {
        shown: parent.control !== null && parent.control.visualFocus
    }

    Icon {
        anchors.centerIn: parent
        visible: parent.control && parent.control.checked
        name: "checkmark"
        style: Theme.caption
        color: Theme.accentText
    }
}
