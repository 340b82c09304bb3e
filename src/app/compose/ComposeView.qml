pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vorel.UI
import Vorel.App

// The compose screen: the prompt, context and judge settings on the left with the run button, and the
// model picker or, once a run has started, its results on the right. While results are shown the form
// folds into a one-line bar above them ("Edit" unfolds it), so the cards get the whole width. A focus
// scope, so that the screen takes the keyboard back to where it was when its tab is shown again.
FocusScope {
    id: root
    objectName: "composeView"
    property DatabaseHandle database
    property MLXInferenceService mlxInference
    property int configVersion
    readonly property ComposeViewModel model: ComposeViewModel {
        database: root.database
        mlxInference: root.mlxInference
        configVersion: root.configVersion
    }

    // A multi-line editor that grows with its text up to a limit, then scrolls. Tab leaves the editor
    // instead of typing a tab, so the keyboard moves through the screen in reading order.
    component Editor: ScrollView {
        id: editor
        property alias text: area.text
        readonly property alias area: area
        property string accessibleName
        property real minimumHeight: 60
        property real maximumHeight: 320
        signal edited(string text)

        width: parent ? parent.width : 0
        implicitHeight: Math.min(Math.max(minimumHeight, area.implicitHeight), maximumHeight)
        clip: true

        TextArea {
            id: area
            objectName: editor.objectName + "Area"
            font: Theme.monospaced(Theme.body)
            color: Theme.primary
            wrapMode: TextEdit.Wrap
            textFormat: TextEdit.PlainText
            selectByMouse: true
            activeFocusOnTab: true
            Accessible.name: editor.accessibleName
            onTextChanged: editor.edited(text)
            Keys.onTabPressed: nextItemInFocusChain(true).forceActiveFocus(Qt.TabFocusReason)
            Keys.onBacktabPressed: nextItemInFocusChain(false).forceActiveFocus(Qt.BacktabFocusReason)
            background: Rectangle {
                color: Theme.textBackground
                radius: 4
                border.width: area.activeFocus ? 2 : 1
                border.color: area.activeFocus ? Theme.accent : Theme.separator
            }
        }
    }

    // The form folds when results appear; "Edit" opens it again until the next run.
    property bool formOpen: false
    readonly property bool formFolded: root.model.results !== null && !root.formOpen
    Connections {
        target: root.model
        function onResultsChanged() {
            root.formOpen = false
        }
    }
    // A folded form never keeps the keyboard: what is typed next must not land in a hidden field.
    onFormFoldedChanged: {
        if (root.formFolded && root.visible)
            editButton.forceActiveFocus(Qt.OtherFocusReason)
    }

    // Where the keyboard goes when the screen is shown: the prompt, or "Edit" while the form is folded.
    function focusPrompt() {
        if (root.formFolded)
            editButton.forceActiveFocus(Qt.OtherFocusReason)
        else
            userPromptEditor.area.forceActiveFocus(Qt.OtherFocusReason)
    }
    // "Edit", and the prompt's shortcut while the screen is shown: unfolds the form and puts the caret in
    // the prompt.
    function editPrompt() {
        root.formOpen = true
        userPromptEditor.area.forceActiveFocus(Qt.ShortcutFocusReason)
    }

    Shortcut {
        sequences: ["Ctrl+Return", "Ctrl+Enter"]
        enabled: root.visible && root.model.canRun
        onActivated: root.model.executeComparison()
    }

    // The "Load File" dialog, made on its first use from a file of its own: the dialog and the QML
    // modules that draw it are read only then.
    property var fileDialog: null
    function openFileDialog() {
        if (!root.fileDialog) {
            const component = Qt.createComponent("ContextFileDialog.qml")
            if (component.status !== Component.Ready) {
                console.warn(component.errorString())
                return
            }
            root.fileDialog = component.createObject(root, { model: root.model })
        }
        root.fileDialog.open()
    }

    SplitView {
        anchors.fill: parent
        orientation: Qt.Horizontal

        // The form scrolls; the run button stays in view below it, also on a small screen.
        ColumnLayout {
            objectName: "composeForm"
            visible: !root.formFolded
            // Narrower than the roomy 440 when the window is small, so that the right pane keeps room
            // for every control of the picker's and the results' headers at the window's minimum size.
            SplitView.minimumWidth: 320
            SplitView.preferredWidth: Math.max(320, Math.min(440, root.width - 520))
            spacing: 0

            ScrollView {
                id: leftPane
                objectName: "composeLeftPane"
                Layout.fillWidth: true
                Layout.fillHeight: true
                contentWidth: availableWidth
                clip: true

                Column {
                    id: form
                    x: 16
                    width: leftPane.availableWidth - 32
                    topPadding: 16
                    bottomPadding: 16
                    spacing: 16

                    GroupCard {
                        width: form.width
                        title: "System Prompt (optional)"
                        Editor {
                            objectName: "systemPromptEditor"
                            accessibleName: "System Prompt (optional)"
                            minimumHeight: 60
                            text: root.model.systemPrompt
                            onEdited: text => root.model.systemPrompt = text
                        }
                    }
                    GroupCard {
                        width: form.width
                        title: "User Prompt"
                        Editor {
                            id: userPromptEditor
                            objectName: "userPromptEditor"
                            accessibleName: "User Prompt"
                            minimumHeight: 120
                            text: root.model.userPrompt
                            onEdited: text => root.model.userPrompt = text
                        }
                    }
                    GroupCard {
                        width: form.width
                        Column {
                            width: parent.width
                            spacing: 8
                            RowLayout {
                                width: parent.width
                                Text {
                                    text: "Context"
                                    font: Theme.headline
                                    color: Theme.primary
                                }
                                Item {
                                    Layout.fillWidth: true
                                }
                                PlainTextButton {
                                    objectName: "contextToggle"
                                    text: root.model.showContextField ? "Hide" : "Add Context"
                                    tint: Theme.accent
                                    onClicked: root.model.showContextField = !root.model.showContextField
                                }
                            }
                            Editor {
                                objectName: "contextEditor"
                                visible: root.model.showContextField
                                accessibleName: "Context"
                                minimumHeight: 80
                                text: root.model.contextText
                                onEdited: text => root.model.contextText = text
                            }
                            RowLayout {
                                visible: root.model.showContextField
                                width: parent.width
                                spacing: 8
                                PlainTextButton {
                                    objectName: "loadFileButton"
                                    text: "Load File..."
                                    bordered: true
                                    tint: Theme.primary
                                    onClicked: if (root.model.canOpenFileDialog()) root.openFileDialog()
                                }
                                Item {
                                    Layout.fillWidth: true
                                }
                                Text {
                                    objectName: "contextCount"
                                    visible: root.model.contextText !== ""
                                    text: root.model.contextCharCount + " chars"
                                    font: Theme.caption
                                    color: Theme.secondary
                                }
                                PlainTextButton {
                                    objectName: "clearContextButton"
                                    visible: root.model.contextText !== ""
                                    text: "Clear"
                                    tint: Theme.red
                                    onClicked: root.model.contextText = ""
                                }
                            }
                            Text {
                                objectName: "contextNotice"
                                visible: text !== ""
                                width: parent.width
                                wrapMode: Text.Wrap
                                text: root.model.contextNotice
                                textFormat: Text.PlainText
                                font: Theme.caption
                                color: Theme.red
                                Accessible.role: Accessible.StaticText
                                Accessible.name: text
                            }
                        }
                    }
                    GroupCard {
                        width: form.width
                        Column {
                            width: parent.width
                            spacing: 8
                            Switch {
                                objectName: "summarizerSwitch"
                                text: "Summarize & Compare"
                                font: Theme.headline
                                checked: root.model.summarizerEnabled
                                onToggled: root.model.summarizerEnabled = checked
                                Accessible.name: text
                            }
                            RowLayout {
                                visible: root.model.summarizerEnabled
                                width: parent.width
                                spacing: 8
                                Text {
                                    text: "Judge model:"
                                    font: Theme.caption
                                    color: Theme.secondary
                                }
                                ComboBox {
                                    id: judgePicker
                                    objectName: "judgePicker"
                                    Layout.maximumWidth: 250
                                    Layout.fillWidth: true
                                    font: Theme.body
                                    model: root.model.judgeOptions
                                    textRole: "name"
                                    valueRole: "configId"
                                    currentIndex: root.model.judgeIndex
                                    onActivated: index => root.model.chooseJudge(index)
                                    Accessible.name: "Judge model"
                                    indicator: ComboBoxIndicator {
                                        control: judgePicker
                                    }
                                    // Names come from the store: drawn as written, never as markup. Those
                                    // that cannot run are dimmed and say why, as in the model picker.
                                    delegate: ItemDelegate {
                                        id: option
                                        required property int index
                                        required property string name
                                        required property string unrunnableReason
                                        width: ListView.view.width
                                        highlighted: judgePicker.highlightedIndex === index
                                        Accessible.name: unrunnableReason === "" ? name
                                                                                 : name + ", " + unrunnableReason
                                        contentItem: RowLayout {
                                            spacing: 8
                                            opacity: option.unrunnableReason === "" ? 1 : 0.55
                                            Text {
                                                Layout.fillWidth: true
                                                text: option.name
                                                textFormat: Text.PlainText
                                                elide: Text.ElideRight
                                                font: Theme.body
                                                color: Theme.primary
                                            }
                                            Text {
                                                visible: option.unrunnableReason !== ""
                                                text: option.unrunnableReason
                                                font: Theme.caption
                                                color: Theme.secondary
                                            }
                                        }
                                    }
                                    // The style's text field inside shows the choice; named like the box, it
                                    // is not read out as an unnamed field.
                                    Component.onCompleted: contentItem.Accessible.name = Accessible.name
                                }
                                Item {
                                    Layout.fillWidth: true
                                }
                            }
                            Text {
                                objectName: "judgeProblem"
                                visible: root.model.summarizerEnabled && root.model.judgeProblem !== ""
                                width: parent.width
                                wrapMode: Text.Wrap
                                text: root.model.judgeProblem + " \u2014 runs go without a judge."
                                textFormat: Text.PlainText
                                font: Theme.caption
                                color: Theme.red
                                Accessible.role: Accessible.StaticText
                                Accessible.name: text
                            }
                            Text {
                                visible: root.model.summarizerEnabled
                                width: parent.width
                                wrapMode: Text.Wrap
                                text: "After all models respond, this model analyzes and ranks the outputs."
                                font: Theme.caption
                                color: Theme.secondary
                            }
                            // How far the judge's verdict can be trusted: it cannot favour a name it
                            // does not see, and the order of the answers shows in a second pass.
                            CheckBox {
                                id: hideNamesBox
                                objectName: "judgeHideNamesCheck"
                                visible: root.model.summarizerEnabled
                                text: "Hide model names from the judge"
                                font: Theme.body
                                padding: 0
                                checked: root.model.judgeHidesNames
                                onToggled: root.model.judgeHidesNames = checked
                                Accessible.name: text
                                indicator: CheckBoxIndicator {
                                    control: hideNamesBox
                                }
                                contentItem: Text {
                                    leftPadding: hideNamesBox.indicator.width + hideNamesBox.spacing
                                    verticalAlignment: Text.AlignVCenter
                                    text: hideNamesBox.text
                                    font: hideNamesBox.font
                                    color: Theme.primary
                                }
                            }
                            CheckBox {
                                id: judgeTwiceBox
                                objectName: "judgeTwiceCheck"
                                visible: root.model.summarizerEnabled
                                text: "Judge twice, in reversed order"
                                font: Theme.body
                                padding: 0
                                checked: root.model.judgeTwice
                                onToggled: root.model.judgeTwice = checked
                                Accessible.name: text
                                indicator: CheckBoxIndicator {
                                    control: judgeTwiceBox
                                }
                                contentItem: Text {
                                    leftPadding: judgeTwiceBox.indicator.width + judgeTwiceBox.spacing
                                    verticalAlignment: Text.AlignVCenter
                                    text: judgeTwiceBox.text
                                    font: judgeTwiceBox.font
                                    color: Theme.primary
                                }
                            }
                            GroupCard {
                                visible: root.model.summarizerEnabled
                                width: parent.width
                                title: "Judge Instructions (optional)"
                                Editor {
                                    objectName: "judgeInstructionsEditor"
                                    accessibleName: "Judge Instructions (optional)"
                                    minimumHeight: 50
                                    text: root.model.judgeInstructions
                                    onEdited: text => root.model.judgeInstructions = text
                                }
                            }
                            Text {
                                visible: root.model.summarizerEnabled
                                width: parent.width
                                wrapMode: Text.Wrap
                                text: "Extra directions for the judge, e.g. \"Make a clear graph showing YES/NO responses\""
                                font: Theme.caption
                                color: Theme.secondary
                            }
                        }
                    }
                    // A group box holds one item; the switch has its own so it never lies over the judge's.
                    GroupCard {
                        width: form.width
                        Column {
                            width: parent.width
                            spacing: 4
                            Switch {
                                objectName: "streamSwitch"
                                text: "Stream answers"
                                font: Theme.body
                                checked: root.model.streamAnswers
                                onToggled: root.model.streamAnswers = checked
                                Accessible.name: text
                                Accessible.description: streamHint.text
                            }
                            Text {
                                id: streamHint
                                width: parent.width
                                wrapMode: Text.Wrap
                                text: "Cards fill in as the answers arrive, with the time to the first token and tokens per second."
                                font: Theme.caption
                                color: Theme.secondary
                            }
                        }
                    }
                }
            }
            Divider {
                Layout.fillWidth: true
            }
            RowLayout {
                objectName: "runBar"
                Layout.fillWidth: true
                Layout.leftMargin: 16
                Layout.rightMargin: 16
                Layout.topMargin: 8
                Layout.bottomMargin: 12
                spacing: 8
                // Made only while a run goes on.
                BoundLoader {
                    active: root.model.isRunning
                    visible: active
                    sourceComponent: Spinner {
                        running: true
                        scale: 0.7
                        implicitWidth: 28
                        implicitHeight: 28
                    }
                }
                Text {
                    objectName: "runProgress"
                    // Plain texts are left out of the accessibility tree unless they say what they are.
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                    visible: root.model.isRunning
                    text: root.model.progressText
                    font: Theme.body
                    color: Theme.secondary
                }
                Item {
                    Layout.fillWidth: true
                }
                ProminentButton {
                    objectName: "runButton"
                    text: "Run Comparison"
                    symbol: "play.fill"
                    enabled: root.model.canRun
                    leftPadding: 12
                    rightPadding: 12
                    topPadding: 6
                    bottomPadding: 6
                    font: Theme.title3
                    Accessible.name: text
                    Accessible.onPressAction: if (root.model.canRun) root.model.executeComparison()
                    onClicked: root.model.executeComparison()
                }
            }
        }

        ColumnLayout {
            SplitView.minimumWidth: 460
            SplitView.fillWidth: true
            spacing: 0

            // The folded form: the prompt's first line and the way back into the form.
            RowLayout {
                objectName: "foldedComposeBar"
                visible: root.formFolded
                Layout.fillWidth: true
                Layout.leftMargin: Theme.padding
                Layout.rightMargin: Theme.padding
                Layout.topMargin: 6
                Layout.bottomMargin: 6
                spacing: 8
                Text {
                    text: "Prompt:"
                    font: Theme.caption
                    color: Theme.secondary
                }
                Text {
                    objectName: "foldedPromptLine"
                    Layout.fillWidth: true
                    // Plain texts are left out of the accessibility tree unless they say what they are.
                    Accessible.role: Accessible.StaticText
                    Accessible.name: "Prompt: " + text
                    text: root.model.userPrompt.trim().split("\n")[0]
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    font: Theme.body
                    color: Theme.primary
                }
                // Made only while a run goes on.
                BoundLoader {
                    active: root.model.isRunning
                    visible: active
                    sourceComponent: Spinner {
                        running: true
                        scale: 0.6
                        implicitWidth: 24
                        implicitHeight: 24
                    }
                }
                Text {
                    objectName: "foldedRunProgress"
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                    visible: root.model.isRunning
                    text: root.model.progressText
                    font: Theme.caption
                    color: Theme.secondary
                }
                ResultButton {
                    id: editButton
                    objectName: "editPromptButton"
                    text: "Edit"
                    symbol: "pencil.circle"
                    bordered: true
                    Accessible.name: "Edit prompt"
                    onClicked: root.editPrompt()
                }
            }
            Divider {
                visible: root.formFolded
                Layout.fillWidth: true
            }

            Item {
                Layout.fillWidth: true
                Layout.fillHeight: true

                ModelPickerView {
                    anchors.fill: parent
                    visible: root.model.results === null
                    model: root.model.picker
                }
                // Made afresh whenever results start to show, so a new results pane starts scrolled to
                // the left. The results screen (with its cards and charts) is read from its file only
                // then, so a session that never runs a comparison never pays for it.
                BoundLoader {
                    id: results
                    objectName: "resultsLoader"
                    anchors.fill: parent
                    active: root.model.results !== null
                    source: "../results/ResultsView.qml"
                    properties: ({ model: root.model.results })
                }
                Connections {
                    target: results.item
                    function onBack() {
                        root.model.back()
                    }
                }
            }
        }
    }
}
