pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Vorel.UI

// One line of untrusted text (a configuration or model name) shown as written; when it does not fit it
// ends in an ellipsis and the whole text shows in a tooltip, also as written.
Text {
    id: label
    textFormat: Text.PlainText
    elide: Text.ElideRight
    maximumLineCount: 1
    wrapMode: Text.NoWrap

    HoverHandler {
        id: hover
    }
    ToolTip {
        objectName: "fullTextTip"
        visible: hover.hovered && label.truncated
        delay: 500
        width: Math.min(implicitWidth, 420)
        contentItem: Text {
            textFormat: Text.PlainText
            text: label.text
            wrapMode: Text.Wrap
            font: Theme.caption
            color: Theme.primary
        }
    }
}
