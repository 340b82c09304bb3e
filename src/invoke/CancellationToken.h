#pragma once

#include <QObject>
#include <memory>
#include <stdexcept>

// Thrown by an invocation whose token was cancelled while it was waiting.
class CancellationError : public std::runtime_error {
public:
    CancellationError() : std::runtime_error("Cancelled") {}
};

class CancellationSignal : public QObject {
    Q_OBJECT
public:
    bool isCancelled() const { return m_cancelled; }
    void cancel();

signals:
    void cancelled();

private:
    bool m_cancelled = false;
};

// Cooperative cancellation of invocations. Copies share one state, so the owner of a run keeps one token and
// hands copies to every invocation; cancel() wakes every back-off wait and aborts every request in flight.
class CancellationToken {
public:
    CancellationToken() : m_signal(std::make_shared<CancellationSignal>()) {}

    void cancel() const { m_signal->cancel(); }
    bool isCancelled() const { return m_signal->isCancelled(); }
    // Emits cancelled() once, on the first cancel().
    CancellationSignal* signal() const { return m_signal.get(); }
    // Throws CancellationError when cancelled.
    void throwIfCancelled() const;

private:
    std::shared_ptr<CancellationSignal> m_signal;
};
