pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Vorel.UI
import Vorel.App

// The status capsule of a result card: "Pending", "Running" with a spinner, "Done", "Failed" or "Stopped",
// each on its own tint.
Rectangle {
    id: badge
    property int status
    property string text

    readonly property color tint: status === CardStatus.Running ? Theme.blue
                                : status === CardStatus.Completed ? Theme.green
                                : status === CardStatus.Failed ? Theme.red : Theme.secondary

    implicitWidth: row.implicitWidth + 12
    implicitHeight: row.implicitHeight + 4
    radius: height / 2
    color: Theme.opacity(tint, 0.2)

    Row {
        id: row
        anchors.centerIn: parent
        spacing: 4
        // A spinner is big by nature; half its size suits the badge's small text.
        Item {
            visible: badge.status === CardStatus.Running
            anchors.verticalCenter: parent.verticalCenter
            width: label.implicitHeight
            height: label.implicitHeight
            Spinner {
                objectName: "spinner"
                anchors.centerIn: parent
                width: parent.width * 2
                height: parent.height * 2
                scale: 0.5
                running: parent.visible
            }
        }
        Text {
            id: label
            objectName: "statusBadgeText"
            anchors.verticalCenter: parent.verticalCenter
            text: badge.text
            font: Theme.caption2
            color: Theme.primary
        }
    }
}
