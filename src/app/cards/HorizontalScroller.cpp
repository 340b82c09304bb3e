#include "app/cards/HorizontalScroller.h"

#include <QMetaObject>
#include <QVariant>

#include <algorithm>

void HorizontalScroller::setView(QObject* view) {
    if (m_view == view)
        return;
    m_view = view;
    m_lastVersion = INT_MIN;
}

bool HorizontalScroller::update(HorizontalScrollerCommand command, int version) {
    if (!m_view || version == m_lastVersion)
        return false;
    m_lastVersion = version;
    applyScroll(m_view, command);
    return true;
}

double HorizontalScroller::targetX(HorizontalScrollerCommand command, double viewWidth, double contentWidth) {
    return command == HorizontalScrollerCommand::start ? 0.0 : std::max(contentWidth - viewWidth, 0.0);
}

void HorizontalScroller::applyScroll(QObject* view, HorizontalScrollerCommand command) {
    if (!view)
        return;
    const double viewWidth = view->property("width").toDouble();
    const double contentWidth = view->property("contentWidth").toDouble();
    scrollTo(view, targetX(command, viewWidth, contentWidth));
}

void HorizontalScroller::scrollTo(QObject* view, double x) {
    if (!view)
        return;
    // A flick still coasting would carry the view away from the target again.
    QMetaObject::invokeMethod(view, "cancelFlick");
    view->setProperty("contentX", view->property("originX").toDouble() + x);
}
