pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vorel.UI
import Vorel.App

// The main screen: the tab sidebar with the key status bar, and the selected tab's screen beside it.
SplitView {
    id: root
    objectName: "mainView"
    property DatabaseHandle database
    property MLXInferenceService mlxInference
    readonly property MainViewModel model: MainViewModel {}

    // The window may close: nothing typed in the Settings tab is lost, or the user chose.
    signal closeConfirmed

    orientation: Qt.Horizontal

    // Every change of tab comes through here: leaving Settings with a key typed but not saved asks first.
    function selectTab(tab) {
        if (tab === root.model.selectedTab)
            return
        const settings = root.shownSettings()
        if (settings)
            settings.leaveGuard.request(tab)
        else
            root.model.selectedTab = tab
    }
    function hasUnsavedKeys(): bool {
        const settings = root.shownSettings()
        return settings !== null && settings.hasUnsavedKeys()
    }
    // Asked by the window before it closes: closeConfirmed follows once the user chose.
    function requestClose() {
        const settings = root.shownSettings()
        if (settings)
            settings.leaveGuard.request(-1)
        else
            root.closeConfirmed()
    }
    // The settings screen (an InlineSettingsView) while its tab is selected.
    function shownSettings() {
        return root.model.selectedTab === MainViewModel.Settings ? detailLoader.item : null
    }

    // The keyboard goes with the tab: a hidden screen must never keep it, or what is typed next (a key
    // meant for Settings, say) lands in the hidden prompt. The compose screen takes back the control it
    // had, the prompt the first time; a screen made afresh starts on its first control.
    function focusShownScreen() {
        if (root.model.selectedTab === MainViewModel.Compose) {
            composeView.forceActiveFocus(Qt.OtherFocusReason)
            if (Window.activeFocusItem === composeView)
                composeView.focusPrompt()
        } else if (detailLoader.item) {
            // A screen that placed the focus itself (History's list) keeps its choice.
            const screen = detailLoader.item
            if (root.holds(screen, Window.activeFocusItem))
                return
            screen.forceActiveFocus(Qt.OtherFocusReason)
            if (Window.activeFocusItem !== screen)
                return
            const first = screen.nextItemInFocusChain(true)
            if (first && root.holds(screen, first))
                first.forceActiveFocus(Qt.OtherFocusReason)
        }
    }
    function holds(outer, item) {
        for (let i = item; i; i = i.parent) {
            if (i === outer)
                return true
        }
        return false
    }
    Connections {
        target: root.model
        function onSelectedTabChanged() {
            root.focusShownScreen()
        }
    }

    Rectangle {
        objectName: "sidebar"
        SplitView.minimumWidth: 160
        SplitView.preferredWidth: 190
        color: Theme.windowBackground

        // Ctrl+1, Ctrl+2 and Ctrl+3 pick the tabs in sidebar order. Ctrl+1 on the compose screen itself
        // puts the caret in the prompt, unfolding the form if results folded it.
        Shortcut {
            sequence: "Ctrl+1"
            context: Qt.ApplicationShortcut
            onActivated: {
                if (root.model.selectedTab === MainViewModel.Compose)
                    composeView.editPrompt()
                else
                    root.selectTab(MainViewModel.Compose)
            }
        }
        Shortcut {
            sequence: "Ctrl+2"
            context: Qt.ApplicationShortcut
            onActivated: root.selectTab(MainViewModel.History)
        }
        Shortcut {
            sequence: "Ctrl+3"
            context: Qt.ApplicationShortcut
            onActivated: root.selectTab(MainViewModel.Settings)
        }

        ColumnLayout {
            anchors.fill: parent
            spacing: 0

            ListView {
                id: tabList
                objectName: "sidebarList"
                Layout.fillWidth: true
                Layout.fillHeight: true
                Layout.topMargin: 8
                model: root.model.tabs
                interactive: false
                delegate: ItemDelegate {
                    id: row
                    required property var modelData
                    readonly property bool selected: root.model.selectedTab === row.modelData.tab
                    objectName: "tab" + row.modelData.title
                    text: row.modelData.title
                    highlighted: selected
                    Accessible.role: Accessible.PageTab
                    Accessible.name: row.modelData.title
                    width: ListView.view.width
                    leftPadding: 12
                    topPadding: 6
                    bottomPadding: 6
                    onClicked: root.selectTab(row.modelData.tab)
                    contentItem: Row {
                        spacing: 8
                        Icon {
                            width: 20
                            anchors.verticalCenter: parent.verticalCenter
                            name: row.modelData.icon
                            style: Theme.body
                            color: row.selected ? Theme.accent : Theme.secondary
                        }
                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            text: row.text
                            font: Theme.body
                            color: Theme.primary
                        }
                    }
                    background: Rectangle {
                        anchors.fill: parent
                        anchors.leftMargin: 6
                        anchors.rightMargin: 6
                        radius: 5
                        color: row.selected ? Theme.selection : (row.hovered ? Theme.opacity(Theme.gray, 0.1)
                                                                             : Theme.clear)
                        FocusRing {
                            anchors.margins: 1
                            shown: row.visualFocus
                        }
                    }
                }
            }
            Divider {
                Layout.fillWidth: true
            }
            APIKeyStatusBar {
                Layout.fillWidth: true
                Layout.leftMargin: 8
                Layout.rightMargin: 8
                Layout.topMargin: 6
                Layout.bottomMargin: 6
                database: root.database
            }
        }
    }

    Rectangle {
        objectName: "detail"
        SplitView.fillWidth: true
        color: Theme.textBackground

        // The compose screen stays alive across tab switches so a run in progress keeps going; the
        // history and settings screens are made afresh each time their tab is selected.
        ComposeView {
            id: composeView
            anchors.fill: parent
            visible: root.model.selectedTab === MainViewModel.Compose
            database: root.database
            mlxInference: root.mlxInference
            configVersion: root.model.configVersion
        }
        BoundLoader {
            id: detailLoader
            objectName: "detailLoader"
            anchors.fill: parent
            onItemChanged: if (item) root.focusShownScreen()
            // One binding picks the screen, so a switch never makes another tab's screen on the way. Each
            // screen is read from its file when its tab is first selected.
            source: root.model.selectedTab === MainViewModel.History
                    ? "../history/HistoryView.qml"
                    : (root.model.selectedTab === MainViewModel.Settings ? "../settings/InlineSettingsView.qml"
                                                                         : "")
            properties: ({ database: root.database, mlxInference: root.mlxInference })
        }
        Connections {
            target: detailLoader.item
            ignoreUnknownSignals: true
            // From the settings screen.
            function onLeaveConfirmed(target) {
                if (target < 0)
                    root.closeConfirmed()
                else
                    root.model.selectedTab = target
            }
        }
    }
}
