import QtQuick
import Vorel.App

// The "Local Models" section of the Settings tab: Ollama discovery, the MLX status and the configured
// local models. `changed` is emitted once after every successful change.
Item {
    objectName: "localModelsSection"
    property DatabaseHandle database
    property MLXInferenceService mlxInference
    signal changed
}
