import QtQuick
import Vorel.App

// The answers of one run side by side: analysis cards, the judge's card and one card per model, in one
// horizontally scrolling row. `results` is the run's list model of live results (LiveResultModel), live
// from an engine or rebuilt from stored results.
Item {
    objectName: "cardStrip"
    property var results: null
}
