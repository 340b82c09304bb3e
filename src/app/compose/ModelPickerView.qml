pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vorel.UI
import Vorel.App

// The model picker: the header with the filter, the variation switches with the run summary, the
// configurations grouped by provider, and the footer with the number of runs.
Rectangle {
    id: root
    objectName: "modelPicker"
    property ModelPickerModel model
    color: Theme.textBackground

    // The list makes only the rows in sight, so Tab alone would stop at the last row shown. From an
    // entry's last control (first, going back), Tab and Shift+Tab go on to the next entry that takes the
    // keyboard, scrolling it into view first; past either end they move on as usual.
    signal focusEntry(int row, int step)
    function moveFocus(row, step) {
        let target = row + step
        while (target >= 0 && target < list.count && !root.model.rowTakesFocus(target))
            target += step
        if (target < 0 || target >= list.count)
            return false
        list.keep(target)
        root.focusEntry(target, step)
        return true
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        RowLayout {
            Layout.fillWidth: true
            Layout.leftMargin: Theme.padding
            Layout.rightMargin: Theme.padding
            Layout.topMargin: 12
            Layout.bottomMargin: 8
            spacing: 8
            Text {
                text: "Models"
                font: Theme.headline
                color: Theme.primary
            }
            Field {
                objectName: "pickerFilter"
                Layout.fillWidth: true
                Layout.minimumWidth: 80
                placeholderText: "Filter models"
                font: Theme.body
                text: root.model ? root.model.filterText : ""
                onTextEdited: root.model.filterText = text
                Accessible.name: "Filter models"
            }
            PlainTextButton {
                objectName: "selectAllButton"
                text: "Select All"
                tint: Theme.accent
                onClicked: root.model.selectAll()
            }
            PlainTextButton {
                objectName: "selectNoneButton"
                text: "None"
                tint: Theme.secondary
                onClicked: root.model.selectNone()
            }
        }
        Divider {
            Layout.fillWidth: true
        }
        Rectangle {
            Layout.fillWidth: true
            implicitHeight: variations.implicitHeight + 16
            color: Theme.opacity(Theme.controlBackground, 0.5)

            Column {
                id: variations
                x: Theme.padding
                y: 8
                width: parent.width - 2 * Theme.padding
                spacing: 6
                Text {
                    text: "Variations"
                    font: Theme.bold(Theme.caption)
                    color: Theme.secondary
                }
                Row {
                    spacing: 8
                    VariationToggle {
                        objectName: "sweepToggle"
                        label: "Temperature Sweep"
                        symbol: "thermometer.medium"
                        detail: "0.0, 0.3, 0.7, 1.0, 1.5"
                        isOn: root.model ? root.model.tempSweepEnabled : false
                        onSwitched: on => root.model.tempSweepEnabled = on
                    }
                    VariationToggle {
                        objectName: "thinkingToggle"
                        label: "Thinking"
                        symbol: "brain"
                        detail: "Anthropic extended thinking"
                        isOn: root.model ? root.model.thinkingEnabled : false
                        onSwitched: on => root.model.thinkingEnabled = on
                    }
                }
                Row {
                    objectName: "runSummary"
                    visible: root.model !== null && root.model.summaryLead !== ""
                    Text {
                        objectName: "runSummaryLead"
                        text: root.model ? root.model.summaryLead : ""
                        font: Theme.caption
                        color: Theme.secondary
                    }
                    Text {
                        objectName: "runSummaryTotal"
                        text: root.model ? root.model.summaryTotal : ""
                        font: Theme.bold(Theme.caption)
                        color: Theme.secondary
                    }
                }
            }
        }
        Divider {
            Layout.fillWidth: true
        }
        ListView {
            id: list
            objectName: "pickerList"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            spacing: 2
            model: root.model
            boundsBehavior: Flickable.StopAtBounds
            // The row holding the keyboard is the list's current item: the list scrolls to it and keeps
            // it made even when the rows around it, laid out by their real heights, push it out of sight,
            // where dropping it would take the focus with it. Arrows do not move it; Tab does.
            currentIndex: -1
            keyNavigationEnabled: false
            highlightMoveDuration: 0
            function showCurrent() {
                if (currentIndex >= 0)
                    positionViewAtIndex(currentIndex, ListView.Contain)
            }
            function keep(row) {
                currentIndex = row
                // Rows made on the way change the heights the first placing guessed; place it again by
                // the real ones.
                for (let pass = 0; pass < 2; ++pass) {
                    positionViewAtIndex(row, ListView.Contain)
                    forceLayout()
                }
            }
            // Rows made ahead of time are made asynchronously, and a filter keystroke resets the model
            // under them; without a cache every row is made when it comes into view.
            cacheBuffer: 0
            ScrollBar.vertical: ScrollBar {}
            delegate: Column {
                id: entry
                required property int index
                required property string configId
                required property string name
                required property string modelId
                required property string providerName
                required property color providerColor
                required property string keyPage
                required property bool firstInSection
                required property bool isSelected
                required property string unrunnableReason
                required property string sweepBadge
                required property bool thinkingBadge
                required property string temperatureText
                width: ListView.view.width
                // The room after the last row belongs to that row rather than to a margin of the list,
                // which would let the list scroll its current row into the margin, out of sight.
                bottomPadding: index === ListView.view.count - 1 ? 12 : 0
                // A row just made takes its real height when it is laid out, and rows made above it can
                // shift it; the row holding the keyboard is put back in sight each time.
                readonly property bool holdsFocus: modelRow.activeFocus
                                                   || (entry.keyPageButton !== null && entry.keyPageButton.activeFocus)
                onYChanged: if (holdsFocus) list.showCurrent()
                onHeightChanged: if (holdsFocus) list.showCurrent()

                // The "Get API Key" button of the heading, while the row has one.
                property PlainTextButton keyPageButton: null
                readonly property bool hasKeyPage: entry.keyPageButton !== null && entry.keyPageButton.visible
                                                   && entry.firstInSection
                function tabFrom(control: Item, step: int): bool {
                    if (step > 0 && control === entry.keyPageButton && modelRow.runnable) {
                        modelRow.forceActiveFocus(Qt.TabFocusReason)
                        return true
                    }
                    if (step < 0 && control === modelRow && entry.hasKeyPage) {
                        entry.keyPageButton.forceActiveFocus(Qt.BacktabFocusReason)
                        return true
                    }
                    return root.moveFocus(entry.index, step)
                }
                Connections {
                    target: root
                    function onFocusEntry(row: int, step: int) {
                        if (row !== entry.index)
                            return
                        if (step > 0)
                            (entry.hasKeyPage ? entry.keyPageButton : modelRow)
                                .forceActiveFocus(Qt.TabFocusReason)
                        else
                            (modelRow.runnable ? modelRow : entry.keyPageButton)
                                .forceActiveFocus(Qt.BacktabFocusReason)
                    }
                }

                // The provider's heading, made only for the first row of its section: most rows have none.
                BoundLoader {
                    active: entry.firstInSection
                    visible: active
                    width: parent.width
                    sourceComponent: RowLayout {
                        objectName: "section-" + entry.providerName
                        spacing: 6
                        Item {
                            implicitWidth: Theme.padding - 6
                        }
                        Dot {
                            Layout.topMargin: 12
                            Layout.bottomMargin: 4
                            diameter: 8
                            color: entry.providerColor
                        }
                        Text {
                            Layout.topMargin: 12
                            Layout.bottomMargin: 4
                            text: entry.providerName
                            font: Theme.bold(Theme.subheadline)
                            color: Theme.secondary
                        }
                        PlainTextButton {
                            id: keyPageButton
                            objectName: "keyPage-" + entry.providerName
                            Layout.topMargin: 12
                            Layout.bottomMargin: 4
                            visible: entry.keyPage !== ""
                            text: "Get API Key"
                            symbol: "arrow.up.right.square"
                            style: Theme.caption2
                            tint: Theme.accent
                            onClicked: root.model.openKeyPage(entry.index)
                            // Each provider's header has one; the spoken name says whose page opens.
                            Accessible.name: "Get " + entry.providerName + " API key"
                            Keys.onTabPressed: event => event.accepted = entry.tabFrom(keyPageButton, 1)
                            Keys.onBacktabPressed: event => event.accepted = entry.tabFrom(keyPageButton, -1)
                            onActiveFocusChanged: if (activeFocus) list.keep(entry.index)
                        }
                        Item {
                            Layout.fillWidth: true
                        }
                        Component.onCompleted: entry.keyPageButton = keyPageButton
                    }
                }
                ModelRow {
                    id: modelRow
                    objectName: "modelRow-" + entry.configId
                    width: parent.width
                    name: entry.name
                    modelId: entry.modelId
                    isSelected: entry.isSelected
                    unrunnableReason: entry.unrunnableReason
                    sweepBadge: entry.sweepBadge
                    thinkingBadge: entry.thinkingBadge
                    temperatureText: entry.temperatureText
                    onToggle: root.model.toggle(entry.index)
                    Keys.onTabPressed: event => event.accepted = entry.tabFrom(modelRow, 1)
                    Keys.onBacktabPressed: event => event.accepted = entry.tabFrom(modelRow, -1)
                    onActiveFocusChanged: if (activeFocus) list.keep(entry.index)
                }
            }
        }
        Divider {
            Layout.fillWidth: true
        }
        Text {
            objectName: "pickerFooter"
            // Plain texts are left out of the accessibility tree unless they say what they are.
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            Layout.fillWidth: true
            Layout.leftMargin: Theme.padding
            Layout.rightMargin: Theme.padding
            Layout.topMargin: 8
            Layout.bottomMargin: 8
            text: root.model ? root.model.footerText : ""
            font: root.model && root.model.totalRuns > 0 ? Theme.bold(Theme.caption) : Theme.caption
            color: Theme.primary
        }
    }
}
