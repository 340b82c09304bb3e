#include "app/cards/ComparisonCardStripModel.h"
#include "app/shell/StoredChoice.h"

#include "app/cards/ResultCardFields.h"
#include "store/AppSetting.h"
#include "store/DatabaseQueue.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QMetaEnum>
#include <QSet>

namespace {

using Roles = QList<int>;
using Strip = ComparisonCardStripModel;

// The card fields that follow from one field of an entry.
Roles cardRolesFor(int entryRole) {
    switch (entryRole) {
    case LiveResultModel::ConfigNameRole:
        return {Strip::ConfigNameRole};
    case LiveResultModel::ProviderRole:
        return {Strip::ProviderRole, Strip::ProviderColorRole, Strip::CostTextRole,
                Strip::CostDescriptionRole};
    case LiveResultModel::ModelIdRole:
        return {Strip::ModelIdRole};
    case LiveResultModel::StatusRole:
        return {Strip::StatusRole,          Strip::StatusTextRole,       Strip::TokenTextRole,
                Strip::TokenIsEstimateRole, Strip::TokenDescriptionRole, Strip::BodyRole};
    case LiveResultModel::ResponseTextRole:
        return {Strip::ResponseTextRole, Strip::BodyRole, Strip::CopyEnabledRole};
    case LiveResultModel::ErrorTextRole:
        return {Strip::ErrorTextRole, Strip::BodyRole, Strip::StatusRole, Strip::StatusTextRole,
                Strip::SpeedTextRole};
    case LiveResultModel::LatencyMsRole:
        return {Strip::LatencyTextRole};
    case LiveResultModel::InputTokensRole:
        return {Strip::TokenTextRole, Strip::TokenIsEstimateRole, Strip::TokenDescriptionRole};
    case LiveResultModel::OutputTokensRole:
        return {Strip::TokenTextRole, Strip::TokenIsEstimateRole, Strip::TokenDescriptionRole,
                Strip::FinishTooltipRole};
    case LiveResultModel::FinishReasonRole:
        return {Strip::FinishBadgeRole, Strip::FinishTooltipRole};
    case LiveResultModel::IsSummaryRole:
        return {Strip::IsSummaryRole};
    case LiveResultModel::TimeToFirstTokenMsRole:
    case LiveResultModel::TimeToFirstThinkingMsRole:
    case LiveResultModel::TokensPerSecondRole:
        return {Strip::SpeedTextRole};
    case LiveResultModel::TokensEstimatedRole:
        return {Strip::SpeedTextRole,        Strip::TokenTextRole, Strip::TokenIsEstimateRole,
                Strip::TokenDescriptionRole, Strip::CostTextRole,  Strip::CostDescriptionRole};
    case LiveResultModel::CostMicrosRole:
        return {Strip::CostTextRole, Strip::CostDescriptionRole};
    case LiveResultModel::ThinkingCharactersRole:
        return {Strip::RunningTextRole};
    case LiveResultModel::JudgeFindingsRole:
        return {Strip::JudgeFindingsRole};
    }
    return {};
}

// Fields whose change can add, remove or reorder cards.
bool changesStructure(const Roles& roles) {
    if (roles.isEmpty())
        return true;
    for (int role : roles) {
        if (role == LiveResultModel::IdRole || role == LiveResultModel::StatusRole ||
            role == LiveResultModel::IsSummaryRole || role == LiveResultModel::QualityScoresRole)
            return true;
    }
    return false;
}

} // namespace

namespace {
Q_LOGGING_CATEGORY(lcStrip, "vorel.app")
}

ComparisonCardStripModel::ComparisonCardStripModel(QObject* parent) : QAbstractListModel(parent) {}

const QString ComparisonCardStripModel::cardSizeKey = QStringLiteral("card-size");

int ComparisonCardStripModel::modelWidth(CardSize size) {
    switch (size) {
    case CardSize::Narrow:
        return narrowModelWidth;
    case CardSize::Wide:
        return wideModelWidth;
    case CardSize::Regular:
        break;
    }
    return regularModelWidth;
}

