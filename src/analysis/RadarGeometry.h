#pragma once

#include "ui/NamedColor.h"

#include <QLineF>
#include <QList>
#include <QPointF>
#include <QPolygonF>
#include <QSizeF>

// Where every mark of the quality radar chart goes, for a chart area of a given size (y grows downwards).
class RadarGeometry {
public:
    static constexpr double defaultMaxValue = 10.0;
    static const QList<int>& ringLevels(); // 2, 4, 6, 8, 10, whatever the maximum is

    RadarGeometry(QSizeF area, int dimensionCount, double maxValue = defaultMaxValue);

    QPointF center() const { return m_center; }
    double radius() const { return m_radius; }
    int dimensionCount() const { return m_dimensions; }
    // Fewer than three axes make no surface: no rings, spokes or polygons.
    bool drawsShapes() const { return m_dimensions >= 3; }

    double axisAngle(int k) const;
    // Values above the maximum sit on the edge; there is no lower clamp.
    QPointF point(double value, int k) const;
    QPolygonF ring(int level) const;
    QLineF spoke(int k) const;
    // One vertex per score, on axis 0, 1, 2, ... whatever the number of dimensions.
    QPolygonF modelPolygon(const QList<double>& scores) const;
    QPointF axisLabelCenter(int k) const;
    QPointF ringLabelCenter(int level) const;

private:
    QPointF atRadius(double r, int k) const;

    QPointF m_center;
    double m_radius;
    int m_dimensions;
    double m_maxValue;
};

namespace Radar {

// Model j's colour from the twelve-colour palette, wrapping around.
NamedColor modelColor(qsizetype j);
const QList<NamedColor>& palette();
// The legend figure: "%.1f" of the unclamped mean ("nan" for a model without scores).
QString meanText(const QList<double>& scores);

} // namespace Radar
