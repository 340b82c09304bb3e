pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vorel.UI
import Vorel.App

// The modal form shared by the add and edit sheets. Escape cancels and writes nothing; Return saves when
// "Save" is enabled. A failed save keeps the sheet open with everything typed.
Popup {
    id: dialog
    property DatabaseHandle database
    property string title
    // Tells the add and edit sheets' fields apart: "add" or "edit".
    property string prefix
    signal saved
    readonly property LLMConfigForm form: LLMConfigForm {
        database: dialog.database
        onSaved: {
            dialog.saved()
            dialog.close()
        }
    }

    parent: Overlay.overlay
    anchors.centerIn: parent
    // Wide enough for both price fields to show their placeholder in full.
    width: 540
    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape
    padding: 20
    onOpened: nameField.forceActiveFocus()

    function trySave() {
        if (form.canSave)
            form.save()
    }

    // Dims what is behind, so the sheet reads as the one thing to answer.
    Overlay.modal: Rectangle {
        color: Theme.dim
    }
    background: Rectangle {
        radius: Theme.cornerRadius
        color: Theme.windowBackground
        border.color: Theme.separator
    }

    // The popup's only child, so the popup takes its size. A child rather than the contentItem: the
    // controls defer building their contentItem, which ids inside it defeat.
    ColumnLayout {
        anchors.fill: parent
        spacing: 16
        Keys.onReturnPressed: dialog.trySave()
        Keys.onEnterPressed: dialog.trySave()

        Text {
            text: dialog.title
            font: Theme.headline
            color: Theme.primary
        }

        GridLayout {
            Layout.fillWidth: true
            columns: 2
            columnSpacing: 10
            rowSpacing: 8

            FormLabel { text: "Name" }
            Field {
                id: nameField
                objectName: dialog.prefix + "NameField"
                Layout.fillWidth: true
                font: Theme.body
                text: dialog.form.name
                onTextEdited: dialog.form.name = text
                Accessible.name: "Name"
            }

            FormLabel { text: "Provider" }
            ComboBox {
                id: providerPicker
                objectName: dialog.prefix + "ProviderPicker"
                indicator: ComboBoxIndicator {
                    control: providerPicker
                }
                // The style's text field inside shows the choice; named like the box, it is not read
                // out as an unnamed field.
                Component.onCompleted: contentItem.Accessible.name = Accessible.name
                Layout.fillWidth: true
                font: Theme.body
                model: dialog.form.providerNames
                currentIndex: dialog.form.providerIndex
                onActivated: index => dialog.form.chooseProvider(index)
                Accessible.name: "Provider"
            }

            FormLabel { text: "Model ID" }
            Field {
                id: modelIdField
                objectName: dialog.prefix + "ModelIdField"
                Layout.fillWidth: true
                font: Theme.body
                text: dialog.form.modelId
                onTextEdited: dialog.form.modelId = text
                hoverEnabled: true
                ToolTip.visible: !dialog.form.editing && (hovered || activeFocus)
                ToolTip.text: dialog.form.modelIdHint
                ToolTip.delay: 500
                Accessible.name: "Model ID"
            }

            FormLabel {
                visible: dialog.form.showsApiKey
                text: "API Key (overrides global)"
            }
            MaskedField {
                objectName: dialog.prefix + "ApiKeyField"
                visible: dialog.form.showsApiKey
                Layout.fillWidth: true
                font: Theme.body
                placeholderText: "API Key (overrides global)"
                text: dialog.form.apiKey
                onTextEdited: dialog.form.apiKey = text
                spokenName: "API Key (overrides global)"
            }

            FormLabel {
                visible: dialog.form.showsBaseUrl
                text: "Base URL"
            }
            Field {
                objectName: dialog.prefix + "BaseUrlField"
                visible: dialog.form.showsBaseUrl
                Layout.fillWidth: true
                font: Theme.body
                text: dialog.form.baseUrl
                onTextEdited: dialog.form.baseUrl = text
                // A custom endpoint has no default address; saving waits for one.
                placeholderText: dialog.form.needsBaseUrl ? "Required, e.g. http://127.0.0.1:8787/v1" : ""
                Accessible.name: "Base URL"
                Accessible.description: dialog.form.needsBaseUrl ? "Required" : ""
            }

            FormLabel {
                id: temperatureLabel
                text: "Temperature: " + dialog.form.temperature.toFixed(1)
            }
            Slider {
                objectName: dialog.prefix + "TemperatureSlider"
                Layout.fillWidth: true
                from: 0
                to: 2
                stepSize: 0.1
                snapMode: Slider.SnapAlways
                value: dialog.form.temperature
                onMoved: dialog.form.temperature = value
                Accessible.name: temperatureLabel.text
            }

            FormLabel { text: "Max Tokens (optional)" }
            Field {
                objectName: dialog.prefix + "MaxTokensField"
                Layout.fillWidth: true
                font: Theme.body
                text: dialog.form.maxTokens
                onTextEdited: dialog.form.maxTokens = text
                Accessible.name: "Max Tokens (optional)"
            }

            // Dollars per million tokens, as the providers publish them; empty is unknown. A local model
            // costs nothing and is asked for no prices.
            FormLabel {
                visible: dialog.form.showsPrices
                text: "Input Price"
            }
            RowLayout {
                visible: dialog.form.showsPrices
                Layout.fillWidth: true
                spacing: 8
                Field {
                    id: inputPriceField
                    objectName: dialog.prefix + "InputPriceField"
                    Layout.fillWidth: true
                    font: Theme.body
                    text: dialog.form.inputPrice
                    onTextEdited: dialog.form.inputPrice = text
                    placeholderText: "$ per 1M tokens"
                    Accessible.name: "Input Price, dollars per million tokens"
                    Accessible.description: dialog.form.inputPriceError
                }
                FormLabel { text: "Output Price" }
                Field {
                    id: outputPriceField
                    objectName: dialog.prefix + "OutputPriceField"
                    Layout.fillWidth: true
                    font: Theme.body
                    text: dialog.form.outputPrice
                    onTextEdited: dialog.form.outputPrice = text
                    placeholderText: "$ per 1M tokens"
                    Accessible.name: "Output Price, dollars per million tokens"
                    Accessible.description: dialog.form.outputPriceError
                }
            }
            Item {
                visible: priceError.visible
                implicitWidth: 1
            }
            Text {
                id: priceError
                objectName: dialog.prefix + "PriceError"
                visible: text !== ""
                Layout.fillWidth: true
                wrapMode: Text.Wrap
                text: (dialog.form.inputPriceError !== "" ? "Input price: " + dialog.form.inputPriceError : "")
                      + (dialog.form.inputPriceError !== "" && dialog.form.outputPriceError !== "" ? " " : "")
                      + (dialog.form.outputPriceError !== "" ? "Output price: " + dialog.form.outputPriceError : "")
                font: Theme.caption
                color: Theme.red
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }

            FormLabel { text: "Min Temp (sweep)" }
            RowLayout {
                Layout.fillWidth: true
                spacing: 8
                Field {
                    objectName: dialog.prefix + "TempMinField"
                    Layout.fillWidth: true
                    font: Theme.body
                    text: dialog.form.tempMin
                    onTextEdited: dialog.form.tempMin = text
                    hoverEnabled: true
                    ToolTip.visible: hovered
                    ToolTip.text: "Skip sweep values below this. Leave blank for no lower bound."
                    ToolTip.delay: 500
                    Accessible.name: "Min Temp (sweep)"
                }
                FormLabel { text: "Max Temp (sweep)" }
                Field {
                    objectName: dialog.prefix + "TempMaxField"
                    Layout.fillWidth: true
                    font: Theme.body
                    text: dialog.form.tempMax
                    onTextEdited: dialog.form.tempMax = text
                    hoverEnabled: true
                    ToolTip.visible: hovered
                    ToolTip.text: "Skip sweep values above this. Leave blank for no upper bound."
                    ToolTip.delay: 500
                    Accessible.name: "Max Temp (sweep)"
                }
            }

            FormLabel {
                visible: dialog.form.editing
                text: "Enabled"
            }
            Switch {
                objectName: dialog.prefix + "EnabledSwitch"
                visible: dialog.form.editing
                checked: dialog.form.isEnabled
                onToggled: dialog.form.isEnabled = checked
                Accessible.name: "Enabled"
            }
        }

        RowLayout {
            Layout.fillWidth: true
            Button {
                objectName: dialog.prefix + "CancelButton"
                text: "Cancel"
                font: Theme.body
                onClicked: dialog.close()
                Accessible.name: text
            }
            Item {
                Layout.fillWidth: true
            }
            ProminentButton {
                objectName: dialog.prefix + "SaveButton"
                text: "Save"
                enabled: dialog.form.canSave
                onClicked: dialog.form.save()
                Accessible.name: text
            }
        }
    }
}
