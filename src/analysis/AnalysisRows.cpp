#include "analysis/AnalysisRows.h"

#include <QUuid>

QVariant HeatMapCellModel::data(const QModelIndex& index, int role) const {
    const HeatMapCell* cell = rowAt(m_rows, index);
    if (!cell)
        return {};
    switch (role) {
    case RowRole:
        return cell->row;
    case ColumnRole:
        return cell->column;
    case SimilarityRole:
        return cell->similarity;
    case IsDiagonalRole:
        return cell->isDiagonal;
    case TextRole:
        return cell->text;
    case ColorNameRole:
        return colorName(cell->color);
    case TintOpacityRole:
        return cell->tintOpacity;
    case LightTextRole:
        return cell->lightText;
    }
    return {};
}

QHash<int, QByteArray> HeatMapCellModel::roleNames() const {
    return {
        {RowRole, "row"},
        {ColumnRole, "column"},
        {SimilarityRole, "similarity"},
        {IsDiagonalRole, "isDiagonal"},
        {TextRole, "text"},
        {ColorNameRole, "colorName"},
        {TintOpacityRole, "tintOpacity"},
        {LightTextRole, "lightText"},
    };
}

QVariant RankingModel::data(const QModelIndex& index, int role) const {
    const RankingRow* row = rowAt(m_rows, index);
    if (!row)
        return {};
    switch (role) {
    case NameRole:
        return row->name;
    case MeanSimilarityRole:
        return row->meanSimilarity;
    case PercentTextRole:
        return row->percentText;
    case ColorNameRole:
        return row->colorName;
    case IsOutlierRole:
        return row->isOutlier;
    case FullNameRole:
        return row->fullName;
    }
    return {};
}

QHash<int, QByteArray> RankingModel::roleNames() const {
    return {
        {NameRole, "name"},
        {MeanSimilarityRole, "meanSimilarity"},
        {PercentTextRole, "percentText"},
        {ColorNameRole, "colorName"},
        {IsOutlierRole, "isOutlier"},
        {FullNameRole, "fullName"},
    };
}

QVariant BarModel::data(const QModelIndex& index, int role) const {
    const BarDatum* bar = rowAt(m_rows, index);
    if (!bar)
        return {};
    switch (role) {
    case IdRole:
        return bar->id.toString(QUuid::WithoutBraces);
    case NameRole:
        return bar->name;
    case ValueRole:
        return bar->value;
    case IsOutlierRole:
        return bar->isOutlier;
    case PositionRole:
        return bar->position;
    }
    return {};
}

QHash<int, QByteArray> BarModel::roleNames() const {
    return {
        {IdRole, "id"},
        {NameRole, "name"},
        {ValueRole, "value"},
        {IsOutlierRole, "isOutlier"},
        {PositionRole, "position"},
    };
}

QVariant LegendModel::data(const QModelIndex& index, int role) const {
    const LegendEntry* entry = rowAt(m_rows, index);
    if (!entry)
        return {};
    switch (role) {
    case NameRole:
        return entry->name;
    case ColorNameRole:
        return entry->colorName;
    case MeanTextRole:
        return entry->meanText;
    }
    return {};
}

QHash<int, QByteArray> LegendModel::roleNames() const {
    return {
        {NameRole, "name"},
        {ColorNameRole, "colorName"},
        {MeanTextRole, "meanText"},
    };
}
