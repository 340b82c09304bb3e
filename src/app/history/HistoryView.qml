pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vorel.UI
import Vorel.App

// The History tab: the stored runs on the left, the selected run's prompt and cards on the right. The main
// window makes a new one on every visit, so the list is read afresh and nothing is selected.
SplitView {
    id: root
    objectName: "historyView"
    property DatabaseHandle database
    readonly property HistoryViewModel model: HistoryViewModel {
        database: root.database
    }

    orientation: Qt.Horizontal
    Component.onCompleted: {
        // A local MLX model asked again here runs on the application's one MLX server.
        model.runAgain.mlxInference = VorelApp.mlxInference
        model.loadRuns()
        // Up and Down work in the list as soon as the tab is shown.
        runList.forceActiveFocus()
    }

    ColumnLayout {
        objectName: "historyListPane"
        SplitView.minimumWidth: 300
        SplitView.preferredWidth: 320
        spacing: 0

        RowLayout {
            Layout.fillWidth: true
            Layout.margins: Theme.padding
            Text {
                text: "Past Comparisons"
                font: Theme.headline
                color: Theme.primary
            }
            Item {
                Layout.fillWidth: true
            }
        }
        Field {
            id: searchField
            objectName: "historySearchField"
            Layout.fillWidth: true
            Layout.leftMargin: Theme.padding
            Layout.rightMargin: Theme.padding
            Layout.bottomMargin: 8
            visible: root.model.hasRuns
            placeholderText: "Search prompts"
            font: Theme.body
            selectByMouse: true
            onTextChanged: root.model.searchText = text
            Keys.onDownPressed: runList.forceActiveFocus()
            Accessible.name: placeholderText
        }
        Divider {
            Layout.fillWidth: true
        }

        ColumnLayout {
            objectName: "historyEmptyState"
            Layout.fillWidth: true
            Layout.fillHeight: true
            visible: !root.model.hasRuns
            spacing: 4
            Item {
                Layout.fillHeight: true
            }
            Text {
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                text: "No comparisons yet"
                Accessible.role: Accessible.StaticText
                Accessible.name: text
                font: Theme.body
                color: Theme.secondary
            }
            Text {
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                text: "Run a comparison from the Compose tab"
                Accessible.role: Accessible.StaticText
                Accessible.name: text
                font: Theme.caption
                color: Theme.secondary
            }
            Item {
                Layout.fillHeight: true
            }
        }

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true
            visible: root.model.hasRuns

            Text {
                objectName: "historyNoMatches"
                anchors.centerIn: parent
                visible: runList.count === 0
                text: "No matching comparisons"
                Accessible.role: Accessible.StaticText
                Accessible.name: text
                font: Theme.body
                color: Theme.secondary
            }

            ListView {
                id: runList
                objectName: "historyList"
                anchors.fill: parent
                clip: true
                focus: true
                activeFocusOnTab: true
                keyNavigationEnabled: false
                boundsBehavior: Flickable.StopAtBounds
                model: root.model.runs
                ScrollBar.vertical: ScrollBar {}
                Accessible.role: Accessible.List
                Accessible.name: "Past Comparisons"

                Keys.onUpPressed: root.model.moveSelection(-1)
                Keys.onDownPressed: root.model.moveSelection(1)
                Keys.onEscapePressed: root.model.selectedRunId = ""

                Connections {
                    target: root.model
                    function onSelectedRowChanged() {
                        if (root.model.selectedRow >= 0)
                            runList.positionViewAtIndex(root.model.selectedRow, ListView.Contain)
                    }
                }

                delegate: ItemDelegate {
                    id: row
                    required property int index
                    required property string runId
                    required property string preview
                    required property string date
                    required property string summary
                    required property string accessibleName
                    readonly property bool selected: root.model.selectedRunId === runId

                    objectName: "historyRow" + index
                    width: ListView.view.width
                    leftPadding: Theme.padding
                    rightPadding: Theme.padding
                    topPadding: 4
                    bottomPadding: 4
                    clip: true
                    focusPolicy: Qt.NoFocus
                    onClicked: {
                        root.model.selectedRunId = runId
                        runList.forceActiveFocus()
                    }
                    Accessible.name: accessibleName
                    Accessible.role: Accessible.ListItem
                    Accessible.selectable: true
                    Accessible.selected: selected

                    contentItem: ColumnLayout {
                        spacing: 4
                        Text {
                            objectName: "historyRowPreview"
                            Layout.fillWidth: true
                            text: row.preview
                            textFormat: Text.PlainText
                            font: Theme.body
                            color: Theme.primary
                            wrapMode: Text.Wrap
                            maximumLineCount: 2
                            elide: Text.ElideRight
                            clip: true
                        }
                        // When it ran, how many models answered and how many failed: runs of one prompt
                        // are told apart by these.
                        Text {
                            objectName: "historyRowDetails"
                            Layout.fillWidth: true
                            text: row.date + " \u00b7 " + row.summary
                            textFormat: Text.PlainText
                            font: Theme.caption
                            color: Theme.secondary
                            elide: Text.ElideRight
                        }
                    }
                    background: Rectangle {
                        color: row.selected ? Theme.selection : (row.hovered ? Theme.opacity(Theme.gray, 0.08)
                                                                             : Theme.clear)
                    }
                }
            }
        }
        // What the runs in the list cost together; it follows the search.
        Divider {
            Layout.fillWidth: true
            visible: shownCost.visible
        }
        Text {
            id: shownCost
            objectName: "historyShownCost"
            Layout.fillWidth: true
            Layout.margins: 8
            Layout.leftMargin: Theme.padding
            Layout.rightMargin: Theme.padding
            visible: root.model.hasRuns && text !== ""
            text: root.model.runs.shownCostText
            font: Theme.caption
            color: Theme.secondary
            elide: Text.ElideRight
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
    }

    Item {
        objectName: "historyDetailPane"
        SplitView.fillWidth: true
        SplitView.minimumWidth: 300

        Text {
            objectName: "historyPlaceholder"
            anchors.centerIn: parent
            visible: !root.model.hasSelection
            text: "Select a comparison to view details"
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            font: Theme.body
            color: Theme.secondary
        }

        ColumnLayout {
            objectName: "historyDetail"
            anchors.fill: parent
            visible: root.model.hasSelection
            spacing: 0

            RowLayout {
                Layout.fillWidth: true
                Layout.margins: Theme.padding
                ColumnLayout {
                    spacing: 2
                    Text {
                        text: "Comparison Details"
                        font: Theme.headline
                        color: Theme.primary
                    }
                    Text {
                        objectName: "historyDetailDate"
                        text: root.model.selectedDate
                        font: Theme.caption
                        color: Theme.secondary
                    }
                }
                Item {
                    Layout.fillWidth: true
                }
                Button {
                    id: deleteButton
                    objectName: "historyDeleteButton"
                    text: "Delete"
                    font: Theme.body
                    onClicked: root.model.requestDelete()
                    Accessible.name: "Delete comparison"
                    contentItem: Row {
                        spacing: 4
                        Icon {
                            anchors.verticalCenter: parent.verticalCenter
                            name: "trash"
                            style: Theme.body
                            color: Theme.red
                        }
                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            text: deleteButton.text
                            font: deleteButton.font
                            color: Theme.primary
                        }
                    }
                }
                Button {
                    id: exportButton
                    objectName: "historyExportButton"
                    text: "Export MD"
                    font: Theme.body
                    onClicked: root.model.exportSelectedRun()
                    Accessible.name: text
                    contentItem: Row {
                        spacing: 4
                        Icon {
                            anchors.verticalCenter: parent.verticalCenter
                            name: "doc.text"
                            style: Theme.body
                        }
                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            text: exportButton.text
                            font: exportButton.font
                            color: Theme.primary
                        }
                    }
                }
            }
            // Asked before a run is deleted: there is no undo.
            RowLayout {
                objectName: "historyDeleteConfirmation"
                visible: root.model.confirmingDelete
                Layout.fillWidth: true
                Layout.leftMargin: Theme.padding
                Layout.rightMargin: Theme.padding
                Layout.bottomMargin: 6
                spacing: 8
                Icon {
                    name: "exclamationmark.triangle.fill"
                    style: Theme.caption
                    color: Theme.orange
                }
                ElidedPlainText {
                    objectName: "historyDeleteQuestion"
                    Layout.fillWidth: true
                    text: "Delete this comparison and its answers? This cannot be undone."
                    font: Theme.caption
                    color: Theme.primary
                }
                ResultButton {
                    objectName: "historyConfirmDeleteButton"
                    text: "Delete"
                    style: Theme.caption
                    tint: Theme.red
                    Accessible.name: "Confirm delete"
                    onClicked: root.model.answerDelete(true)
                }
                ResultButton {
                    objectName: "historyCancelDeleteButton"
                    text: "Cancel"
                    style: Theme.caption
                    onClicked: root.model.answerDelete(false)
                }
            }
            // Where the last export went, as on the Results screen.
            RowLayout {
                objectName: "historySaveConfirmation"
                visible: root.model.showSaveConfirmation
                Layout.fillWidth: true
                Layout.leftMargin: Theme.padding
                Layout.rightMargin: Theme.padding
                Layout.bottomMargin: 4
                spacing: 8
                Icon {
                    name: "checkmark.circle.fill"
                    style: Theme.caption
                    color: Theme.green
                }
                ElidedPlainText {
                    objectName: "historySavedReportText"
                    Layout.maximumWidth: implicitWidth
                    Layout.fillWidth: true
                    text: "Saved to " + root.model.savedReportName
                    font: Theme.caption
                    color: Theme.primary
                }
                ResultButton {
                    objectName: "historyOpenReportButton"
                    text: "Open"
                    style: Theme.caption
                    onClicked: root.model.openSavedReport()
                }
                ResultButton {
                    objectName: "historyRevealReportButton"
                    text: "Show in Folder"
                    style: Theme.caption
                    onClicked: root.model.revealSavedReport()
                }
                Item {
                    Layout.fillWidth: true
                }
            }
            Text {
                objectName: "historySaveFailedText"
                visible: root.model.saveFailed
                Layout.fillWidth: true
                Layout.leftMargin: Theme.padding
                Layout.rightMargin: Theme.padding
                Layout.bottomMargin: 4
                Accessible.role: Accessible.StaticText
                Accessible.name: text
                text: "The report could not be saved."
                font: Theme.caption
                color: Theme.red
            }
            Divider {
                Layout.fillWidth: true
            }

            GroupCard {
                objectName: "historyPromptBox"
                Layout.fillWidth: true
                Layout.leftMargin: Theme.padding
                Layout.rightMargin: Theme.padding
                Layout.topMargin: 8
                title: "Prompt"

                Column {
                    width: parent.width
                    spacing: 8
                    Text {
                        objectName: "historySystemPrompt"
                        width: parent.width
                        visible: text !== ""
                        text: root.model.selectedSystemLine
                        textFormat: Text.PlainText
                        font: Theme.caption
                        color: Theme.secondary
                        wrapMode: Text.Wrap
                        maximumLineCount: 3
                        elide: Text.ElideRight
                    }
                    // The prompt is shown whole; a long one scrolls inside the box so the cards stay in view.
                    Flickable {
                        id: promptScroll
                        width: parent.width
                        height: Math.min(contentHeight, root.height * 0.3)
                        contentHeight: userPrompt.implicitHeight
                        clip: true
                        boundsBehavior: Flickable.StopAtBounds
                        ScrollBar.vertical: ScrollBar {}
                        TextEdit {
                            id: userPrompt
                            objectName: "historyUserPrompt"
                            width: promptScroll.width
                            text: root.model.selectedUserPrompt
                            textFormat: TextEdit.PlainText
                            font: Theme.body
                            color: Theme.primary
                            selectionColor: Theme.opacity(Theme.accent, 0.3)
                            selectedTextColor: Theme.primary
                            wrapMode: TextEdit.Wrap
                            readOnly: true
                            selectByMouse: true
                            activeFocusOnTab: true
                            Accessible.role: Accessible.StaticText
                            Accessible.name: "Prompt"
                            Accessible.description: text
                        }
                    }
                }
            }

            RunAgainNotice {
                Layout.fillWidth: true
                Layout.leftMargin: Theme.padding
                Layout.rightMargin: Theme.padding
                Layout.topMargin: 6
                controller: root.model.runAgain
            }

            ComparisonCardStrip {
                objectName: "historyCardStrip"
                Layout.fillWidth: true
                Layout.fillHeight: true
                Layout.topMargin: 8
                results: root.model.results
                runAgain: root.model.runAgain
            }
        }
    }
}
