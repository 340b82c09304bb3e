#pragma once

#include "analysis/AnalysisRows.h"
#include "analysis/RadarGeometry.h"

#include "engine/ComparisonSummary.h"

#include <QPointer>
#include <QQuickPaintedItem>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <optional>

// The drawing surface of the quality radar chart: rings, spokes and one filled polygon per model. The
// axis and ring labels and the legend are laid out by the QML view from the positions given here.
class RadarChart : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariant scores READ scoresVariant WRITE setScoresVariant NOTIFY scoresChanged)
    Q_PROPERTY(double maxValue READ maxValue CONSTANT)
    Q_PROPERTY(QVariantList axisLabels READ axisLabels NOTIFY layoutChanged)
    Q_PROPERTY(QVariantList ringLabels READ ringLabels NOTIFY layoutChanged)
    Q_PROPERTY(LegendModel* legend READ legend CONSTANT)

public:
    explicit RadarChart(QQuickItem* parent = nullptr);

    QVariant scoresVariant() const { return m_scoresVariant; }
    void setScoresVariant(const QVariant& scores);
    void setScores(const std::optional<QualityScores>& scores);
    const std::optional<QualityScores>& scores() const { return m_scores; }

    double maxValue() const { return RadarGeometry::defaultMaxValue; }

    // [{text, x, y}]: label centres in the item's coordinates.
    QVariantList axisLabels() const;
    QVariantList ringLabels() const;
    LegendModel* legend() { return &m_legend; }

    RadarGeometry geometry() const;
    void paint(QPainter* painter) override;

signals:
    void scoresChanged();
    void layoutChanged();

protected:
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;

private:
    void updateLegend();

    QVariant m_scoresVariant;
    std::optional<QualityScores> m_scores;
    LegendModel m_legend;
};
