import QtQuick
import Vorel.App

// Content of the main window's Settings tab. The sections arrive with the settings screens; until then
// this is an empty frame that already carries the change callback the main window listens to.
Item {
    objectName: "inlineSettingsView"
    property DatabaseHandle database
    property MLXInferenceService mlxInference
    signal configChanged
}
