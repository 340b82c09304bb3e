#pragma once

#include <QObject>
#include <QPointer>

#include <climits>

// Which end of the strip a jump goes to.
enum class HorizontalScrollerCommand { start, end };

// Moves a horizontally scrolling view (a QML Flickable, reached through its properties) to its start or
// end, once per version: live redraws pass the same version again and must not move the strip, while a
// second press of the same arrow brings a new version and jumps again, even after a scroll by hand.
class HorizontalScroller {
public:
    QObject* view() const { return m_view; }
    // A new view starts from the smallest version, so the first update applies its command.
    void setView(QObject* view);

    // Applies `command` when `version` differs from the last one applied; returns whether it did.
    bool update(HorizontalScrollerCommand command, int version);

    // The x a jump lands on: 0 for the start, the overhang of the content for the end (0 when it fits).
    static double targetX(HorizontalScrollerCommand command, double viewWidth, double contentWidth);
    static void applyScroll(QObject* view, HorizontalScrollerCommand command);
    // Puts the view's left edge at `x` from the start of its content, at once.
    static void scrollTo(QObject* view, double x);

private:
    QPointer<QObject> m_view;
    int m_lastVersion = INT_MIN;
};
