import QtQuick
import Vorel.App

// The compose screen; an empty frame until its screen lands.
Item {
    objectName: "composeView"
    property DatabaseHandle database
    property MLXInferenceService mlxInference
    property int configVersion
}
