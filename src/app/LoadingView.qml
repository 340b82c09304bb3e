import QtQuick
import QtQuick.Controls
import Vorel.UI
import Vorel.App

// Shown while no store is open and no start-up error is set. Opening the store blocks the event loop for
// a moment, so it starts once this screen has been drawn (or shortly after, should no frame come, as
// with a minimised window).
Item {
    id: root
    objectName: "loadingView"

    Column {
        anchors.centerIn: parent
        spacing: 8
        BusyIndicator {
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

    Connections {
        target: root.Window.window
        function onFrameSwapped() {
            VorelApp.initializeDatabase()
        }
    }
    Timer {
        interval: 200
        running: true
        onTriggered: VorelApp.initializeDatabase()
    }
}
