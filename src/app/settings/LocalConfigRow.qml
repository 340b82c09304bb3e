pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vorel.UI

// One stored local configuration: name and provider / model, a switch for taking part in runs, and
// delete (confirmed by the section first), followed by a divider.
Column {
    id: row
    required property string configId
    required property string name
    required property string detail
    required property bool isEnabled
    required property int index
    signal toggleRequested(string configId)
    signal deleteRequested(string configId)

    objectName: "localConfigRow" + index
    spacing: 0
    Accessible.role: Accessible.ListItem
    Accessible.name: name

    RowLayout {
        width: parent.width
        spacing: 8

        Column {
            Layout.fillWidth: true
            Layout.topMargin: 2
            Layout.bottomMargin: 2
            spacing: 2
            Text {
                width: parent.width
                text: row.name
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font: Theme.bold(Theme.body)
                color: Theme.primary
                HoverHandler {
                    id: nameHover
                }
                ToolTip.visible: nameHover.hovered && truncated
                ToolTip.text: row.name
            }
            Text {
                width: parent.width
                text: row.detail
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font: Theme.caption
                color: Theme.secondary
            }
        }
        IconButton {
            objectName: "localConfigToggle" + row.index
            text: row.isEnabled ? "Disable" : "Enable"
            symbol: row.isEnabled ? "eye.fill" : "eye.slash"
            tint: row.isEnabled ? Theme.green : Theme.secondary
            onClicked: row.toggleRequested(row.configId)
            // Every row has both; the spoken names say which configuration they act on.
            Accessible.name: text + " " + row.name
        }
        IconButton {
            objectName: "localConfigDelete" + row.index
            text: "Delete"
            symbol: "trash"
            style: Theme.caption
            tint: Theme.red
            onClicked: row.deleteRequested(row.configId)
            Accessible.name: text + " " + row.name
        }
    }
    Divider {
        width: parent.width
    }
}
