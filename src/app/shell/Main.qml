pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Vorel.UI
import Vorel.App

// The main window: loading, error or main screen depending on the store, the menus, the separate
// settings window (made when first opened) and the application's alerts.
ApplicationWindow {
    id: window
    objectName: "mainWindow"
    title: "Vorel"
    width: 1200
    height: 800
    // Small enough for a 1366x768 laptop screen with a title bar and a panel, menu bar included; every
    // screen keeps all of its controls reachable at this size.
    minimumWidth: 1000
    minimumHeight: 660
    visible: true
    color: Theme.windowBackground

    // Closing the main window ends the application, also while the settings window is open; a key typed
    // in the Settings tab but not saved is asked about first.
    property bool closeAllowed: false
    onClosing: close => {
        const main = screen.item as MainView
        if (!closeAllowed && main && main.hasUnsavedKeys()) {
            close.accepted = false
            main.requestClose()
            return
        }
        Qt.quit()
    }

    // F10 opens the menu bar, as on other desktops; from there the arrows move between the menus.
    Shortcut {
        sequence: "F10"
        onActivated: {
            const first = window.menuBar.itemAt(0)
            if (first && !window.menuBar.menuAt(0).visible)
                first.triggered()
        }
    }

    menuBar: MenuBar {
        objectName: "menuBar"
        Menu {
            objectName: "fileMenu"
            title: "&File"
            Action {
                objectName: "settingsAction"
                text: "&Settings…"
                shortcut: "Ctrl+,"
                onTriggered: window.openSettings()
            }
            MenuSeparator {}
            Action {
                objectName: "quitAction"
                text: "&Quit"
                shortcut: "Ctrl+Q"
                onTriggered: window.close()
            }
        }
        Menu {
            objectName: "troubleshootingMenu"
            title: "&Troubleshooting"
            Action {
                objectName: "openDataFolderAction"
                text: "Open &Data Folder"
                onTriggered: VorelApp.openDataFolder()
            }
            Action {
                objectName: "openBackupsFolderAction"
                text: "Open &Backups Folder"
                onTriggered: VorelApp.openBackupsFolder()
            }
            Action {
                objectName: "restoreLatestBackupAction"
                text: "&Restore Latest Backup…"
                onTriggered: VorelApp.restoreLatestBackup()
            }
            Action {
                objectName: "backupsSummaryAction"
                text: VorelApp.backupsSummary
                enabled: false
            }
            MenuSeparator {}
            Action {
                objectName: "resetDatabaseAction"
                text: "R&eset Database…"
                onTriggered: VorelApp.resetDatabase()
            }
        }
    }

    BoundLoader {
        id: screen
        objectName: "screenLoader"
        anchors.fill: parent
        sourceComponent: VorelApp.database ? mainScreen : (VorelApp.hasDbError ? errorScreen : loadingScreen)
    }

    Component {
        id: loadingScreen
        LoadingView {}
    }
    Component {
        id: errorScreen
        ErrorView {
            message: VorelApp.dbError
        }
    }
    Component {
        id: mainScreen
        MainView {
            database: VorelApp.database
            mlxInference: VorelApp.mlxInference
            onCloseConfirmed: {
                window.closeAllowed = true
                window.close()
            }
        }
    }

    // The separate settings window, made on its first opening from a file of its own: until then neither
    // it nor the screens it shows are read or built.
    property var settingsWindow: null
    function openSettings() {
        if (!window.settingsWindow) {
            const component = Qt.createComponent("../settings/SettingsWindow.qml")
            if (component.status !== Component.Ready) {
                console.warn(component.errorString())
                return
            }
            window.settingsWindow = component.createObject(window, { transientParent: window })
        }
        window.settingsWindow.open()
    }

    AlertView {
        alert: VorelApp.alert
    }
}
