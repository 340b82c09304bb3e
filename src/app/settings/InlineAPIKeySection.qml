pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vorel.UI
import Vorel.App

// The "API Keys" section of the Settings tab: one key row per hosted provider, then the exclusion
// switches of the providers that need no key. `saved` follows every stored key or exclusion.
ScrollView {
    id: root
    objectName: "inlineAPIKeySection"
    property DatabaseHandle database
    signal saved
    readonly property InlineAPIKeySectionModel model: InlineAPIKeySectionModel {
        database: root.database
        onSaved: root.saved()
    }

    contentWidth: availableWidth
    ScrollBar.vertical.policy: ScrollBar.AlwaysOn

    // Tabbing through the rows scrolls each one into view as it takes the focus.
    FocusReveal {
        view: root.contentItem
    }

    Column {
        width: root.availableWidth
        padding: 20
        spacing: 20

        Repeater {
            model: root.model.keyRows
            delegate: APIKeyRow {
                width: root.availableWidth - 40
                section: root.model
            }
        }

        GroupCard {
            objectName: "providerFilters"
            width: root.availableWidth - 40
            title: "Provider Filters (no key needed)"

            Column {
                width: parent.width
                spacing: 8
                Repeater {
                    model: root.model.filterRows
                    delegate: RowLayout {
                        id: filter
                        required property string provider
                        required property string displayName
                        required property color providerColor
                        required property bool isExcluded
                        width: parent.width
                        spacing: 8
                        Dot {
                            diameter: 10
                            color: filter.providerColor
                            border.color: Theme.separator
                        }
                        Text {
                            text: filter.displayName
                            font: Theme.body
                            color: Theme.primary
                        }
                        Item {
                            Layout.fillWidth: true
                        }
                        Switch {
                            objectName: "excludeSwitch_" + filter.provider
                            text: "Exclude from runs"
                            font: Theme.callout
                            checked: filter.isExcluded
                            onToggled: root.model.setExcluded(filter.provider, checked)
                            Accessible.name: "Exclude " + filter.displayName + " from runs"
                        }
                    }
                }
            }
        }
    }

    Component.onCompleted: model.loadKeys()
}
