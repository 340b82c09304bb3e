pragma ComponentBehavior: Bound
import QtQuick
import Vorel.UI

// A group box: a title above a rounded, lightly filled box that holds the content.
Column {
    id: card
    default property alias content: body.data
    property string title
    property real contentPadding: 8

    spacing: 4

    Text {
        visible: card.title !== ""
        text: card.title
        font: Theme.headline
        color: Theme.primary
    }
    Rectangle {
        width: card.width
        height: body.childrenRect.height + 2 * card.contentPadding
        radius: Theme.cornerRadius
        color: Theme.opacity(Theme.gray, 0.08)
        border.color: Theme.separator
        border.width: 1

        Item {
            id: body
            x: card.contentPadding
            y: card.contentPadding
            width: parent.width - 2 * card.contentPadding
            height: childrenRect.height
        }
    }
}
