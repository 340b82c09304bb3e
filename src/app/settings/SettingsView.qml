// Not a bound component: Qt 6.4's Loader makes a context of its own for what it loads, which a bound
// component refuses.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vorel.UI
import Vorel.App

// Content of the settings window: a header with the tab's title and a close button, then the tabs.
ColumnLayout {
    id: root
    objectName: "settingsView"
    property DatabaseHandle database
    property MLXInferenceService mlxInference
    signal closeRequested

    readonly property var tabs: [
        { title: "API Keys", icon: "key" },
        { title: "Models", icon: "cpu" },
        { title: "MLX Local", icon: "desktopcomputer" }
    ]
    readonly property string selectedTitle: tabs[tabBar.currentIndex].title

    spacing: 0

    RowLayout {
        Layout.fillWidth: true
        Layout.leftMargin: 16
        Layout.rightMargin: 16
        Layout.topMargin: 12
        Layout.bottomMargin: 4
        Text {
            objectName: "settingsTitle"
            text: root.selectedTitle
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
        Repeater {
            model: root.tabs
            delegate: TabButton {
                id: tab
                required property var modelData
                required property int index
                objectName: "settingsTab" + index
                text: modelData.title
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
        currentIndex: tabBar.currentIndex
        Loader {
            objectName: "apiKeySectionFrame"
            active: tabBar.currentIndex === 0
            sourceComponent: APIKeySection {
                database: root.database
            }
        }
        Loader {
            objectName: "llmConfigSectionFrame"
            active: tabBar.currentIndex === 1
            sourceComponent: LLMConfigSection {
                database: root.database
            }
        }
        Loader {
            objectName: "mlxConfigSectionFrame"
            active: tabBar.currentIndex === 2
            sourceComponent: MLXConfigSection {
                database: root.database
                mlxInference: root.mlxInference
            }
        }
    }
}
