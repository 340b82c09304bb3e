#pragma once

#include "analysis/AnalysisRows.h"
#include "analysis/Divergence.h"
#include "analysis/LiveResultSource.h"
#include "analysis/NgramIndex.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

// What the divergence view shows for a list of live results: the heat-map cells and the ranking. The
// trigram sets are built once per change of the answers that take part and shared by every pair, the
// heat map and the ranking; changes elsewhere in the run (another model starting, a latency arriving)
// cost a comparison of the inputs and nothing more.
class DivergenceModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // The run's live entries.
    Q_PROPERTY(LiveResultModel* results READ results WRITE setResults NOTIFY resultsChanged)
    Q_PROPERTY(int count READ count NOTIFY changed)
    Q_PROPERTY(bool enoughToChart READ enoughToChart NOTIFY changed)
    // Row and column labels of the heat map (shortened apart), and the names they stand for.
    Q_PROPERTY(QStringList labels READ labels NOTIFY changed)
    Q_PROPERTY(QStringList names READ names NOTIFY changed)
    Q_PROPERTY(double cellSize READ cellSize NOTIFY changed)
    Q_PROPERTY(HeatMapCellModel* cells READ cells CONSTANT)
    Q_PROPERTY(RankingModel* ranking READ ranking CONSTANT)

public:
    explicit DivergenceModel(QObject* parent = nullptr);

    LiveResultModel* results() const { return m_source.model(); }
    void setResults(LiveResultModel* results);
    void setEntries(const QList<LiveResult>& entries);

    int count() const { return static_cast<int>(m_names.size()); }
    bool enoughToChart() const { return count() >= minimumEntriesToChart; }
    QStringList labels() const;
    QStringList names() const { return m_names; }
    double cellSize() const { return Divergence::cellSize(count()); }
    HeatMapCellModel* cells() { return &m_cells; }
    RankingModel* ranking() { return &m_ranking; }

    const Divergence::Matrix& similarityMatrix() const { return m_matrix; }
    QList<Divergence::RankingEntry> rankingEntries() const { return m_rankingEntries; }
    // How many times the n-gram sets were built; they are rebuilt only when the answers change.
    int indexBuilds() const { return m_indexBuilds; }

signals:
    void resultsChanged();
    void changed();

private:
    void refresh();

    LiveResultSource m_source;
    QStringList m_names;
    QStringList m_texts;
    Divergence::Matrix m_matrix;
    QList<Divergence::RankingEntry> m_rankingEntries;
    HeatMapCellModel m_cells;
    RankingModel m_ranking;
    int m_indexBuilds = 0;
};
