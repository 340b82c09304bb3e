pragma ComponentBehavior: Bound
import QtQuick
import Vorel.UI
import Vorel.Analysis

// A model's answer rendered from its Markdown as one selectable, copyable text. Raw HTML stays text,
// nothing is fetched, and only http, https and mailto links open, on a click, in the browser.
TextEdit {
    id: root
    property string source

    readOnly: true
    selectByMouse: true
    selectByKeyboard: true
    persistentSelection: true
    wrapMode: TextEdit.Wrap
    textFormat: TextEdit.PlainText
    textMargin: 0
    font: Theme.body
    color: Theme.primary
    selectionColor: Theme.opacity(Theme.accent, 0.3)
    selectedTextColor: Theme.primary

    onLinkActivated: link => renderer.openLink(link)

    MarkdownRenderer {
        id: renderer
        objectName: "markdownRenderer"
        document: root.textDocument
        source: root.source
    }

    // Shows where the keyboard is when Tab reaches the answer (a read-only text shows no caret).
    FocusRing {
        shown: root.activeFocus
    }

    HoverHandler {
        cursorShape: root.hoveredLink !== "" ? Qt.PointingHandCursor : Qt.IBeamCursor
    }
}
