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
    signal addRequested(string name)

    objectName: "ollamaChip:" + name
    enabled: !added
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
    onClicked: addRequested(name)

    contentItem: Row {
        spacing: 4
        Icon {
            anchors.verticalCenter: parent.verticalCenter
            visible: chip.added
            name: "checkmark"
            style: Theme.caption2
            color: Theme.green
        }
        Text {
            id: label
            anchors.verticalCenter: parent.verticalCenter
            width: Math.min(implicitWidth, 320)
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