void ComparisonCardStripModel::setCardSize(CardSize size) {
    if (size == m_cardSize)
        return;
    m_cardSize = size;
    for (int row : syncCards())
        emit dataChanged(index(row), index(row), {CardWidthRole});
    updateVisibility();
    emit cardSizeChanged();
    StoredChoice::write(m_database, cardSizeKey,
                        QString::fromLatin1(QMetaEnum::fromType<CardSize>().valueToKey(int(size))),
                        lcStrip());
}

void ComparisonCardStripModel::setDatabase(DatabaseHandle* database) {
    if (database == m_database)
        return;
    m_database = database;
    emit databaseChanged();
    const std::optional<QString> stored = StoredChoice::read(database, cardSizeKey, lcStrip());
    bool known = false;
    const int value =
        stored ? QMetaEnum::fromType<CardSize>().keyToValue(stored->toLatin1().constData(), &known) : -1;
    if (!known)
        return;
    // Already remembered: only the cards follow, nothing is written back.
    const QPointer<DatabaseHandle> keep = m_database;
    m_database = nullptr;
    setCardSize(CardSize(value));
    m_database = keep;
}

int ComparisonCardStripModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_cards.size());
}

const QList<LiveResult>& ComparisonCardStripModel::entries() const {
    static const QList<LiveResult> none;
    return m_results ? m_results->entries() : none;
}

QVariant ComparisonCardStripModel::data(const QModelIndex& index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Card& card = m_cards.at(index.row());
    switch (role) {
    case KindRole:
        return int(card.kind);
    case CardIdRole:
        return card.key;
    case CardWidthRole:
        return card.width;
    case LoadedRole:
        return card.loaded;
    case ShownRole:
        return card.shown;
    }

    // Every card answers every role with a value of the role's type, so one delegate can take them all.
    static const LiveResult blank;
    const QList<LiveResult>& all = entries();
    const LiveResult& e = card.sourceRow >= 0 && card.sourceRow < all.size() ? all.at(card.sourceRow) : blank;
    switch (role) {
    case Qt::DisplayRole:
    case ConfigNameRole:
        return e.configName;
    case ProviderRole:
        return e.provider;
    case ModelIdRole:
        return e.modelId;
    case StatusRole:
        return int(ResultCardFields::status(e));
    case ResponseTextRole:
        return e.responseText.value_or(QString());
    case ErrorTextRole:
        return e.errorText.value_or(QString());
    case IsSummaryRole:
        return e.isSummary;
    case ProviderColorRole:
        return ResultCardFields::providerColor(e.provider);
    case StatusTextRole:
        return ResultCardFields::statusBadgeText(e);
    case LatencyTextRole:
        return ResultCardFields::latencyText(e);
    case TokenTextRole:
        return ResultCardFields::tokenFigure(e).text;
    case TokenIsEstimateRole:
        return ResultCardFields::tokenFigure(e).isEstimate;
    case TokenDescriptionRole:
        return ResultCardFields::tokenFigure(e).description;
    case BodyRole:
        return int(ResultCardFields::body(e));
    case CopyEnabledRole:
        return e.responseText.has_value();
    case FinishBadgeRole:
        return ResultCardFields::finishFlag(e).badge;
    case FinishTooltipRole:
        return ResultCardFields::finishFlag(e).tooltip;
    case SpeedTextRole:
        return ResultCardFields::speedText(e);
    case RunningTextRole:
        return ResultCardFields::runningText(e);
    case CostTextRole:
        return ResultCardFields::costText(e);
    case CostDescriptionRole:
        return ResultCardFields::costDescription(e);
    case JudgeFindingsRole:
        return ResultCardFields::judgeFindings(e);
    case QualityScoresRole:
        return card.kind == Kind::Radar && e.qualityScores
                   ? LiveResultModel::qualityScoresVariant(*e.qualityScores)
                   : QVariant();
    }
    return {};
}

