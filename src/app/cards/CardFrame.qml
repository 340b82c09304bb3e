pragma ComponentBehavior: Bound
import QtQuick
import Vorel.UI

// The frame every card of the strip shares: a rounded, filled box whose header band is tinted up to
// `headerHeight`, with the outline drawn over the content so nothing inside covers the rounded corners.
Item {
    id: frame
    property color fill: Theme.clear
    property color headerFill: Theme.clear
    property real headerHeight: 0
    property color stroke: Theme.separator
    property real strokeWidth: 1
    default property alias content: inner.data

    Rectangle {
        anchors.fill: parent
        radius: Theme.cornerRadius
        color: frame.fill
    }
    // The band in two pieces that do not overlap, so a translucent tint stays even: the rounded top
    // corners, then the square rest.
    Item {
        width: frame.width
        height: Theme.cornerRadius
        clip: true
        Rectangle {
            width: parent.width
            height: 2 * Theme.cornerRadius
            radius: Theme.cornerRadius
            color: frame.headerFill
        }
    }
    Rectangle {
        y: Theme.cornerRadius
        width: frame.width
        height: Math.max(0, frame.headerHeight - Theme.cornerRadius)
        color: frame.headerFill
    }
    Item {
        id: inner
        anchors.fill: parent
    }
    Rectangle {
        anchors.fill: parent
        radius: Theme.cornerRadius
        color: Theme.clear
        border.color: frame.stroke
        border.width: frame.strokeWidth
    }
}
