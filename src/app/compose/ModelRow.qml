pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Vorel.UI

// One configuration of the model picker: the selection mark, name and model id, the reason it cannot
// run, the variant badges and the temperature. A row that cannot run is dimmed and does not toggle.
AbstractButton {
    id: row
    property string name
    property string modelId
    property bool isSelected: false
    property string unrunnableReason
    property string sweepBadge
    property bool thinkingBadge: false
    property string temperatureText
    signal toggle

    readonly property bool runnable: unrunnableReason === ""
    // Whether the pointer rests on a row with something to tell: why it cannot run, or its name cut short.
    readonly property bool tells: hovered && (!runnable || nameText.truncated)

    // Checkable so that it is announced as a check box.
    checkable: true
    checked: isSelected
    hoverEnabled: true
    focusPolicy: runnable ? Qt.StrongFocus : Qt.NoFocus
    leftPadding: Theme.padding
    rightPadding: Theme.padding
    topPadding: 6
    bottomPadding: 6
    opacity: runnable ? 1 : 0.45
    text: name + ", " + modelId
    Accessible.role: Accessible.CheckBox
    Accessible.name: text
    Accessible.checkable: runnable
    Accessible.checked: isSelected
    Accessible.description: unrunnableReason
    Accessible.onPressAction: if (row.runnable) row.toggle()
    Accessible.onToggleAction: if (row.runnable) row.toggle()
    // Clicks, keys and a screen reader's toggle all flip `checked` first; the selection in the picker
    // model is what the row then shows.
    onToggled: {
        if (row.runnable && row.checked !== row.isSelected)
            row.toggle()
        row.checked = Qt.binding(() => row.isSelected)
    }

    // The reason why the row cannot run; otherwise the full name when it is cut short. Drawn here rather
    // than by the attached tooltip, whose label would read markup in a name. Made only while the pointer
    // is on a row with something to tell: a tooltip made ahead for every row of the list held about 1 MB.
    BoundLoader {
        anchors.fill: parent
        active: row.tells
        sourceComponent: Item {
            ToolTip {
                objectName: "modelRowToolTip"
                delay: 500
                visible: row.tells
                contentItem: Text {
                    text: row.runnable ? row.name : row.unrunnableReason
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font: Theme.caption
                    color: Theme.primary
                }
                background: Rectangle {
                    color: Theme.controlBackground
                    border.color: Theme.separator
                    radius: 4
                }
            }
        }
    }

    // Declared as a child and handed over by id: the controls defer building their contentItem, which ids
    // inside it defeat.
    contentItem: rowContent
    Item {
        id: rowContent
        implicitHeight: Math.max(labels.implicitHeight, mark.implicitHeight)

        Icon {
            id: mark
            anchors.left: parent.left
            anchors.verticalCenter: parent.verticalCenter
            name: row.isSelected ? "checkmark.circle.fill" : "circle"
            style: Theme.title3
            color: row.isSelected ? Theme.accent : Theme.secondary
        }
        Column {
            id: labels
            anchors.left: mark.right
            anchors.leftMargin: 8
            anchors.right: trailing.left
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            Text {
                id: nameText
                width: parent.width
                text: row.name
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font: Theme.body
                color: Theme.primary
            }
            Text {
                width: parent.width
                text: row.modelId
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font: Theme.caption
                color: Theme.secondary
            }
        }
        Row {
            id: trailing
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            spacing: 6
            Badge {
                objectName: "reasonBadge"
                visible: !row.runnable
                anchors.verticalCenter: parent.verticalCenter
                text: row.unrunnableReason
                style: Theme.bold(Theme.caption2)
                tint: Theme.secondary
            }
            // The variant badges show only while a variation is on: made then, not for every row.
            BoundLoader {
                active: row.sweepBadge !== ""
                visible: active
                anchors.verticalCenter: parent.verticalCenter
                sourceComponent: Badge {
                    objectName: "sweepBadge"
                    text: row.sweepBadge
                    style: Theme.bold(Theme.caption2)
                    tint: Theme.orange
                }
            }
            BoundLoader {
                active: row.thinkingBadge
                visible: active
                anchors.verticalCenter: parent.verticalCenter
                sourceComponent: Badge {
                    objectName: "thinkingBadge"
                    symbol: "brain"
                    style: Theme.caption2
                    tint: Theme.purple
                }
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: row.temperatureText
                font: Theme.monospaced(Theme.caption)
                color: Theme.secondary
            }
        }
    }
    background: Rectangle {
        color: row.isSelected ? Theme.opacity(Theme.accent, 0.08) : Theme.clear
        border.width: row.visualFocus ? 1 : 0
        border.color: Theme.accent
    }
}
