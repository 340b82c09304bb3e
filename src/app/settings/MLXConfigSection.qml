import QtQuick
import Vorel.App

// The "MLX Local" tab of the settings window: the local inference status and the MLX models.
Item {
    objectName: "mlxConfigSection"
    property DatabaseHandle database
    property MLXInferenceService mlxInference
}
