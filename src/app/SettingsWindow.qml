pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Window
import Vorel.UI
import Vorel.App

// The separate settings window. Its content exists only while the window is shown and a store is open,
// so each opening starts on the first tab and a released store is never shown.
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

    function open() {
        show()
        requestActivate()
    }

    BoundLoader {
        anchors.fill: parent
        active: window.visible && VorelApp.database !== null
        sourceComponent: SettingsView {
            database: VorelApp.database
            mlxInference: VorelApp.mlxInference
            onCloseRequested: window.close()
        }
    }
}
