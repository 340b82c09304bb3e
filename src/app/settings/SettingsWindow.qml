pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Window
import Vorel.UI
import Vorel.App

// The separate settings window. Its content exists only while the window is shown and a store is open,
// so each opening starts on the first tab and a released store is never shown. Escape closes it; a key
// typed but not saved is asked about first.
Window {
    id: window
    objectName: "settingsWindow"
    title: "Settings"
    width: 650
    height: 550
    minimumWidth: 650
    maximumWidth: 650
    minimumHeight: 550
    maximumHeight: 550
    color: Theme.windowBackground

    // Set once the content agreed to close, so the second close goes through.
    property bool closeAllowed: false
    // The content (a SettingsView) while it exists.
    property var view: content.item

    // Store failures are told in this window while it is shown.
    onVisibleChanged: VorelApp.settingsWindowShown = visible

    function open() {
        closeAllowed = false
        show()
        requestActivate()
    }

    onClosing: close => {
        if (closeAllowed || !view || !view.hasUnsavedKeys())
            return
        close.accepted = false
        view.requestClose()
    }

    // The focus never rests on the bare window (where a closed dialog leaves it), so Escape always reaches
    // the content's handler below. (A Shortcut would not do: Qt 6.4 blocks it while any dialog that closes
    // on Escape merely exists.)
    onActiveFocusItemChanged: {
        if (activeFocusItem === contentItem)
            content.forceActiveFocus()
    }

    BoundLoader {
        id: content
        anchors.fill: parent
        active: window.visible && VorelApp.database !== null
        focus: true
        // Escape that no control inside took closes the window; an open dialog or alert takes its own.
        Keys.onEscapePressed: window.close()
        // Read from its file when the window first opens.
        source: "SettingsView.qml"
        properties: ({ database: VorelApp.database, mlxInference: VorelApp.mlxInference })
    }
    Connections {
        target: content.item
        function onCloseRequested() {
            window.close()
        }
        function onCloseConfirmed() {
            window.closeAllowed = true
            window.close()
        }
    }

    AlertView {
        names: "settingsAlert"
        alert: VorelApp.settingsAlert
    }
}
