import QtQuick
import QtQuick.Controls
import Vorel.UI
import Vorel.App

// Shown while no store is open and no start-up error is set; opens the store when it appears.
Item {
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

    Component.onCompleted: VorelApp.initializeDatabase()
}
