pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vorel.UI
import Vorel.App

// The Results screen: a header with Back, the progress figure, Stop while the run goes on and the report
// actions, the question of Back during a run, the confirmation line after an export, and the card strip.
// The report buttons stay enabled while the run goes on: a report taken mid-run shows the entries as they
// stand.
Item {
    id: root
    objectName: "resultsView"
    property ResultsViewModel model
    signal back

    Connections {
        target: root.model
        function onLeave() {
            root.back()
        }
    }
    // Escape stops what is still running, as the Stop button does; a card opened alone takes it first.
    Shortcut {
        sequence: "Esc"
        enabled: root.visible && !!root.model && root.model.isRunning && !resultsStrip.covered
        onActivated: root.model.stop()
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        RowLayout {
            Layout.fillWidth: true
            Layout.leftMargin: Theme.padding
            Layout.rightMargin: Theme.padding
            Layout.topMargin: 8
            Layout.bottomMargin: 8
            spacing: 8

            ResultButton {
                objectName: "backButton"
                text: "Back"
                symbol: "chevron.left"
                onClicked: root.model.requestBack()
            }
            Item {
                Layout.fillWidth: true
            }
            // The answers' bodies scroll as one when this is on (remembered). Hidden while one answer is read
            // alone or two are compared, where the strip is out of sight (the comparison has its own).
            CheckBox {
                id: scrollTogetherBox
                objectName: "scrollTogetherToggle"
                visible: !resultsStrip.covered
                text: "Scroll Together"
                font: Theme.caption
                padding: 0
                checked: resultsStrip.scrollTogether.enabled
                onToggled: resultsStrip.scrollTogether.enabled = checked
                Accessible.name: "Scroll the answers together"
                indicator: CheckBoxIndicator {
                    control: scrollTogetherBox
                }
                contentItem: Text {
                    leftPadding: scrollTogetherBox.indicator.width + scrollTogetherBox.spacing
                    verticalAlignment: Text.AlignVCenter
                    text: scrollTogetherBox.text
                    font: scrollTogetherBox.font
                    color: Theme.primary
                }
            }
            Text {
                objectName: "progressText"
                // Plain texts are left out of the accessibility tree unless they say what they are.
                Accessible.role: Accessible.StaticText
                Accessible.name: text
                text: root.model ? root.model.completedCount + "/" + root.model.totalCount + " completed" : ""
                font: Theme.caption
                color: Theme.secondary
            }
            Text {
                objectName: "totalCostText"
                visible: text !== ""
                Accessible.role: Accessible.StaticText
                Accessible.name: text
                text: root.model ? root.model.totalCostText : ""
                font: Theme.caption
                color: Theme.secondary
            }
            ResultButton {
                objectName: "stopButton"
                visible: !!root.model && root.model.isRunning
                text: "Stop"
                symbol: "stop.fill"
                bordered: true
                tint: Theme.red
                onClicked: root.model.stop()
            }
            ResultButton {
                objectName: "exportButton"
                text: "Export MD"
                symbol: "doc.text"
                bordered: true
                onClicked: root.model.exportMarkdown()
            }
            ResultButton {
                objectName: "copyAllButton"
                text: "Copy All"
                symbol: "doc.on.doc"
                bordered: true
                onClicked: root.model.copyAllToClipboard()
            }
        }

        // Back during a run: leave it running unseen, stop it, or stay.
        RowLayout {
            objectName: "leaveConfirmation"
            visible: !!root.model && root.model.confirmingLeave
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
                objectName: "leaveQuestion"
                Layout.fillWidth: true
                text: "The comparison is still running."
                font: Theme.caption
                color: Theme.primary
            }
            ResultButton {
                objectName: "stopAndLeaveButton"
                text: "Stop and Go Back"
                style: Theme.caption
                tint: Theme.red
                onClicked: root.model.answerLeave(ResultsViewModel.StopAndLeave)
            }
            ResultButton {
                objectName: "leaveRunningButton"
                text: "Keep Running"
                style: Theme.caption
                Accessible.name: "Go back and keep it running"
                onClicked: root.model.answerLeave(ResultsViewModel.LeaveRunning)
            }
            ResultButton {
                objectName: "stayButton"
                text: "Stay"
                style: Theme.caption
                onClicked: root.model.answerLeave(ResultsViewModel.Stay)
            }
        }

        RowLayout {
            objectName: "saveConfirmation"
            visible: !!root.model && root.model.showSaveConfirmation && root.model.savedReportPath !== ""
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
                objectName: "savedReportText"
                Layout.maximumWidth: implicitWidth
                Layout.fillWidth: true
                text: root.model ? "Saved to " + root.model.savedReportName : ""
                font: Theme.caption
                color: Theme.primary
            }
            ResultButton {
                objectName: "openReportButton"
                text: "Open"
                style: Theme.caption
                onClicked: root.model.openSavedReport()
            }
            ResultButton {
                objectName: "revealReportButton"
                text: "Show in Folder"
                style: Theme.caption
                onClicked: root.model.revealSavedReport()
            }
            Item {
                Layout.fillWidth: true
            }
        }

        Text {
            objectName: "saveFailedText"
            visible: !!root.model && root.model.saveFailed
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

        RunAgainNotice {
            Layout.fillWidth: true
            Layout.leftMargin: Theme.padding
            Layout.rightMargin: Theme.padding
            Layout.bottomMargin: 4
            controller: root.model ? root.model.runAgain : null
        }

        // The run goes on when the store fails; the user learns that History will not have it, and the
        // report actions above still work from the answers on screen.
        RowLayout {
            objectName: "storeErrorLine"
            visible: !!root.model && root.model.storeError !== ""
            Layout.fillWidth: true
            Layout.leftMargin: Theme.padding
            Layout.rightMargin: Theme.padding
            Layout.bottomMargin: 4
            spacing: 8

            Icon {
                name: "exclamationmark.triangle.fill"
                style: Theme.caption
                color: Theme.orange
            }
            ElidedPlainText {
                objectName: "storeErrorText"
                Layout.fillWidth: true
                text: root.model ? "This run could not be saved to History: " + root.model.storeError : ""
                font: Theme.caption
                color: Theme.primary
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
        }

        Divider {
            Layout.fillWidth: true
        }

        ComparisonCardStrip {
            id: resultsStrip
            runAgain: root.model ? root.model.runAgain : null
            Layout.fillWidth: true
            Layout.fillHeight: true
            results: root.model ? root.model.liveResults : null
        }
    }
}
