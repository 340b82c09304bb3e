pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vorel.UI
import Vorel.App

// One hosted provider in the Settings tab: status, key page, the masked key field with its own "Save",
// and the sticky exclusion. The status follows the text in the field, saved or not.
GroupCard {
    id: row
    required property string provider
    required property string displayName
    required property color providerColor
    required property url keyPage
    required property string key
    required property bool isExcluded
    required property string status
    required property string statusSymbol
    required property string statusTint
    required property bool keyHasLooseEnds
    property InlineAPIKeySectionModel section

    objectName: "apiKeyRow_" + provider

    Column {
        width: parent.width
        spacing: 8

        RowLayout {
            width: parent.width
            spacing: 6
            Dot {
                diameter: 10
                color: row.providerColor
            }
            Text {
                text: row.displayName
                font: Theme.headline
                color: Theme.primary
            }
            Row {
                objectName: "keyStatus_" + row.provider
                spacing: 3
                Icon {
                    anchors.verticalCenter: parent.verticalCenter
                    name: row.statusSymbol
                    style: Theme.caption
                    color: Theme[row.statusTint]
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: row.status
                    font: Theme.caption
                    color: Theme[row.statusTint]
                }
            }
            Item {
                Layout.fillWidth: true
            }
            AbstractButton {
                id: getKey
                objectName: "getKey_" + row.provider
                text: "Get API Key"
                hoverEnabled: true
                onClicked: Qt.openUrlExternally(row.keyPage)
                // Ten rows carry the same label; the spoken one says whose page opens.
                Accessible.name: "Get " + row.displayName + " API key"
                contentItem: Row {
                    spacing: 3
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: "Get API Key"
                        font: Theme.caption
                        color: Theme.accent
                    }
                    Icon {
                        anchors.verticalCenter: parent.verticalCenter
                        name: "arrow.up.right.square"
                        style: Theme.caption
                        color: Theme.accent
                    }
                }
                background: Item {
                    FocusRing {
                        shown: getKey.visualFocus
                    }
                }
            }
        }

        RowLayout {
            width: parent.width
            spacing: 8
            MaskedField {
                objectName: "keyField_" + row.provider
                Layout.fillWidth: true
                placeholderText: "Paste API key here"
                font: Theme.body
                text: row.key
                onTextEdited: row.section.setKey(row.provider, text)
                onAccepted: row.section.saveKey(row.provider)
                spokenName: row.displayName + " API key"
            }
            ProminentButton {
                objectName: "saveKey_" + row.provider
                text: "Save"
                font: Theme.callout
                onClicked: row.section.saveKey(row.provider)
                Accessible.name: "Save " + row.displayName + " key"
            }
        }

        Text {
            objectName: "keyHint_" + row.provider
            visible: row.keyHasLooseEnds
            text: "The key has spaces or a line break at its ends"
            font: Theme.caption
            color: Theme.orange
        }

        CheckBox {
            id: exclusion
            objectName: "excludeCheck_" + row.provider
            text: "Exclude this provider from runs (sticky)"
            font: Theme.caption
            padding: 0
            checked: row.isExcluded
            onToggled: row.section.setExcluded(row.provider, checked)
            Accessible.name: "Exclude " + row.displayName + " from runs (sticky)"
            indicator: CheckBoxIndicator {
                control: exclusion
            }
            contentItem: Text {
                leftPadding: exclusion.indicator.width + exclusion.spacing
                verticalAlignment: Text.AlignVCenter
                text: exclusion.text
                font: exclusion.font
                color: Theme.secondary
            }
        }
    }
}
