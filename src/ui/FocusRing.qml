pragma ComponentBehavior: Bound
import QtQuick
import Vorel.UI

// The ring drawn around a control while it has keyboard focus, for controls whose own look shows none.
// Put it inside the control (or its background) with `shown: control.visualFocus`; it sits just outside
// the parent so it stays visible on filled buttons.
Rectangle {
    property bool shown: false

    anchors.fill: parent
    anchors.margins: -2
    visible: shown
    radius: 5
    color: Theme.clear
    border.width: 2
    border.color: Theme.accent
}
