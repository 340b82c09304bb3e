#include "analysis/RadarGeometry.h"

#include <QString>

#include <algorithm>
#include <cmath>
#include <numbers>

const QList<int>& RadarGeometry::ringLevels() {
    static const QList<int> levels{2, 4, 6, 8, 10};
    return levels;
}

RadarGeometry::RadarGeometry(QSizeF area, int dimensionCount, double maxValue)
    : m_center(area.width() / 2.0, area.height() / 2.0),
      m_radius(std::min(area.width(), area.height()) * 0.38), m_dimensions(dimensionCount),
      m_maxValue(maxValue) {}

double RadarGeometry::axisAngle(int k) const {
    if (m_dimensions <= 0)
        return -std::numbers::pi / 2.0;
    return 2.0 * std::numbers::pi * k / m_dimensions - std::numbers::pi / 2.0;
}

QPointF RadarGeometry::atRadius(double r, int k) const {
    const double theta = axisAngle(k);
    return {m_center.x() + r * std::cos(theta), m_center.y() + r * std::sin(theta)};
}

QPointF RadarGeometry::point(double value, int k) const {
    // Scores above the maximum sit on the edge; negative ones land beyond the centre on the opposite side.
    // Far beyond the drawing a vertex only gives its edges their direction, so the distance is capped
    // there: a judge's score near the limit of a double would otherwise put the vertex at infinity.
    constexpr double farthestFraction = 10000.0;
    const double fraction = std::max(std::min(value, m_maxValue) / m_maxValue, -farthestFraction);
    return atRadius(fraction * m_radius, k);
}

QPolygonF RadarGeometry::ring(int level) const {
    QPolygonF polygon;
    for (int k = 0; k < m_dimensions; ++k)
        polygon.append(atRadius(level / m_maxValue * m_radius, k));
    return polygon;
}

QLineF RadarGeometry::spoke(int k) const {
    return {m_center, atRadius(m_radius, k)};
}

QPolygonF RadarGeometry::modelPolygon(const QList<double>& scores) const {
    QPolygonF polygon;
    for (qsizetype k = 0; k < scores.size(); ++k)
        polygon.append(point(scores[k], static_cast<int>(k)));
    return polygon;
}

QPointF RadarGeometry::axisLabelCenter(int k) const {
    return atRadius(m_radius + 24.0, k);
}

QPointF RadarGeometry::ringLabelCenter(int level) const {
    return {m_center.x() + 10.0, m_center.y() - level / m_maxValue * m_radius};
}

namespace Radar {

const QList<NamedColor>& palette() {
    static const QList<NamedColor> colors{NamedColor::Blue,   NamedColor::Red,    NamedColor::Green,
                                          NamedColor::Orange, NamedColor::Purple, NamedColor::Cyan,
                                          NamedColor::Pink,   NamedColor::Yellow, NamedColor::Mint,
                                          NamedColor::Indigo, NamedColor::Teal,   NamedColor::Brown};
    return colors;
}

NamedColor modelColor(qsizetype j) {
    return palette()[j % palette().size()];
}

QString meanText(const QList<double>& scores) {
    double sum = 0.0;
    for (double s : scores)
        sum += s;
    const double mean = sum / static_cast<double>(scores.size());
    // No score of a 1-10 scale gets here, but a judge may write anything: a mean of hundreds of digits
    // would push the legend off the card, so such a figure is written in exponent form.
    if (std::abs(mean) >= 1e9 && std::isfinite(mean))
        return QString::asprintf("%.3g", mean);
    return QString::asprintf("%.1f", mean);
}

} // namespace Radar
