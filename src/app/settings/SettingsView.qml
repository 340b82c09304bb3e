pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vorel.UI
import Vorel.App

// Content of the settings window: a header with the tab's title and a close button, then the tabs.
// Leaving the "API Keys" tab, or the window, with a key typed but not saved asks first.
ColumnLayout {
    id: root
    objectName: "settingsView"
    property DatabaseHandle database
    property MLXInferenceService mlxInference
    signal closeRequested
    // The window may close: nothing typed is lost, or the user chose.
    signal closeConfirmed

    readonly property SettingsViewModel model: SettingsViewModel {}
    readonly property LeaveGuard leaveGuard: LeaveGuard {
        onLeave: target => {
            if (target < 0)
                root.closeConfirmed()
            else
                root.model.currentIndex = target
        }
        onStayed: tabBar.currentIndex = root.model.currentIndex
    }
    // Asked by the window before it closes: closeConfirmed follows once the user chose.
    function hasUnsavedKeys(): bool {
        return leaveGuard.keys !== null && leaveGuard.keys.hasUnsavedKeys
    }
    function requestClose() {
        leaveGuard.request(-1)
    }

    spacing: 0

    RowLayout {
        Layout.fillWidth: true
        Layout.leftMargin: 16
        Layout.rightMargin: 16
        Layout.topMargin: 12
        Layout.bottomMargin: 4
        Text {
            objectName: "settingsTitle"
            text: root.model.currentTitle
            font: Theme.headline
            color: Theme.primary
        }
        Item {
            Layout.fillWidth: true
        }
        IconButton {
            objectName: "settingsCloseButton"
            text: "Close"
            symbol: "xmark.circle.fill"
            style: Theme.title2
            tint: Theme.secondary
            onClicked: root.closeRequested()
        }
    }

    TabBar {
        id: tabBar
        objectName: "settingsTabBar"
        Layout.alignment: Qt.AlignHCenter
        currentIndex: root.model.currentIndex
        // The bar moves at once; the tab follows when the guard lets it.
        onCurrentIndexChanged: {
            if (currentIndex !== root.model.currentIndex)
                root.leaveGuard.request(currentIndex)
        }
        Repeater {
            model: root.model.tabs
            delegate: TabButton {
                id: tab
                required property var modelData
                required property int index
                objectName: "settingsTab" + index
                text: tab.modelData.title
                Accessible.name: text
                width: implicitWidth
                leftPadding: 12
                rightPadding: 12
                contentItem: Row {
                    spacing: 6
                    Icon {
                        anchors.verticalCenter: parent.verticalCenter
                        name: tab.modelData.icon
                        style: Theme.body
                        color: tab.checked ? Theme.accent : Theme.secondary
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: tab.text
                        font: Theme.body
                        color: Theme.primary
                    }
                }
                // The style draws no focus on tabs.
                FocusRing {
                    anchors.margins: 2
                    shown: tab.visualFocus
                }
            }
        }
    }

    // A tab's content exists while it is shown, so each tab loads its data when it appears.
    StackLayout {
        objectName: "settingsStack"
        Layout.fillWidth: true
        Layout.fillHeight: true
        currentIndex: root.model.currentIndex
        BoundLoader {
            objectName: "apiKeySectionFrame"
            active: root.model.currentTab === SettingsViewModel.APIKeys
            sourceComponent: APIKeySection {
                id: keys
                database: root.database
                Component.onCompleted: root.leaveGuard.keys = keys.model
            }
        }
        BoundLoader {
            objectName: "llmConfigSectionFrame"
            active: root.model.currentTab === SettingsViewModel.Models
            sourceComponent: LLMConfigSection {
                database: root.database
            }
        }
        BoundLoader {
            objectName: "mlxConfigSectionFrame"
            active: root.model.currentTab === SettingsViewModel.MLXLocal
            sourceComponent: MLXConfigSection {
                database: root.database
                mlxInference: root.mlxInference
            }
        }
    }

    AlertView {
        objectName: "leaveSettingsWindowAlert"
        alert: root.leaveGuard.alert
    }
}
