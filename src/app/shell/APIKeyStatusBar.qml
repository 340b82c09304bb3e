pragma ComponentBehavior: Bound
import QtQuick
import Vorel.UI
import Vorel.App

// Which hosted providers have a key, at a glance: a dot per provider, green with a key, red without.
Column {
    id: bar
    objectName: "apiKeyStatusBar"
    property alias database: status.database
    readonly property APIKeyStatusModel model: APIKeyStatusModel {
        id: status
    }

    spacing: 4

    Text {
        text: "API Keys"
        font: Theme.bold(Theme.caption2)
        color: Theme.secondary
    }
    // Ten labels do not fit a narrow sidebar on one line, so the row wraps.
    Flow {
        width: bar.width
        spacing: 6
        Repeater {
            model: status
            delegate: Row {
                id: entry
                required property string label
                required property bool hasKey
                required property string accessibleName
                objectName: "keyStatus" + label
                Accessible.role: Accessible.StaticText
                Accessible.name: entry.accessibleName
                spacing: 2
                Dot {
                    anchors.verticalCenter: parent.verticalCenter
                    diameter: 6
                    color: entry.hasKey ? Theme.green : Theme.red
                }
                Text {
                    text: entry.label
                    Accessible.ignored: true
                    font: Theme.caption2
                    color: Theme.secondary
                }
            }
        }
    }
}
