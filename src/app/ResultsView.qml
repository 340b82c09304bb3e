import QtQuick
import Vorel.App

// The Results screen: a header with Back, the progress figure and the report actions, the confirmation
// line after an export, and the card strip.
Item {
    id: root
    objectName: "resultsView"
    property ResultsViewModel model
    signal back

    ComparisonCardStrip {
        anchors.fill: parent
        results: root.model ? root.model.liveResults : null
    }
}
