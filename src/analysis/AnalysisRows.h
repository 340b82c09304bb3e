#pragma once

#include "analysis/Metrics.h"

#include <QAbstractListModel>
#include <QList>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <algorithm>

// The derived rows the analysis views lay out: heat-map cells, the divergence ranking, bars and the
// radar legend. Each is a read-only list model whose rows are replaced when the results change; QML binds to
// the declared roles of each.
class AnalysisRowModel : public QAbstractListModel {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    using QAbstractListModel::QAbstractListModel;
    int count() const { return rowCount(); }

signals:
    void countChanged();

protected:
    // Rows are changed in place and only the difference in length is inserted or removed: a view then
    // keeps its delegates and rebinds the ones that changed, where a reset would make them all anew
    // (thousands of heat-map cells on every answer of a large run).
    template <class Row> void replaceRows(QList<Row>& rows, const QList<Row>& replacement) {
        const qsizetype before = rows.size();
        const qsizetype common = std::min(before, replacement.size());
        qsizetype first = -1;
        for (qsizetype i = 0; i <= common; ++i) {
            const bool differs = i < common && rows[i] != replacement[i];
            if (differs) {
                rows[i] = replacement[i];
                if (first < 0)
                    first = i;
            } else if (first >= 0) {
                emit dataChanged(index(int(first)), index(int(i - 1)));
                first = -1;
            }
        }
        if (replacement.size() > before) {
            beginInsertRows({}, int(before), int(replacement.size() - 1));
            rows.append(replacement.mid(before));
            endInsertRows();
        } else if (replacement.size() < before) {
            beginRemoveRows({}, int(replacement.size()), int(before - 1));
            rows.resize(replacement.size());
            endRemoveRows();
        }
        if (replacement.size() != before)
            emit countChanged();
    }
    template <class Row> const Row* rowAt(const QList<Row>& rows, const QModelIndex& index) const {
        if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
            return nullptr;
        return &rows.at(index.row());
    }
    int rowCountOf(qsizetype size, const QModelIndex& parent) const {
        return parent.isValid() ? 0 : static_cast<int>(size);
    }
};

// One square of the similarity heat map: a Theme colour, shown at `tintOpacity`.
struct HeatMapCell {
    int row = 0;
    int column = 0;
    double similarity = 0;
    bool isDiagonal = false;
    QString text; // the percentage, empty on the diagonal
    NamedColor color = NamedColor::Gray;
    double tintOpacity = 1;
    bool lightText = false; // white text contrasts more than black with the square (HeatMap::usesLightText)
    bool operator==(const HeatMapCell&) const = default;
};

class HeatMapCellModel : public AnalysisRowModel {
    Q_OBJECT
    QML_ANONYMOUS

public:
    enum Role {
        RowRole = Qt::UserRole + 1,
        ColumnRole,
        SimilarityRole,
        IsDiagonalRole,
        TextRole,
        ColorNameRole,
        TintOpacityRole,
        LightTextRole,
    };
    Q_ENUM(Role)

    using AnalysisRowModel::AnalysisRowModel;
    int rowCount(const QModelIndex& parent = {}) const override { return rowCountOf(m_rows.size(), parent); }
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    const QList<HeatMapCell>& rows() const { return m_rows; }
    void setRows(const QList<HeatMapCell>& rows) { replaceRows(m_rows, rows); }

private:
    QList<HeatMapCell> m_rows;
};

// One model of the divergence ranking, most divergent first.
struct RankingRow {
    QString name; // shortened so that names stay apart (ChartNames)
    double meanSimilarity = 0;
    QString percentText;
    QString colorName;
    bool isOutlier = false;
    QString fullName;
    bool operator==(const RankingRow&) const = default;
};

class RankingModel : public AnalysisRowModel {
    Q_OBJECT
    QML_ANONYMOUS

public:
    enum Role {
        NameRole = Qt::UserRole + 1,
        MeanSimilarityRole,
        PercentTextRole,
        ColorNameRole,
        IsOutlierRole,
        FullNameRole,
    };
    Q_ENUM(Role)

    using AnalysisRowModel::AnalysisRowModel;
    int rowCount(const QModelIndex& parent = {}) const override { return rowCountOf(m_rows.size(), parent); }
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    const QList<RankingRow>& rows() const { return m_rows; }
    void setRows(const QList<RankingRow>& rows) { replaceRows(m_rows, rows); }

private:
    QList<RankingRow> m_rows;
};

// The bars of one metrics chart, one row per bar in chart order.
class BarModel : public AnalysisRowModel {
    Q_OBJECT
    QML_ANONYMOUS

public:
    enum Role {
        IdRole = Qt::UserRole + 1,
        NameRole,
        ValueRole,
        IsOutlierRole,
        PositionRole,
    };
    Q_ENUM(Role)

    using AnalysisRowModel::AnalysisRowModel;
    int rowCount(const QModelIndex& parent = {}) const override { return rowCountOf(m_rows.size(), parent); }
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    const QList<BarDatum>& rows() const { return m_rows; }
    void setRows(const QList<BarDatum>& rows) { replaceRows(m_rows, rows); }

private:
    QList<BarDatum> m_rows;
};

// One model of the radar chart's legend: its polygon's colour and its mean score.
struct LegendEntry {
    QString name;
    QString colorName;
    QString meanText;
    bool operator==(const LegendEntry&) const = default;
};

class LegendModel : public AnalysisRowModel {
    Q_OBJECT
    QML_ANONYMOUS

public:
    enum Role {
        NameRole = Qt::UserRole + 1,
        ColorNameRole,
        MeanTextRole,
    };
    Q_ENUM(Role)

    using AnalysisRowModel::AnalysisRowModel;
    int rowCount(const QModelIndex& parent = {}) const override { return rowCountOf(m_rows.size(), parent); }
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    const QList<LegendEntry>& rows() const { return m_rows; }
    void setRows(const QList<LegendEntry>& rows) { replaceRows(m_rows, rows); }

private:
    QList<LegendEntry> m_rows;
};
