pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vorel.UI
import Vorel.App

// The "API Keys" tab of the settings window: a masked field per hosted provider and one "Save All",
// which skips empty fields. Reports nothing; other screens see the keys when they load again.
ColumnLayout {
    id: root
    objectName: "apiKeySection"
    property DatabaseHandle database
    readonly property APIKeySectionModel model: APIKeySectionModel {
        database: root.database
    }

    spacing: 0

    ScrollView {
        id: scroll
        Layout.fillWidth: true
        Layout.fillHeight: true
        contentWidth: availableWidth
        ScrollBar.vertical.policy: ScrollBar.AsNeeded

        // Tabbing through the fields scrolls each one into view as it takes the focus.
        FocusReveal {
            view: scroll.contentItem
        }

        Column {
            width: scroll.availableWidth
            padding: Theme.padding
            spacing: 12
            Repeater {
                model: root.model.keyRows
                delegate: Column {
                    id: entry
                    required property string provider
                    required property string displayName
                    required property string key
                    required property bool keyHasLooseEnds
                    width: scroll.availableWidth - 2 * Theme.padding
                    spacing: 4
                    Text {
                        text: entry.displayName
                        font: Theme.headline
                        color: Theme.primary
                    }
                    RowLayout {
                        width: parent.width
                        spacing: 8
                        Text {
                            text: "API Key"
                            font: Theme.body
                            color: Theme.primary
                        }
                        MaskedField {
                            objectName: "windowKeyField_" + entry.provider
                            Layout.fillWidth: true
                            placeholderText: "API Key"
                            font: Theme.body
                            text: entry.key
                            onTextEdited: root.model.setKey(entry.provider, text)
                            spokenName: entry.displayName + " API key"
                        }
                    }
                    Text {
                        visible: entry.keyHasLooseEnds
                        text: "The key has spaces or a line break at its ends"
                        font: Theme.caption
                        color: Theme.orange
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
        spacing: 8
        Item {
            Layout.fillWidth: true
        }
        Text {
            objectName: "savedLabel"
            visible: root.model.saved
            text: "Saved!"
            font: Theme.caption
            color: Theme.green
        }
        ProminentButton {
            objectName: "saveAllButton"
            text: "Save All"
            onClicked: root.model.saveKeys()
            Accessible.name: text
        }
    }

    Component.onCompleted: model.loadKeys()
}
