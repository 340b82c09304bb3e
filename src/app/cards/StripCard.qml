pragma ComponentBehavior: Bound
import QtQuick
import Vorel.UI
import Vorel.Analysis
import Vorel.App

// The slot of one card of the strip, made from one row of ComparisonCardStripModel: always as wide as its
// card, so the row keeps its exact width, while the card itself (picked by the row's kind) is only built
// while the model wants it loaded. An unbuilt answer card stays a stop for Tab: reaching it scrolls it into
// view and hands the focus to the card's first stop (its answer's text, or Focus). A built card out of view is hidden, so it costs no
// drawing, and its spinners stop.
BoundLoader {
    id: slot
    property ComparisonCardStripModel strip
    property var results: null
    // Shown on its own (the focused card), whatever part of the strip is in view, while `chosen`.
    property bool alone: false
    property bool chosen: true
    // Opens a card alone; none where the card already is.
    property StripFocus reader: null
    // Asks a card's model again; none where the screen offers no Run Again.
    property RunAgainController rerun: null
    // Scrolls the answers of the strip together, where the strip does.
    property ScrollTogether together: null
    // The strip's other answers to compare this one with: none where comparing is not offered.
    property int answerCount: 0
    signal compareRequested(int row, Item anchor)
    required property int index
    required property int kind
    required property string cardId
    required property int cardWidth
    required property string configName
    required property string modelId
    required property int status
    required property string responseText
    required property string errorText
    required property bool isSummary
    required property color providerColor
    required property string statusText
    required property string latencyText
    required property string tokenText
    required property bool tokenIsEstimate
    required property string tokenDescription
    required property int body
    required property bool copyEnabled
    required property string finishBadge
    required property string finishTooltip
    required property string speedText
    required property string runningText
    required property string costText
    required property string costDescription
    required property var qualityScores
    required property var judgeFindings
    required property bool loaded
    required property bool shown

    objectName: "card_" + cardId
    width: cardWidth
    active: alone ? chosen : loaded
    readonly property bool inView: alone ? chosen : shown
    sourceComponent: kind === CardKind.Radar ? radarCard
                   : kind === CardKind.Metrics ? metricsCard
                   : kind === CardKind.Divergence ? divergenceCard : resultCard

    // Stands in for its card's stops while they cannot take the focus themselves.
    readonly property bool standsIn: !alone && (!item || !shown) && kind === CardKind.Result

    // Stays a stop for Tab while it holds the focus itself: Qt refuses to drop the focus item from the
    // chain, and revealing the card (here or by the strip's focus handling) builds and shows it at once.
    activeFocusOnTab: standsIn || Window.activeFocusItem === slot
    onActiveFocusChanged: {
        if (!activeFocus || Window.activeFocusItem !== slot)
            return
        if (!alone)
            strip.revealCard(index)
        const card = item as ResultCard
        if (card)
            card.focusFirst()
    }
    // Until it is built the slot tells assistive technology which card stands here; then the card does.
    Accessible.role: Accessible.Grouping
    Accessible.name: kind === CardKind.Radar ? "Quality Comparison"
                   : kind === CardKind.Metrics ? "Response Metrics"
                   : kind === CardKind.Divergence ? "Response Divergence" : configName
    Accessible.description: kind === CardKind.Result ? statusText : ""
    Accessible.ignored: item !== null && inView

    // Return on a card (its answer's text) opens it alone.
    Keys.onReturnPressed: event => openAlone(event)
    Keys.onEnterPressed: event => openAlone(event)
    function openAlone(event) {
        event.accepted = !alone && reader !== null
        if (event.accepted)
            reader.open(index)
    }

    Connections {
        target: slot.together
        enabled: !slot.alone && slot.kind === CardKind.Result
        function onMoved(key, proportion) {
            const card = slot.item as ResultCard
            if (card && key !== slot.cardId)
                card.scrollBodyTo(proportion)
        }
    }

    Component {
        id: resultCard
        ResultCard {
            visible: slot.inView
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
            tokenDescription: slot.tokenDescription
            body: slot.body
            copyEnabled: slot.copyEnabled
            finishBadge: slot.finishBadge
            finishTooltip: slot.finishTooltip
            speedText: slot.speedText
            runningLine: slot.runningText
            canFocus: !slot.alone && slot.reader !== null
            offersRunAgain: slot.rerun !== null && slot.rerun.revision >= 0 && slot.rerun.offers(slot.cardId)
            runAgainReason: slot.rerun !== null && slot.rerun.revision >= 0 ? slot.rerun.refusal(slot.cardId) : ""
            runAgainEnabled: offersRunAgain && runAgainReason === ""
            offersCompare: slot.answerCount >= 2
            costText: slot.costText
            costDescription: slot.costDescription
            judgeFindings: slot.judgeFindings
            onCopyRequested: slot.strip.copyResponse(slot.index)
            onFocusRequested: slot.reader.open(slot.index)
            onRunAgainRequested: slot.rerun.runAgain(slot.cardId)
            onCompareRequested: anchor => slot.compareRequested(slot.index, anchor)
            onBodyScrolled: proportion => {
                if (slot.together && !slot.alone)
                    slot.together.scrolled(slot.cardId, proportion)
            }
            // A card built while the answers scroll together starts where the others stand.
            Component.onCompleted: if (slot.together && slot.together.enabled && !slot.alone)
                                       scrollBodyTo(slot.together.proportion)
        }
    }
    Component {
        id: radarCard
        RadarCard {
            visible: slot.inView
            scores: slot.qualityScores
        }
    }
    Component {
        id: metricsCard
        ChartCard {
            visible: slot.inView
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
            visible: slot.inView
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
