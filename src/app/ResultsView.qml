pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Vorel.UI
import Vorel.App

// The Results screen: a header with Back, the progress figure and the report actions, the confirmation
// line after an export, and the card strip. The buttons stay enabled while the run goes on: a report
// taken mid-run shows the entries as they stand.
Item {
    id: root
    objectName: "resultsView"
    property ResultsViewModel model
    signal back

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
                onClicked: root.back()
            }
            Item {
                Layout.fillWidth: true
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

        Divider {
            Layout.fillWidth: true
        }

        ComparisonCardStrip {
            Layout.fillWidth: true
            Layout.fillHeight: true
            results: root.model ? root.model.liveResults : null
        }
    }
}
