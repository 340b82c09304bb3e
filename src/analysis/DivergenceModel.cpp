/*
 * Turns a run's live results into the divergence view's data. On each change of the source,
 * refresh collects the names and texts of the completed answers. Only when these differ from the
 * last ones, or nothing has been built yet, does it rebuild the similarity matrix through an
 * NgramIndex. It then rebuilds the ranking, the heat-map cells (every pair in row-major order,
 * diagonal included) and the ranking rows, and emits changed.
 */
#include "analysis/DivergenceModel.h"

#include "analysis/ChartNames.h"
#include "analysis/HeatMap.h"

#include <QHash>

DivergenceModel::DivergenceModel(QObject* parent) : QObject(parent) {
    connect(&m_source, &LiveResultSource::changed, this, &DivergenceModel::refresh);
}

void DivergenceModel::setResults(LiveResultModel* results) {
    if (results == m_source.model())
        return;
    m_source.setModel(results);
    emit resultsChanged();
}

void DivergenceModel::setEntries(const QList<LiveResult>& entries) {
    m_source.setEntries(entries);
}

QStringList DivergenceModel::labels() const {
    return ChartNames::distinct(m_names, Divergence::labelLimit);
}

void DivergenceModel::refresh() {
    QStringList names;
    QStringList texts;
    for (const LiveResult& r : Divergence::completedResults(m_source.entries())) {
        names.append(r.configName);
        texts.append(*r.responseText);
    }
    // The check on m_indexBuilds lets the first refresh build even with no answers, so the empty
    // cells and rows are set once.
    if (names == m_names && texts == m_texts && m_indexBuilds > 0)
        return;
    m_names = names;
    m_texts = texts;

    m_matrix = NgramIndex(m_texts).similarityMatrix();
    ++m_indexBuilds;
    m_rankingEntries = Divergence::ranking(m_names, m_matrix);

    QList<HeatMapCell> cells;
    const qsizetype m = m_names.size();
    for (qsizetype i = 0; i < m; ++i) {
        for (qsizetype j = 0; j < m; ++j) {
            const double s = m_matrix[i][j];
            const bool diagonal = i == j;
            const Tint tint = Divergence::heatColor(s, diagonal);
            cells.append({.row = int(i),
                          .column = int(j),
                          .similarity = s,
                          .isDiagonal = diagonal,
                          .text = diagonal ? QString() : Divergence::percentText(s),
                          .color = tint.color,
                          .tintOpacity = tint.opacity,
                          .lightText = false});
            // The text colour is chosen once the cell exists, from its fill blended over the same
            // card background the map paints on.
            cells.last().lightText = HeatMap::usesLightText(cells.last(), HeatMap::cardBackground());
        }
    }
    m_cells.setRows(cells);

    // Ranking entries carry full names, so their short labels are looked up by full name. Equal
    // names get equal labels from distinct, so the hash loses nothing. The fallback keeps the full
    // name if one were absent.
    const QStringList rankingNames = ChartNames::distinct(m_names, Divergence::rankingNameLimit);
    QHash<QString, QString> rankingName;
    for (qsizetype i = 0; i < m_names.size(); ++i)
        rankingName.insert(m_names[i], rankingNames[i]);
    const bool standsOut = Divergence::leastSimilarStandsOut(m_rankingEntries);
    QList<RankingRow> rows;
    for (qsizetype k = 0; k < m_rankingEntries.size(); ++k) {
        const auto& e = m_rankingEntries[k];
        rows.append({.name = rankingName.value(e.name, e.name),
                     .meanSimilarity = e.meanSimilarity,
                     .percentText = Divergence::percentText(e.meanSimilarity),
                     .colorName = colorName(Divergence::divergenceColor(e.meanSimilarity)),
                     .isOutlier = k == 0 && standsOut,
                     .fullName = e.name});
    }
    m_ranking.setRows(rows);
    emit changed();
}