QHash<int, QByteArray> ComparisonCardStripModel::roleNames() const {
    return {
        {KindRole, "kind"},
        {CardIdRole, "cardId"},
        {CardWidthRole, "cardWidth"},
        {ConfigNameRole, "configName"},
        {ProviderRole, "provider"},
        {ModelIdRole, "modelId"},
        {StatusRole, "status"},
        {ResponseTextRole, "responseText"},
        {ErrorTextRole, "errorText"},
        {IsSummaryRole, "isSummary"},
        {ProviderColorRole, "providerColor"},
        {StatusTextRole, "statusText"},
        {LatencyTextRole, "latencyText"},
        {TokenTextRole, "tokenText"},
        {TokenIsEstimateRole, "tokenIsEstimate"},
        {TokenDescriptionRole, "tokenDescription"},
        {BodyRole, "body"},
        {CopyEnabledRole, "copyEnabled"},
        {QualityScoresRole, "qualityScores"},
        {LoadedRole, "loaded"},
        {ShownRole, "shown"},
        {FinishBadgeRole, "finishBadge"},
        {FinishTooltipRole, "finishTooltip"},
        {SpeedTextRole, "speedText"},
        {RunningTextRole, "runningText"},
        {CostTextRole, "costText"},
        {CostDescriptionRole, "costDescription"},
        {JudgeFindingsRole, "judgeFindings"},
    };
}

void ComparisonCardStripModel::setResults(LiveResultModel* results) {
    if (m_results == results)
        return;
    for (const auto& connection : std::as_const(m_connections))
        disconnect(connection);
    m_connections.clear();
    m_results = results;
    if (results) {
        const auto restructured = [this] { entriesRestructured(); };
        m_connections = {
            connect(results, &QAbstractItemModel::dataChanged, this,
                    &ComparisonCardStripModel::entriesChanged),
            connect(results, &QAbstractItemModel::modelReset, this, restructured),
            connect(results, &QAbstractItemModel::rowsInserted, this, restructured),
            connect(results, &QAbstractItemModel::rowsRemoved, this, restructured),
            connect(results, &QAbstractItemModel::rowsMoved, this, restructured),
            connect(results, &QAbstractItemModel::layoutChanged, this, restructured),
            // The QPointer is already null when this arrives, so the cards go with the entries.
            connect(results, &QObject::destroyed, this, restructured),
        };
    }
    emit resultsChanged();
    entriesRestructured();
}

int ComparisonCardStripModel::completedCount(const QList<LiveResult>& entries) {
    int count = 0;
    for (const LiveResult& e : entries) {
        if (!e.isSummary &&
            (e.status == LiveResult::Status::completed || e.status == LiveResult::Status::failed))
            ++count;
    }
    return count;
}

