#pragma once

#include "app/cards/CardTypes.h"
#include "app/cards/HorizontalScroller.h"
#include "app/cards/StripViewport.h"
#include "app/shell/DatabaseHandle.h"

#include "engine/LiveResultModel.h"

#include <QAbstractListModel>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

// The cards of the result strip, in display order, over a run's live entries: the radar card (the first
// entry with scores), the metrics and divergence cards (once two model entries have finished), the judge
// cards, then one card per model. While a run goes on, the radar and chart cards it will bring hold their
// places from the start, so cards never move under the reader. A change of one entry is a change of its card
// alone; cards come and go as rows inserted and removed, so a running strip is never rebuilt as a whole and
// an answer that did not change is never laid out again. Also holds the strip's jump requests for its two
// arrow buttons.
class ComparisonCardStripModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(LiveResultModel* results READ results WRITE setResults NOTIFY resultsChanged)
    Q_PROPERTY(int count READ rowCount NOTIFY countChanged)
    Q_PROPERTY(int completedCount READ completedCount NOTIFY completedCountChanged)
    // The horizontally scrolling view (a Flickable) the arrow buttons move.
    Q_PROPERTY(QObject* scrollView READ scrollView WRITE setScrollView NOTIFY scrollViewChanged)
    Q_PROPERTY(int scrollVersion READ scrollVersion NOTIFY scrollRequested)
    // The part of the row in view (its left edge from the row's start, and its width); it decides which
    // cards are built and which are shown.
    Q_PROPERTY(double viewportX READ viewportX WRITE setViewportX NOTIFY viewportChanged)
    Q_PROPERTY(double viewportWidth READ viewportWidth WRITE setViewportWidth NOTIFY viewportChanged)
    // How wide the model cards are, remembered in the store's settings once a store is given.
    Q_PROPERTY(CardSize cardSize READ cardSize WRITE setCardSize NOTIFY cardSizeChanged)
    Q_PROPERTY(DatabaseHandle* database READ database WRITE setDatabase NOTIFY databaseChanged)
    Q_PROPERTY(double padding READ padding CONSTANT)
    Q_PROPERTY(double spacing READ spacing CONSTANT)

