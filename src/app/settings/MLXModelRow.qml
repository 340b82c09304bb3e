pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vorel.UI
import Vorel.App

// One "mlx" configuration with the control its `control` role names: Loaded (with "Unload"), Load, or
// Loading (nothing to press).
RowLayout {
    id: row
    required property string name
    required property string modelId
    required property int control
    required property int index
    signal loadRequested
    signal unloadRequested

    objectName: "mlxModelRow" + index
    spacing: 8
    Accessible.role: Accessible.ListItem
    Accessible.name: name

    Column {
        Layout.fillWidth: true
        Layout.topMargin: 4
        Layout.bottomMargin: 4
        Text {
            width: parent.width
            text: row.name
            textFormat: Text.PlainText
            elide: Text.ElideRight
            font: Theme.headline
            color: Theme.primary
            HoverHandler {
                id: nameHover
            }
            ToolTip.visible: nameHover.hovered && truncated
            ToolTip.text: row.name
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
        objectName: "mlxLoaded" + row.index
        visible: row.control === ConfigListModel.Loaded
        spacing: 4
        Dot {
            anchors.verticalCenter: parent.verticalCenter
            diameter: 8
            color: Theme.green
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: "Loaded"
            font: Theme.caption
            color: Theme.green
        }
    }
    Button {
        objectName: "mlxUnload" + row.index
        visible: row.control === ConfigListModel.Loaded
        text: "Unload"
        font: Theme.caption
        palette.buttonText: Theme.red
        // Every row has one; the spoken name says which model it acts on.
        Accessible.name: text + " " + row.name
        onClicked: row.unloadRequested()
    }
    ProminentButton {
        objectName: "mlxLoad" + row.index
        visible: row.control === ConfigListModel.Load
        text: "Load"
        Accessible.name: text + " " + row.name
        onClicked: row.loadRequested()
    }
    Row {
        objectName: "mlxRowLoading" + row.index
        visible: row.control === ConfigListModel.Loading
        spacing: 4
        Spinner {
            anchors.verticalCenter: parent.verticalCenter
            running: parent.visible
            width: 18
            height: 18
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: "Loading..."
            font: Theme.caption
            color: Theme.secondary
        }
    }
}
