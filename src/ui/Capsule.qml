pragma ComponentBehavior: Bound
import QtQuick
import Vorel.UI

// A capsule-shaped background around a child item, padded horizontally more than vertically.
Rectangle {
    id: capsule
    default property alias content: holder.data
    property real horizontalPadding: 8
    property real verticalPadding: 3

    implicitWidth: holder.childrenRect.width + 2 * horizontalPadding
    implicitHeight: holder.childrenRect.height + 2 * verticalPadding
    radius: height / 2
    color: Theme.opacity(Theme.gray, 0.15)

    Item {
        id: holder
        x: capsule.horizontalPadding
        y: capsule.verticalPadding
        width: childrenRect.width
        height: childrenRect.height
    }
}
