#pragma once

#include "store/ComparisonResult.h"
#include "store/ComparisonRun.h"

#include <QAbstractListModel>
#include <QtQml/qqmlregistration.h>

// The stored runs as the History list shows them, newest first, narrowed by an optional search text. Each
// row is one ComparisonRun; its preview and date are made when the list asks for them, so a table of ten
// thousand runs costs only the rows on screen.
class HistoryRunModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by HistoryViewModel")
    Q_PROPERTY(int count READ rowCount NOTIFY countChanged)
    // What the listed runs cost together: "Total $1.23 over 12 runs"; empty when none has a known cost.
    Q_PROPERTY(QString shownCostText READ shownCostText NOTIFY shownCostChanged)

public:
    enum Role { IdRole = Qt::UserRole + 1, PreviewRole, DateRole, AccessibleNameRole, SummaryRole };
    Q_ENUM(Role)

    static constexpr qsizetype previewLength = 80;

    explicit HistoryRunModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // Every run, whatever the filter, with the counts of their results; replaces the previous list.
    void setRuns(QList<ComparisonRun> runs, QHash<QString, ComparisonResult::Counts> counts = {});
    // Takes one run out of the list (after it was deleted from the store).
    void removeRun(const QString& id);
    const QList<ComparisonRun>& allRuns() const { return m_runs; }
    // Lists only the runs whose user or system prompt contains `text`, ignoring case; empty lists all.
    void setFilter(const QString& text);

    // The first run with this id among all runs, listed or not.
    const ComparisonRun* findRun(const QString& id) const;
    // The listed row of the run with this id, or -1 when it is not listed.
    int rowOf(const QString& id) const;
    // The run of a listed row, or null.
    const ComparisonRun* runAt(int row) const;

    // The first 80 user-perceived characters of the prompt, with "..." only when more follow.
    static QString preview(const QString& userPrompt);
    // The locale's medium date and short time, in local time ("Dec 13, 2026, 2:04 AM" in US English).
    static QString formatDate(const QDateTime& date);
    // "3 models, 1 failed", "1 model", "No results": what tells runs of one prompt apart; and what the run
    // cost when that is known ("3 models · $0.084").
    static QString summary(const ComparisonResult::Counts& counts);
    QString shownCostText() const;

signals:
    void countChanged();
    void shownCostChanged();

private:
    void rebuildListed();

    QList<ComparisonRun> m_runs;
    QHash<QString, ComparisonResult::Counts> m_counts;
    QString m_filter;
    // Indexes into m_runs of the listed rows, in order.
    QList<qsizetype> m_listed;
};
