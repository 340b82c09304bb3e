pragma ComponentBehavior: Bound
import QtQuick
import Vorel.UI
import Vorel.App

// The store could not be opened: say why and offer the reset, the one way forward from here.
Item {
    id: root
    objectName: "errorView"
    property string message

    Column {
        anchors.centerIn: parent
        width: Math.min(parent.width - 2 * Theme.padding, 560)
        spacing: 12

        Icon {
            anchors.horizontalCenter: parent.horizontalCenter
            name: "exclamationmark.triangle"
            style: Theme.largeTitle
            color: Theme.red
        }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: "Failed to open database"
            font: Theme.headline
            color: Theme.primary
        }
        Text {
            objectName: "errorDescription"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            textFormat: Text.PlainText // an error text is shown as written, never as markup
            text: root.message
            font: Theme.caption
            color: Theme.secondary
        }
        ProminentButton {
            objectName: "resetDatabaseButton"
            anchors.horizontalCenter: parent.horizontalCenter
            text: "Reset Database"
            onClicked: VorelApp.resetDatabase()
        }
    }
}
