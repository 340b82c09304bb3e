pragma ComponentBehavior: Bound
import QtQuick
import Vorel.UI

// The background of a text field or text area: the palette's base inside an edge that can be seen on
// light and dark palettes alike, the accent around it while the field has the focus.
Rectangle {
    // The field it frames.
    property Item control

    implicitWidth: 120
    implicitHeight: 24
    radius: 3
    color: control && !control.enabled ? Theme.windowBackground : Theme.controlBackground
    border.width: control && control.activeFocus ? 2 : 1
    border.color: control && control.activeFocus ? Theme.accent : Theme.fieldBorder
}
