#include "app/cards/StripViewport.h"

#include <algorithm>

QList<StripViewport::Span> StripViewport::spans(const QList<int>& widths) {
    QList<Span> out;
    out.reserve(widths.size());
    double x = padding;
    for (int w : widths) {
        out.append({x, x + w});
        x += w + spacing;
    }
    return out;
}

double StripViewport::contentWidth(const QList<int>& widths) {
    double width = 2 * padding;
    for (int w : widths)
        width += w;
    if (widths.size() > 1)
        width += spacing * double(widths.size() - 1);
    return width;
}

bool StripViewport::overlaps(Span span, double margin) const {
    // A view not laid out yet shows nothing, so nothing is built for it.
    if (m_width <= 0)
        return false;
    return span.right > m_x - margin && span.left < m_x + m_width + margin;
}

bool StripViewport::shows(Span span) const {
    return overlaps(span, 0);
}

bool StripViewport::keeps(Span span, bool built) const {
    return overlaps(span, built ? 1.5 * m_width : 0.5 * m_width);
}

double StripViewport::reveal(Span span, double contentWidth) const {
    double x = m_x;
    if (span.right - span.left >= m_width || span.left - padding < x)
        x = span.left - padding;
    else if (span.right + padding > x + m_width)
        x = span.right + padding - m_width;
    return std::clamp(x, 0.0, std::max(contentWidth - m_width, 0.0));
}
