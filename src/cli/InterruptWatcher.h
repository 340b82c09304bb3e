#pragma once

#include <QObject>

class QSocketNotifier;

// Turns the first Ctrl+C (SIGINT) into a signal on the event loop, so that a batch can finish the prompt it
// is running and stop. The second Ctrl+C ends the process at once, as usual.
class InterruptWatcher : public QObject {
    Q_OBJECT
public:
    explicit InterruptWatcher(QObject* parent = nullptr);
    ~InterruptWatcher() override;

    bool isInterrupted() const { return m_interrupted; }

signals:
    void interrupted();

private:
    static void handle(int);
    void readPipe();

    QSocketNotifier* m_notifier = nullptr;
    bool m_interrupted = false;
};
