pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Vorel.UI

// A small round arrow button at an end of the strip's scroll bar: the icon on a translucent disc with a
// thin outline and a soft shadow. Its `text` is what a screen reader says.
AbstractButton {
    id: control
    property string symbol

    padding: 4
    // A disc: as wide as it is tall, whatever the glyph's own proportions.
    implicitWidth: contentItem.implicitHeight + 2 * padding
    implicitHeight: implicitWidth
    hoverEnabled: true
    focusPolicy: Qt.StrongFocus
    Accessible.name: text
    // Return acts on the focused button as Space does.
    Keys.onReturnPressed: clicked()
    Keys.onEnterPressed: clicked()

    contentItem: Icon {
        name: control.symbol
        style: Theme.semibold(Theme.body)
        color: Theme.primary
        opacity: control.down ? 0.6 : 1
    }
    background: Item {
        // The shadow: a slightly larger, faint disc one point lower, standing in for a 3-point blur.
        Rectangle {
            x: -1
            y: 0
            width: parent.width + 2
            height: parent.height + 2
            radius: width / 2
            color: Theme.shadow
        }
        Rectangle {
            anchors.fill: parent
            radius: width / 2
            color: control.hovered ? Theme.thickMaterial : Theme.thinMaterial
            border.width: control.visualFocus ? 2 : 1
            border.color: control.visualFocus ? Theme.accent : Theme.opacity(Theme.secondary, 0.25)
        }
    }
}
