pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Vorel.UI

// One discovered Ollama model: a click adds it as a configuration. Once added it carries a check mark,
// turns green and can no longer be pressed.
AbstractButton {
    id: chip
    required property string name
    required property bool added
    // Longer names elide.
    readonly property real maximumTextWidth: 320
    signal addRequested(string name)

    objectName: "ollamaChip:" + name
    enabled: !added
    implicitWidth: leftPadding + implicitContentWidth + rightPadding
    implicitHeight: topPadding + implicitContentHeight + bottomPadding
    leftPadding: 8
    rightPadding: 8
    topPadding: 4
    bottomPadding: 4
    hoverEnabled: true
    text: name
    Accessible.name: name
    Accessible.description: added ? "Added" : "Not added, press to add"
    ToolTip.visible: hovered && label.truncated
    ToolTip.text: name
    onClicked: {
        // Adding disables the chip, which would drop the keyboard focus back to the window's start:
        // it goes on to the next control instead (the next chip, usually).
        const hadFocus = activeFocus
        addRequested(name)
        if (hadFocus && !activeFocus) {
            const next = nextItemInFocusChain(true)
            if (next)
                next.forceActiveFocus(Qt.TabFocusReason)
        }
    }

    // Declared as a child and handed over by id: the controls defer building their contentItem, which ids
    // inside it defeat.
    contentItem: chipContent
    // Sized by bindings rather than by a positioner, so a hidden chip knows its size too: the chip list
    // measures the chip around an empty name on two hidden ones.
    Item {
        id: chipContent
        implicitWidth: (chip.added ? mark.implicitWidth + 4 : 0) + label.width
        implicitHeight: Math.max(chip.added ? mark.implicitHeight : 0, label.implicitHeight)
        Icon {
            id: mark
            anchors.verticalCenter: parent.verticalCenter
            visible: chip.added
            name: "checkmark"
            style: Theme.caption2
            color: Theme.green
        }
        Text {
            id: label
            anchors.verticalCenter: parent.verticalCenter
            x: chip.added ? mark.implicitWidth + 4 : 0
            width: Math.min(implicitWidth, chip.maximumTextWidth)
            text: chip.name
            textFormat: Text.PlainText
            elide: Text.ElideRight
            font: Theme.caption
            color: chip.added ? Theme.green : Theme.accent
        }
    }
    background: Rectangle {
        radius: 6
        color: chip.added ? Theme.opacity(Theme.green, 0.15)
                          : Theme.opacity(Theme.accent, chip.down ? 0.2 : 0.1)
    }
}
