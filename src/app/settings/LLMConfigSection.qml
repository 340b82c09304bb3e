pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vorel.UI
import Vorel.App

// The "Models" tab of the settings window: every configuration in load order, a click on a row edits
// it, a deletion is confirmed first. The compose screen and the key bar follow every stored change at
// once. Every row is built, so Tab reaches all of them.
ColumnLayout {
    id: root
    objectName: "llmConfigSection"
    property DatabaseHandle database
    readonly property LLMConfigSectionModel model: LLMConfigSectionModel {
        database: root.database
    }

    spacing: 0

    ScrollView {
        id: list
        objectName: "windowConfigList"
        readonly property int count: rows.count
        Layout.fillWidth: true
        Layout.fillHeight: true
        contentWidth: availableWidth
        clip: true

        FocusReveal {
            view: list.contentItem
        }

        Column {
            width: list.availableWidth
            Repeater {
                id: rows
                model: root.model.rows
                delegate: Item {
                    id: entry
                    required property string configId
                    required property string name
                    required property string providerName
                    required property color providerColor
                    required property string modelId
                    required property string priceText
                    required property string priceDescription
                    required property bool isEnabled
                    objectName: "windowConfigRow_" + configId
                    width: list.availableWidth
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
                        Text {
                            objectName: "windowConfigPrice_" + entry.configId
                            visible: entry.priceText !== ""
                            text: entry.priceText
                            font: Theme.monospaced(Theme.caption)
                            color: Theme.secondary
                            Accessible.role: Accessible.StaticText
                            Accessible.name: entry.priceDescription
                        }
                        Button {
                            objectName: "windowEditConfig_" + entry.configId
                            text: "Edit"
                            flat: true
                            font: Theme.body
                            palette.buttonText: Theme.accent
                            onClicked: editDialog.openFor(root.model.config(entry.configId))
                            Keys.onReturnPressed: clicked()
                            Keys.onEnterPressed: clicked()
                            // Every row has both; the spoken names say which configuration they act on.
                            Accessible.name: text + " " + entry.name
                        }
                        Button {
                            objectName: "windowDeleteConfig_" + entry.configId
                            text: "Delete"
                            flat: true
                            font: Theme.body
                            palette.buttonText: Theme.red
                            onClicked: root.model.requestDelete(entry.configId)
                            Keys.onReturnPressed: clicked()
                            Keys.onEnterPressed: clicked()
                            Accessible.name: text + " " + entry.name
                        }
                    }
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
        // What "Restore Default Models" did; empty (and only a spacer) before.
        Text {
            objectName: "windowRestoreDefaultsResult"
            Layout.fillWidth: true
            text: root.model.restoreText
            elide: Text.ElideRight
            font: Theme.caption
            color: Theme.secondary
        }
        Button {
            objectName: "windowRestoreDefaultsButton"
            text: "Restore Default Models"
            font: Theme.body
            Accessible.name: text
            onClicked: root.model.restoreDefaults()
            Keys.onReturnPressed: clicked()
            Keys.onEnterPressed: clicked()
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
        onSaved: root.model.reloadAfterSave()
    }
    EditLLMConfigDialog {
        id: editDialog
        database: root.database
        onSaved: root.model.reloadAfterSave()
    }
    AlertView {
        objectName: "windowDeleteConfirmation"
        alert: root.model.confirmation
    }

    Component.onCompleted: model.loadConfigs()
}
