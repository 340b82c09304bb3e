#pragma once

#include <QColor>
#include <QObject>
#include <QStringList>
#include <QtQml/qqmlregistration.h>
#include <deque>
#include <functional>

// Modal alerts of the application (restore, reset and their failures). The flows describe an alert and
// what to do with the answer; the QML alert view only shows the current one and reports the button
// pressed, so tests can answer an alert exactly as a click would.
class AlertPresenter : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by VorelApp")
    Q_PROPERTY(bool active READ active NOTIFY changed)
    Q_PROPERTY(Style style READ style NOTIFY changed)
    // The symbol beside the message and its colour, following the style.
    Q_PROPERTY(QString symbol READ symbol NOTIFY changed)
    Q_PROPERTY(QColor tint READ tint NOTIFY changed)
    Q_PROPERTY(QString message READ message NOTIFY changed)
    Q_PROPERTY(QString informativeText READ informativeText NOTIFY changed)
    Q_PROPERTY(QStringList buttons READ buttons NOTIFY changed)
    Q_PROPERTY(int defaultButton READ defaultButton NOTIFY changed)
    Q_PROPERTY(int destructiveButton READ destructiveButton NOTIFY changed)

public:
    enum Style { Informational, Warning, Critical };
    Q_ENUM(Style)

    struct Alert {
        Style style = Informational;
        QString message;
        QString informativeText;
        QStringList buttons{QStringLiteral("OK")};
        int defaultButton = 0;
        int destructiveButton = -1; // none
    };
    // Receives the index of the chosen button, or -1 when the alert was dismissed without one.
    using Handler = std::function<void(int)>;

    explicit AlertPresenter(QObject* parent = nullptr);

    // Shows the alert, or queues it behind the one already up.
    void present(Alert alert, Handler handler = {});
    // Closes the current alert with the given answer and runs its handler.
    Q_INVOKABLE void answer(int buttonIndex);

    bool active() const { return !m_queue.empty(); }
    Style style() const { return current().style; }
    QString symbol() const;
    QColor tint() const;
    QString message() const { return current().message; }
    QString informativeText() const { return current().informativeText; }
    QStringList buttons() const { return active() ? current().buttons : QStringList(); }
    int defaultButton() const { return current().defaultButton; }
    int destructiveButton() const { return current().destructiveButton; }

signals:
    void changed();

private:
    const Alert& current() const;

    std::deque<std::pair<Alert, Handler>> m_queue;
};