public:
    using Kind = CardKind::Value;
    // Narrow shows more answers side by side; wide gives long answers and tables room.
    enum class CardSize { Narrow, Regular, Wide };
    Q_ENUM(CardSize)
    static int modelWidth(CardSize size);
    static const QString cardSizeKey;

    enum Role {
        KindRole = Qt::UserRole + 1, // a CardKind
        CardIdRole,
        CardWidthRole,
        ConfigNameRole,
        ProviderRole,
        ModelIdRole,
        StatusRole,       // a CardStatus
        ResponseTextRole, // empty while there is none
        ErrorTextRole,
        IsSummaryRole,
        ProviderColorRole,
        StatusTextRole,
        LatencyTextRole,
        TokenTextRole,
        TokenIsEstimateRole,
        TokenDescriptionRole,
        BodyRole, // a CardBody: what the card's body shows
        CopyEnabledRole,
        QualityScoresRole,   // the radar card's scores, as LiveResultModel gives them
        LoadedRole,          // the card is wanted built: in view or close to it
        ShownRole,           // some of the card is in view; what is not shown runs no animation
        FinishBadgeRole,     // "Cut off", "Refused", "Filtered", another reason's name, or empty
        FinishTooltipRole,   // what the finish badge means, or empty
        SpeedTextRole,       // "first token 0.24s · 52 tok/s", or empty
        RunningTextRole,     // "Running...", or the thinking line
        CostTextRole,        // "$0.0123", "~$0.0123", "free", or empty while the cost is unknown
        CostDescriptionRole, // the cost in words, for its tooltip and screen readers
        JudgeFindingsRole,   // the judge card's agreement, notes and per-pass scores (ResultCardFields)
    };
    Q_ENUM(Role)

    static constexpr int radarWidth = 480;
    static constexpr int metricsWidth = 420;
    static constexpr int divergenceWidth = 460;
    static constexpr int judgeWidth = 520;
    static constexpr int narrowModelWidth = 300;
    static constexpr int regularModelWidth = 400;
    static constexpr int wideModelWidth = 560;
    // A chart card that can only say that it needs two completed answers.
    static constexpr int placeholderWidth = 220;

    explicit ComparisonCardStripModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    CardSize cardSize() const { return m_cardSize; }
    void setCardSize(CardSize size);
    DatabaseHandle* database() const { return m_database; }
    // Reads the remembered card size; a later choice is written back.
    void setDatabase(DatabaseHandle* database);

    LiveResultModel* results() const { return m_results; }
    void setResults(LiveResultModel* results);

    // Model entries (never the judge) that have completed or failed.
    int completedCount() const { return m_completedCount; }
    static int completedCount(const QList<LiveResult>& entries);

    Kind kind(int row) const { return m_cards.at(row).kind; }
    // The entry a card shows (-1 for the metrics and divergence cards).
    int sourceRow(int row) const { return m_cards.at(row).sourceRow; }

    // Puts the answer of a card on the clipboard as plain text; nothing while it has none.
    Q_INVOKABLE void copyResponse(int row) const;

    QObject* scrollView() const { return m_scroller.view(); }
    void setScrollView(QObject* view);
    HorizontalScrollerCommand scrollCommand() const { return m_scrollCommand; }
    int scrollVersion() const { return m_scrollVersion; }
    Q_INVOKABLE void scrollToStart() { requestScroll(HorizontalScrollerCommand::start); }
    Q_INVOKABLE void scrollToEnd() { requestScroll(HorizontalScrollerCommand::end); }

    double padding() const { return StripViewport::padding; }
    double spacing() const { return StripViewport::spacing; }
    double viewportX() const { return m_viewport.x(); }
    void setViewportX(double x);
    double viewportWidth() const { return m_viewport.width(); }
    void setViewportWidth(double width);
    bool isLoaded(int row) const { return m_cards.at(row).loaded; }
    bool isShown(int row) const { return m_cards.at(row).shown; }
    // Scrolls the least that brings the whole card into view (a card reached by the keyboard), which
    // builds it if it was not. Not a jump: the arrows' next press jumps as before.
    Q_INVOKABLE void revealCard(int row);

signals:
    void resultsChanged();
    void cardSizeChanged();
    void databaseChanged();
    void countChanged();
    void completedCountChanged();
    void scrollViewChanged();
    void scrollRequested();
    void viewportChanged();

private:
    struct Card {
        Kind kind;
        QString key;
        int sourceRow = -1;
        int width = 0;
        bool loaded = false;
        bool shown = false;
    };

    const QList<LiveResult>& entries() const;
    static QList<Card> cardsFor(const QList<LiveResult>& entries, int modelCardWidth);
    // Brings the rows in line with the entries by removing, moving and inserting rows; returns the rows
    // that were there before and now show another entry or width.
    QList<int> syncCards();
    void entriesChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight, const QList<int>& roles);
    // After rows of the entries came, went or were replaced: structure, then every card's fields.
    void entriesRestructured();
    void updateCompletedCount();
    void requestScroll(HorizontalScrollerCommand command);
    void setViewport(StripViewport viewport);
    // Brings every card's built and shown flags in line with the view; a card whose flags flip changes.
    void updateVisibility();

    QPointer<LiveResultModel> m_results;
    QList<QMetaObject::Connection> m_connections;
    QList<Card> m_cards;
    int m_completedCount = 0;
    CardSize m_cardSize = CardSize::Regular;
    QPointer<DatabaseHandle> m_database;

    HorizontalScroller m_scroller;
    HorizontalScrollerCommand m_scrollCommand = HorizontalScrollerCommand::start;
    int m_scrollVersion = 0;
    StripViewport m_viewport;
};
