pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Vorel.UI

// One variation switch as a tile: the symbol and label above a detail line; accent-filled while on.
AbstractButton {
    id: tile
    property string label
    property string symbol
    property string detail
    property bool isOn: false
    signal switched(bool on)

    checkable: true
    checked: isOn
    hoverEnabled: true
    focusPolicy: Qt.StrongFocus
    leftPadding: 10
    rightPadding: 10
    topPadding: 6
    bottomPadding: 6
    text: label
    Accessible.role: Accessible.CheckBox
    Accessible.name: label
    Accessible.description: detail
    Accessible.checkable: true
    Accessible.checked: isOn
    Accessible.onPressAction: tile.switched(!tile.isOn)
    Accessible.onToggleAction: tile.switched(!tile.isOn)
    // Clicks, keys and a screen reader's toggle all flip `checked` first; the bound value is what the
    // tile then shows.
    onToggled: {
        tile.switched(tile.checked)
        tile.checked = Qt.binding(() => tile.isOn)
    }

    contentItem: Column {
        spacing: 2
        Row {
            spacing: 4
            Icon {
                anchors.verticalCenter: parent.verticalCenter
                name: tile.symbol
                style: Theme.caption
                color: tile.isOn ? Theme.accentText : Theme.primary
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: tile.label
                font: Theme.bold(Theme.caption)
                color: tile.isOn ? Theme.accentText : Theme.primary
            }
        }
        Text {
            text: tile.detail
            font: Theme.caption2
            color: tile.isOn ? Theme.opacity(Theme.accentText, 0.7) : Theme.secondary
        }
    }
    background: Rectangle {
        radius: 8
        color: tile.isOn ? Theme.accent : Theme.controlBackground
        border.width: tile.visualFocus ? 2 : 1
        border.color: tile.isOn || tile.visualFocus ? Theme.accent : Theme.opacity(Theme.secondary, 0.3)
    }
}
