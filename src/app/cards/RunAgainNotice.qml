pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Vorel.UI
import Vorel.App

// Under a run's header: why Run Again was refused, and, once an answer the judge saw has changed, the
// offer to ask the judge again. Shows nothing otherwise.
ColumnLayout {
    id: root
    property RunAgainController controller: null
    spacing: 4
    visible: !!controller && (controller.notice !== "" || controller.judgeAgainOffered)

    RowLayout {
        objectName: "runAgainRefusal"
        visible: !!root.controller && root.controller.notice !== ""
        Layout.fillWidth: true
        spacing: 8
        Icon {
            name: "exclamationmark.triangle.fill"
            style: Theme.caption
            color: Theme.orange
        }
        ElidedPlainText {
            objectName: "runAgainRefusalText"
            Layout.fillWidth: true
            text: root.controller ? root.controller.notice : ""
            font: Theme.caption
            color: Theme.primary
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        ResultButton {
            objectName: "dismissRefusalButton"
            text: "Dismiss"
            style: Theme.caption
            Accessible.name: "Dismiss the message"
            onClicked: root.controller.dismissNotice()
        }
    }

    RowLayout {
        objectName: "judgeAgainOffer"
        visible: !!root.controller && root.controller.judgeAgainOffered
        Layout.fillWidth: true
        spacing: 8
        Icon {
            name: "sparkles"
            style: Theme.caption
            color: Theme.purple
        }
        ElidedPlainText {
            Layout.fillWidth: true
            text: "An answer changed after the judge's verdict."
            font: Theme.caption
            color: Theme.primary
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        ResultButton {
            objectName: "judgeAgainButton"
            text: "Judge Again"
            symbol: "arrow.clockwise"
            style: Theme.caption
            tint: Theme.purple
            enabled: !!root.controller && root.controller.canJudgeAgain
            Accessible.name: "Judge Again"
            Accessible.description: "Ask the judge again about the answers as they are now"
            onClicked: root.controller.judgeAgain()
        }
    }
}
