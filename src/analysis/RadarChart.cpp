#include "analysis/RadarChart.h"

#include "engine/LiveResultModel.h"
#include "ui/Theme.h"

#include <QPainter>
#include <QPainterPath>

namespace {

QColor withAlpha(QColor color, double alpha) {
    color.setAlphaF(static_cast<float>(alpha));
    return color;
}

} // namespace

RadarChart::RadarChart(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setAntialiasing(true);
    connect(Theme::instance(), &Theme::paletteChanged, this, [this] { update(); });
}

void RadarChart::setScoresVariant(const QVariant& scores) {
    m_scoresVariant = scores;
    setScores(LiveResultModel::qualityScoresFromVariant(scores));
}

void RadarChart::setScores(const std::optional<QualityScores>& scores) {
    m_scores = scores;
    updateLegend();
    emit scoresChanged();
    emit layoutChanged();
    update();
}

RadarGeometry RadarChart::geometry() const {
    const int dimensions = m_scores ? static_cast<int>(m_scores->dimensions.size()) : 0;
    return RadarGeometry(size(), dimensions);
}

QVariantList RadarChart::axisLabels() const {
    QVariantList labels;
    if (!m_scores)
        return labels;
    const RadarGeometry g = geometry();
    for (int k = 0; k < m_scores->dimensions.size(); ++k) {
        const QPointF at = g.axisLabelCenter(k);
        labels.append(QVariantMap{{"text", m_scores->dimensions[k]}, {"x", at.x()}, {"y", at.y()}});
    }
    return labels;
}

QVariantList RadarChart::ringLabels() const {
    QVariantList labels;
    const RadarGeometry g = geometry();
    for (int level : RadarGeometry::ringLevels()) {
        const QPointF at = g.ringLabelCenter(level);
        labels.append(QVariantMap{{"text", QString::number(level)}, {"x", at.x()}, {"y", at.y()}});
    }
    return labels;
}

void RadarChart::updateLegend() {
    QList<LegendEntry> rows;
    if (m_scores) {
        for (qsizetype j = 0; j < m_scores->models.size(); ++j) {
            const ModelScore& model = m_scores->models[j];
            rows.append({.name = model.name,
                         .colorName = colorName(Radar::modelColor(j)),
                         .meanText = Radar::meanText(model.scores)});
        }
    }
    m_legend.setRows(rows);
}

void RadarChart::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) {
    QQuickPaintedItem::geometryChange(newGeometry, oldGeometry);
    if (newGeometry.size() != oldGeometry.size()) {
        emit layoutChanged();
        update();
    }
}

void RadarChart::paint(QPainter* painter) {
    if (!m_scores)
        return;
    const RadarGeometry g = geometry();
    if (!g.drawsShapes())
        return;
    painter->setRenderHint(QPainter::Antialiasing, true);
    const QColor secondary = Theme::instance()->secondary();

    painter->setBrush(Qt::NoBrush);
    painter->setPen(QPen(withAlpha(secondary, 0.15), 1.0));
    for (int level : RadarGeometry::ringLevels())
        painter->drawPolygon(g.ring(level));

    painter->setPen(QPen(withAlpha(secondary, 0.25), 1.0));
    for (int k = 0; k < g.dimensionCount(); ++k)
        painter->drawLine(g.spoke(k));

    for (qsizetype j = 0; j < m_scores->models.size(); ++j) {
        const QPolygonF polygon = g.modelPolygon(m_scores->models[j].scores);
        if (polygon.isEmpty())
            continue;
        const QColor color = Theme::color(Radar::modelColor(j));
        QPainterPath path;
        path.setFillRule(Qt::WindingFill);
        path.addPolygon(polygon);
        path.closeSubpath();
        painter->fillPath(path, withAlpha(color, 0.12));
        painter->strokePath(path,
                            QPen(withAlpha(color, 0.8), 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter->setPen(Qt::NoPen);
        painter->setBrush(color);
        for (const QPointF& vertex : polygon)
            painter->drawEllipse(vertex, 3.0, 3.0);
        painter->setBrush(Qt::NoBrush);
    }
}
