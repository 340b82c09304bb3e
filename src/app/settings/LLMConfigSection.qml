pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vorel.UI
import Vorel.App

// The "Models" tab of the settings window: every configuration in load order, a click on a row edits
// it. Reports nothing; other screens see the changes when they load again.
ColumnLayout {
    id: root
    objectName: "llmConfigSection"
    property DatabaseHandle database
    readonly property LLMConfigSectionModel model: LLMConfigSectionModel {
        database: root.database
    }

    spacing: 0

    ListView {
        objectName: "windowConfigList"
        Layout.fillWidth: true
        Layout.fillHeight: true
        clip: true
        model: root.model.rows
        ScrollBar.vertical: ScrollBar {}
        delegate: Item {
            id: entry
            required property string configId
            required property string name
            required property string providerName
            required property color providerColor
            required property string modelId
            required property bool isEnabled
            objectName: "windowConfigRow_" + configId
            width: ListView.view.width
            implicitHeight: line.implicitHeight + 12
            Accessible.role: Accessible.ListItem
            Accessible.name: name

            MouseArea {
                anchors.fill: parent
                onClicked: editDialog.openFor(root.model.config(entry.configId))
            }
            RowLayout {
                id: line
                anchors.fill: parent
                anchors.leftMargin: Theme.padding
                anchors.rightMargin: Theme.padding
                spacing: 8
                Dot {
                    diameter: 8
                    color: entry.providerColor
                }
                Column {
                    Layout.fillWidth: true
                    spacing: 2
                    RowLayout {
                        width: parent.width
                        spacing: 6
                        ElidedLabel {
                            Layout.maximumWidth: parent.width - (disabledBadge.visible ? disabledBadge.width + 6 : 0)
                            text: entry.name
                            font: Theme.headline
                        }
                        Badge {
                            id: disabledBadge
                            visible: !entry.isEnabled
                            text: "Disabled"
                        }
                        Item {
                            Layout.fillWidth: true
                        }
                    }
                    ElidedLabel {
                        width: parent.width
                        text: entry.providerName + " / " + entry.modelId
                        font: Theme.caption
                        color: Theme.secondary
                    }
                }
                Button {
                    objectName: "windowEditConfig_" + entry.configId
                    text: "Edit"
                    flat: true
                    font: Theme.body
                    palette.buttonText: Theme.accent
                    onClicked: editDialog.openFor(root.model.config(entry.configId))
                    // Every row has both; the spoken names say which configuration they act on.
                    Accessible.name: text + " " + entry.name
                }
                Button {
                    objectName: "windowDeleteConfig_" + entry.configId
                    text: "Delete"
                    flat: true
                    font: Theme.body
                    palette.buttonText: Theme.red
                    onClicked: root.model.deleteConfig(entry.configId)
                    Accessible.name: text + " " + entry.name
                }
            }
        }
    }

    Divider {
        Layout.fillWidth: true
    }
    RowLayout {
        Layout.fillWidth: true
        Layout.margins: Theme.padding
        Item {
            Layout.fillWidth: true
        }
        ProminentButton {
            objectName: "windowAddModelButton"
            text: "Add Model"
            onClicked: addDialog.openForAdd()
            Accessible.name: text
        }
    }

    AddLLMConfigDialog {
        id: addDialog
        database: root.database
        onSaved: root.model.loadConfigs()
    }
    EditLLMConfigDialog {
        id: editDialog
        database: root.database
        onSaved: root.model.loadConfigs()
    }

    Component.onCompleted: model.loadConfigs()
}