QList<ComparisonCardStripModel::Card> ComparisonCardStripModel::cardsFor(const QList<LiveResult>& entries,
                                                                         int modelCardWidth) {
    // While a run goes on, every card that can come has its place from the start, as wide as it will be,
    // so an answer arriving never moves the cards the user is reading. Once nothing is left to wait for,
    // a card that has nothing to show gives its place up or shrinks to its message.
    bool going = false;
    int models = 0;
    int measured = 0; // completed answers, which the metrics chart
    int compared = 0; // completed answers with a text, which the divergence chart compares
    int judgeRow = -1;
    for (int i = 0; i < entries.size(); ++i) {
        const LiveResult& e = entries[i];
        const bool unfinished =
            e.status == LiveResult::Status::pending || e.status == LiveResult::Status::running;
        going = going || unfinished;
        if (e.isSummary) {
            if (unfinished && judgeRow < 0)
                judgeRow = i;
            continue;
        }
        ++models;
        if (e.status == LiveResult::Status::completed) {
            ++measured;
            if (e.responseText)
                ++compared;
        }
    }

    QList<Card> cards;
    int scored = -1;
    for (int i = 0; i < entries.size() && scored < 0; ++i)
        if (entries[i].qualityScores)
            scored = i;
    if (scored >= 0)
        cards.append({Kind::Radar, QStringLiteral("radar"), scored, radarWidth});
    else if (going && judgeRow >= 0) // the judge's scores are still to come
        cards.append({Kind::Radar, QStringLiteral("radar"), judgeRow, radarWidth});

    if ((going && models >= 2) || completedCount(entries) >= 2) {
        const auto width = [going](int taking, int full) {
            return !going && taking < 2 ? placeholderWidth : full;
        };
        cards.append({Kind::Metrics, QStringLiteral("metrics"), -1, width(measured, metricsWidth)});
        cards.append({Kind::Divergence, QStringLiteral("divergence"), -1, width(compared, divergenceWidth)});
    }
    // A card is known by its entry's id; a repeated id gets its occurrence number, so keys stay unique.
    QHash<QString, int> seen;
    const auto key = [&seen](const QString& id) {
        const int n = seen[id]++;
        return n == 0 ? QStringLiteral("result:") + id : QStringLiteral("result:%1#%2").arg(id).arg(n);
    };
    for (int pass = 0; pass < 2; ++pass) {
        const bool judges = pass == 0;
        for (int i = 0; i < entries.size(); ++i) {
            if (entries[i].isSummary == judges)
                cards.append({Kind::Result, key(entries[i].id), i, judges ? judgeWidth : modelCardWidth});
        }
    }
    return cards;
}

QList<int> ComparisonCardStripModel::syncCards() {
    const QList<Card> wanted = cardsFor(entries(), modelWidth(m_cardSize));
    const int countBefore = int(m_cards.size());

    QSet<QString> wantedKeys;
    for (const Card& c : wanted)
        wantedKeys.insert(c.key);
    for (int i = int(m_cards.size()) - 1; i >= 0; --i) {
        if (wantedKeys.contains(m_cards[i].key))
            continue;
        int first = i;
        while (first > 0 && !wantedKeys.contains(m_cards[first - 1].key))
            --first;
        beginRemoveRows({}, first, i);
        m_cards.remove(first, i - first + 1);
        endRemoveRows();
        i = first;
    }

    QList<int> changed;
    for (int i = 0; i < wanted.size(); ++i) {
        const auto at = [this](const QString& key, int from) {
            for (int j = from; j < m_cards.size(); ++j)
                if (m_cards[j].key == key)
                    return j;
            return -1;
        };
        if (i < m_cards.size() && m_cards[i].key == wanted[i].key) {
        } else if (const int j = at(wanted[i].key, i + 1); j >= 0) {
            beginMoveRows({}, j, j, {}, i);
            m_cards.move(j, i);
            endMoveRows();
        } else {
            // New cards next to each other arrive as one insertion.
            int last = i;
            while (last + 1 < wanted.size() && at(wanted[last + 1].key, 0) < 0)
                ++last;
            beginInsertRows({}, i, last);
            m_cards.insert(i, last - i + 1, Card{});
            for (int k = i; k <= last; ++k)
                m_cards[k] = wanted[k];
            endInsertRows();
            i = last;
            continue;
        }
        Card& card = m_cards[i];
        if (card.sourceRow != wanted[i].sourceRow || card.width != wanted[i].width) {
            card.sourceRow = wanted[i].sourceRow;
            card.width = wanted[i].width;
            changed.append(i);
        }
    }
    if (m_cards.size() != countBefore)
        emit countChanged();
    return changed;
}

void ComparisonCardStripModel::entriesChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                                              const QList<int>& roles) {
    if (!topLeft.isValid() || !bottomRight.isValid())
        return;
    if (changesStructure(roles)) {
        const QList<int> moved = syncCards();
        for (int row : moved)
            emit dataChanged(index(row), index(row));
        updateCompletedCount();
        updateVisibility();
    }
    Roles cardRoles;
    for (int role : roles)
        cardRoles += cardRolesFor(role);
    const bool scores = roles.isEmpty() || roles.contains(LiveResultModel::QualityScoresRole);
    for (int row = 0; row < m_cards.size(); ++row) {
        const Card& card = m_cards[row];
        if (card.sourceRow < topLeft.row() || card.sourceRow > bottomRight.row())
            continue;
        if (card.kind == Kind::Result && (roles.isEmpty() || !cardRoles.isEmpty()))
            emit dataChanged(index(row), index(row), cardRoles);
        else if (card.kind == Kind::Radar && scores)
            emit dataChanged(index(row), index(row), {QualityScoresRole});
    }
}

