#pragma once

#include <QList>

// Where the cards of the strip stand in its row and which of them the visible part of the row needs.
// Only cards in view or close to it are built: a strip of sixty answers would otherwise lay out and draw
// sixty documents on every frame. A card once built is kept until it is well out of view, so scrolling
// back and forth by a little never builds the same card again.
class StripViewport {
public:
    // The row's padding on all sides and the room between two cards.
    static constexpr double padding = 12;
    static constexpr double spacing = 12;

    struct Span {
        double left = 0;
        double right = 0;
    };

    // The cards' spans as the row lays them out, from their widths in order.
    static QList<Span> spans(const QList<int>& widths);
    // The width of the row's content: both paddings, the cards and the spaces between them.
    static double contentWidth(const QList<int>& widths);

    StripViewport() = default;
    StripViewport(double x, double width) : m_x(x), m_width(width) {}
    double x() const { return m_x; }
    double width() const { return m_width; }

    // Whether any part of the span is in view.
    bool shows(Span span) const;
    // Whether a card there is wanted built: in view or within half a view of it, or, when it is built
    // already, within one and a half views of it.
    bool keeps(Span span, bool built) const;
    // The smallest move of the view's left edge that brings the whole span into view (its left edge
    // first when it is wider than the view), kept within the row's content.
    double reveal(Span span, double contentWidth) const;

private:
    bool overlaps(Span span, double margin) const;

    double m_x = 0;
    double m_width = 0;
};
