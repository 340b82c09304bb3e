import QtQuick
import Vorel.UI
import Vorel.Analysis
import Vorel.App

// One card of the strip, made from one row of ComparisonCardStripModel: the kind of the row picks the
// card. Deliberately without bound components: Qt 6.4's Loader refuses to instantiate a bound inline
// component, and picking the card by kind needs exactly that.
Loader {
    id: slot
    property ComparisonCardStripModel strip
    property var results: null
    required property int index
    required property string kind
    required property string cardId
    required property int cardWidth
    required property string configName
    required property string modelId
    required property string status
    required property string responseText
    required property string errorText
    required property bool isSummary
    required property color providerColor
    required property string statusText
    required property string latencyText
    required property string tokenText
    required property bool tokenIsEstimate
    required property string body
    required property bool copyEnabled
    required property var qualityScores

    objectName: "card_" + cardId
    width: cardWidth
    sourceComponent: kind === "radar" ? radarCard
                   : kind === "metrics" ? metricsCard
                   : kind === "divergence" ? divergenceCard : resultCard

    Component {
        id: resultCard
        ResultCard {
            configName: slot.configName
            modelId: slot.modelId
            status: slot.status
            responseText: slot.responseText
            errorText: slot.errorText
            isSummary: slot.isSummary
            providerColor: slot.providerColor
            statusText: slot.statusText
            latencyText: slot.latencyText
            tokenText: slot.tokenText
            tokenIsEstimate: slot.tokenIsEstimate
            body: slot.body
            copyEnabled: slot.copyEnabled
            onCopyRequested: slot.strip.copyResponse(slot.index)
        }
    }
    Component {
        id: radarCard
        RadarCard {
            scores: slot.qualityScores
        }
    }
    Component {
        id: metricsCard
        ChartCard {
            title: "Response Metrics"
            symbol: "chart.bar"
            chart: Component {
                MetricsChartView {
                    results: slot.results
                }
            }
        }
    }
    Component {
        id: divergenceCard
        ChartCard {
            title: "Response Divergence"
            symbol: "square.grid.3x3"
            chart: Component {
                DivergenceView {
                    results: slot.results
                }
            }
        }
    }
}
