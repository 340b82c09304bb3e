pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Vorel.UI
import Vorel.App

// Shown while no store is open and no start-up error is set; its appearance asks the application to
// open the store once this screen is on the glass.
Item {
    id: root
    objectName: "loadingView"

    Column {
        anchors.centerIn: parent
        spacing: 8
        Spinner {
            anchors.horizontalCenter: parent.horizontalCenter
            running: true
        }
        Label {
            anchors.horizontalCenter: parent.horizontalCenter
            text: "Loading..."
            font: Theme.body
            color: Theme.secondary
        }
    }

    Component.onCompleted: VorelApp.openWhenShown(root.Window.window)
}
