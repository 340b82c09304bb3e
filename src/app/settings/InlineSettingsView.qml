pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vorel.UI
import Vorel.App

// Content of the main window's Settings tab: the section sidebar and the selected section. Only the
// selected section exists, so the new section loads afresh; leaving "API Keys" with a key typed but not
// saved asks first, and so does leaving the tab or the window (the main screen asks through the same
// guard). Every successful change of a section is reported once through configChanged; the store tells
// the rest of the application itself.
SplitView {
    id: root
    objectName: "inlineSettingsView"
    property DatabaseHandle database
    property MLXInferenceService mlxInference
    signal configChanged
    // The user may leave the tab for `target` (another tab, or -1 for the window closing): nothing typed
    // is lost, or they chose.
    signal leaveConfirmed(var target)
    readonly property InlineSettingsModel model: InlineSettingsModel {
        onConfigChanged: root.configChanged()
    }
    // The API key section while it is shown, for whoever leaves the tab.
    readonly property LeaveGuard leaveGuard: LeaveGuard {
        // Sections go by title; anything else leaves the tab.
        onLeave: target => {
            if (typeof target === "string")
                root.model.selectedSection = target
            else
                root.leaveConfirmed(target)
        }
    }
    function hasUnsavedKeys(): bool {
        return leaveGuard.keys !== null && leaveGuard.keys.hasUnsavedKeys
    }

    orientation: Qt.Horizontal

    Rectangle {
        objectName: "settingsSidebar"
        SplitView.minimumWidth: 160
        SplitView.preferredWidth: 160
        color: Theme.windowBackground

        Column {
            anchors.fill: parent
            topPadding: 8
            spacing: 0
            Repeater {
                model: root.model.sections
                delegate: AbstractButton {
                    id: entry
                    required property var modelData
                    readonly property bool selected: root.model.selectedSection === entry.modelData.title
                    objectName: "settingsSection" + entry.modelData.title.replace(/ /g, "")
                    width: parent.width
                    text: entry.modelData.title
                    hoverEnabled: true
                    leftPadding: 12
                    rightPadding: 12
                    topPadding: 8
                    bottomPadding: 8
                    onClicked: {
                        if (!entry.selected)
                            root.leaveGuard.request(entry.modelData.title)
                    }
                    // Return acts on the focused entry as Space does.
                    Keys.onReturnPressed: clicked()
                    Keys.onEnterPressed: clicked()
                    Accessible.name: text
                    contentItem: Row {
                        spacing: 0
                        Icon {
                            width: 20
                            anchors.verticalCenter: parent.verticalCenter
                            name: entry.modelData.icon
                            style: Theme.body
                            color: entry.selected ? Theme.accent : Theme.secondary
                        }
                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            text: entry.text
                            font: Theme.body
                            color: Theme.primary
                        }
                    }
                    background: Rectangle {
                        color: entry.selected ? Theme.opacity(Theme.accent, 0.12)
                                              : (entry.hovered ? Theme.opacity(Theme.gray, 0.1) : Theme.clear)
                        FocusRing {
                            anchors.margins: 1
                            shown: entry.visualFocus
                        }
                    }
                }
            }
        }
    }

    ColumnLayout {
        objectName: "settingsContent"
        SplitView.fillWidth: true
        spacing: 0

        RowLayout {
            Layout.fillWidth: true
            Layout.margins: Theme.padding
            spacing: 8
            Icon {
                name: root.model.selectedIcon
                style: Theme.title2
            }
            Text {
                objectName: "settingsSectionTitle"
                text: root.model.selectedSection
                font: Theme.bold(Theme.title2)
                color: Theme.primary
            }
            Item {
                Layout.fillWidth: true
            }
        }
        Divider {
            Layout.fillWidth: true
        }
        BoundLoader {
            objectName: "settingsSectionLoader"
            Layout.fillWidth: true
            Layout.fillHeight: true
            sourceComponent: root.model.selectedSection === "Models"
                             ? modelsSection
                             : (root.model.selectedSection === "Local Models" ? localSection : keysSection)
        }
    }

    Component {
        id: keysSection
        InlineAPIKeySection {
            id: keys
            database: root.database
            onSaved: root.model.report()
            Component.onCompleted: root.leaveGuard.keys = keys.model
        }
    }
    AlertView {
        objectName: "leaveSettingsAlert"
        alert: root.leaveGuard.alert
    }
    Component {
        id: modelsSection
        InlineLLMConfigSection {
            database: root.database
            onChanged: root.model.report()
        }
    }
    Component {
        id: localSection
        LocalModelsSection {
            database: root.database
            mlxInference: root.mlxInference
            onChanged: root.model.report()
        }
    }
}
