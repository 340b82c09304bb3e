#include "app/shell/AlertPresenter.h"

#include "ui/Theme.h"

AlertPresenter::AlertPresenter(QObject* parent) : QObject(parent) {}

const AlertPresenter::Alert& AlertPresenter::current() const {
    static const Alert none{Informational, {}, {}, {}, -1, -1};
    return m_queue.empty() ? none : m_queue.front().first;
}

void AlertPresenter::present(Alert alert, Handler handler) {
    m_queue.emplace_back(std::move(alert), std::move(handler));
    if (m_queue.size() == 1)
        emit changed();
}

void AlertPresenter::answer(int buttonIndex) {
    if (m_queue.empty())
        return;
    Handler handler = std::move(m_queue.front().second);
    const int buttonCount = int(m_queue.front().first.buttons.size());
    m_queue.pop_front();
    // The alert is closed before its handler runs, so the handler may present the next one.
    emit changed();
    if (handler)
        handler(buttonIndex >= 0 && buttonIndex < buttonCount ? buttonIndex : -1);
}

QString AlertPresenter::symbol() const {
    return style() == Informational ? QStringLiteral("info.circle")
                                    : QStringLiteral("exclamationmark.triangle.fill");
}

QColor AlertPresenter::tint() const {
    switch (style()) {
    case Informational:
        return Theme::accent();
    case Warning:
        return Theme::orange();
    case Critical:
        return Theme::red();
    }
    return Theme::accent();
}