void ComparisonCardStripModel::entriesRestructured() {
    syncCards();
    // The entries behind the remaining cards may be new values, even under the same ids (a second run of
    // the same configurations); a field that is equal again costs its card nothing.
    if (!m_cards.isEmpty())
        emit dataChanged(index(0), index(int(m_cards.size()) - 1));
    updateCompletedCount();
    updateVisibility();
}

void ComparisonCardStripModel::updateCompletedCount() {
    const int count = completedCount(entries());
    if (count == m_completedCount)
        return;
    m_completedCount = count;
    emit completedCountChanged();
}

void ComparisonCardStripModel::copyResponse(int row) const {
    if (row < 0 || row >= m_cards.size())
        return;
    const int source = m_cards[row].sourceRow;
    const QList<LiveResult>& all = entries();
    if (m_cards[row].kind != Kind::Result || source < 0 || source >= all.size() || !all[source].responseText)
        return;
    QGuiApplication::clipboard()->setText(*all[source].responseText);
}

void ComparisonCardStripModel::setScrollView(QObject* view) {
    if (m_scroller.view() == view)
        return;
    m_scroller.setView(view);
    emit scrollViewChanged();
    m_scroller.update(m_scrollCommand, m_scrollVersion);
}

void ComparisonCardStripModel::requestScroll(HorizontalScrollerCommand command) {
    m_scrollCommand = command;
    ++m_scrollVersion;
    emit scrollRequested();
    m_scroller.update(m_scrollCommand, m_scrollVersion);
}

void ComparisonCardStripModel::setViewportX(double x) {
    setViewport(StripViewport(x, m_viewport.width()));
}

void ComparisonCardStripModel::setViewportWidth(double width) {
    setViewport(StripViewport(m_viewport.x(), width));
}

void ComparisonCardStripModel::setViewport(StripViewport viewport) {
    if (viewport.x() == m_viewport.x() && viewport.width() == m_viewport.width())
        return;
    m_viewport = viewport;
    emit viewportChanged();
    updateVisibility();
}

void ComparisonCardStripModel::updateVisibility() {
    QList<int> widths;
    widths.reserve(m_cards.size());
    for (const Card& card : std::as_const(m_cards))
        widths.append(card.width);
    const QList<StripViewport::Span> spans = StripViewport::spans(widths);
    // Neighbouring cards that flip together are told as one change.
    int first = -1;
    const auto flush = [&](int end) {
        if (first >= 0)
            emit dataChanged(index(first), index(end - 1), {LoadedRole, ShownRole});
        first = -1;
    };
    for (int row = 0; row < m_cards.size(); ++row) {
        Card& card = m_cards[row];
        const bool loaded = m_viewport.keeps(spans[row], card.loaded);
        const bool shown = m_viewport.shows(spans[row]);
        if (loaded == card.loaded && shown == card.shown) {
            flush(row);
            continue;
        }
        card.loaded = loaded;
        card.shown = shown;
        if (first < 0)
            first = row;
    }
    flush(int(m_cards.size()));
}

void ComparisonCardStripModel::revealCard(int row) {
    if (row < 0 || row >= m_cards.size())
        return;
    QList<int> widths;
    for (const Card& card : std::as_const(m_cards))
        widths.append(card.width);
    const double x =
        m_viewport.reveal(StripViewport::spans(widths).at(row), StripViewport::contentWidth(widths));
    if (QObject* view = m_scroller.view())
        HorizontalScroller::scrollTo(view, x);
    setViewportX(x);
}
