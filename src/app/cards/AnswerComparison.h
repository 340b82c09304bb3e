#pragma once

#include "analysis/WordDiff.h"
#include "app/cards/ComparisonCardStripModel.h"

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

// Two answer cards of a strip side by side. The answers show at once; their word difference is worked out
// on a worker thread and arrives later, tinting the words only one of them has. A failed or empty side
// shows what it has and is left out of the difference.
class AnswerComparison : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(ComparisonCardStripModel* strip READ strip WRITE setStrip NOTIFY stripChanged)
    Q_PROPERTY(bool isOpen READ isOpen NOTIFY openChanged)
    Q_PROPERTY(int leftRow READ leftRow NOTIFY openChanged)
    Q_PROPERTY(int rightRow READ rightRow NOTIFY openChanged)
    Q_PROPERTY(QString leftName READ leftName NOTIFY sidesChanged)
    Q_PROPERTY(QString rightName READ rightName NOTIFY sidesChanged)
    Q_PROPERTY(QColor leftColor READ leftColor NOTIFY sidesChanged)
    Q_PROPERTY(QColor rightColor READ rightColor NOTIFY sidesChanged)
    // What each side shows: its answer ("response"), its error ("error"), or a line such as "No response".
    Q_PROPERTY(int leftBody READ leftBody NOTIFY sidesChanged)
    Q_PROPERTY(int rightBody READ rightBody NOTIFY sidesChanged)
    // The answer's text (line ends as "\n"), or the error's, or the line shown instead.
    Q_PROPERTY(QString leftText READ leftText NOTIFY sidesChanged)
    Q_PROPERTY(QString rightText READ rightText NOTIFY sidesChanged)
    // Both sides hold an answer, so there is a difference to show.
    Q_PROPERTY(bool comparable READ comparable NOTIFY sidesChanged)
    // The difference has arrived for the answers shown.
    Q_PROPERTY(bool differencesReady READ differencesReady NOTIFY differencesChanged)
    // Spans of the left text only it has, and of the right text only it has: [{start, length}, …].
    Q_PROPERTY(QVariantList leftSpans READ leftSpans NOTIFY differencesChanged)
    Q_PROPERTY(QVariantList rightSpans READ rightSpans NOTIFY differencesChanged)
    // "12 words only in Claude · 30 only in GPT-4o", "Finding differences…", or why there is none.
    Q_PROPERTY(QString summary READ summary NOTIFY summaryChanged)
    // The answers with their differences tinted (true), or rendered as on the cards.
    Q_PROPERTY(
        bool showDifferences READ showDifferences WRITE setShowDifferences NOTIFY showDifferencesChanged)
    Q_PROPERTY(bool syncScroll READ syncScroll WRITE setSyncScroll NOTIFY syncScrollChanged)

public:
    explicit AnswerComparison(QObject* parent = nullptr);
    ~AnswerComparison() override;

    ComparisonCardStripModel* strip() const { return m_strip; }
    void setStrip(ComparisonCardStripModel* strip);

    bool isOpen() const { return m_left >= 0 && m_right >= 0; }
    int leftRow() const { return m_left; }
    int rightRow() const { return m_right; }
    QString leftName() const { return m_sides[0].name; }
    QString rightName() const { return m_sides[1].name; }
    QColor leftColor() const { return m_sides[0].color; }
    QColor rightColor() const { return m_sides[1].color; }
    int leftBody() const { return m_sides[0].body; }
    int rightBody() const { return m_sides[1].body; }
    QString leftText() const { return m_sides[0].text; }
    QString rightText() const { return m_sides[1].text; }
    bool comparable() const;
    bool differencesReady() const { return m_ready; }
    QVariantList leftSpans() const { return spansVariant(m_result.deleted); }
    QVariantList rightSpans() const { return spansVariant(m_result.inserted); }
    const WordDiff::Result& differences() const { return m_result; }
    QString summary() const;
    bool showDifferences() const { return m_showDifferences; }
    void setShowDifferences(bool show);
    bool syncScroll() const { return m_syncScroll; }
    void setSyncScroll(bool sync);

    // The answer cards of the strip other than `row`, to choose the second from: [{row, name}, …].
    Q_INVOKABLE QVariantList otherAnswers(int row) const;
    // Opens the cards of strip rows `left` and `right` side by side; anything but two answer cards
    // changes nothing.
    Q_INVOKABLE void open(int left, int right);
    Q_INVOKABLE void close();
    Q_INVOKABLE void swapSides();

signals:
    void stripChanged();
    void openChanged();
    void sidesChanged();
    void differencesChanged();
    void summaryChanged();
    void showDifferencesChanged();
    void syncScrollChanged();

private:
    struct Side {
        QString key;
        QString name;
        QColor color;
        CardBody::Value body = CardBody::None;
        QString text;
    };
    Side sideOf(int row) const;
    // Takes the sides' fields from the strip again; a changed answer is compared again.
    void refresh();
    void follow();
    void startDifference();
    static QVariantList spansVariant(const QList<WordDiff::Span>& spans);

    QPointer<ComparisonCardStripModel> m_strip;
    QList<QMetaObject::Connection> m_connections;
    int m_left = -1;
    int m_right = -1;
    Side m_sides[2];
    WordDiff::Result m_result;
    bool m_ready = false;
    bool m_working = false;
    // Counts the differences asked for; one that arrives for older texts is dropped.
    quint64 m_generation = 0;
    bool m_showDifferences = true;
    bool m_syncScroll = true;
};
