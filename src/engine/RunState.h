#pragma once

#include <QMetaType>
#include <QObject>

// Progress of a comparison run: idle, running(completed, total) or done. Readable from QML through the
// gadget properties (runState.isRunning, runState.completed, ...).
class RunState {
    Q_GADGET
    Q_PROPERTY(Kind kind READ kind CONSTANT)
    Q_PROPERTY(int completed READ completed CONSTANT)
    Q_PROPERTY(int total READ total CONSTANT)
    Q_PROPERTY(bool isIdle READ isIdle CONSTANT)
    Q_PROPERTY(bool isRunning READ isRunning CONSTANT)
    Q_PROPERTY(bool isDone READ isDone CONSTANT)

public:
    enum class Kind { idle, running, done };
    Q_ENUM(Kind)

    RunState() = default;
    static RunState idle() { return RunState(Kind::idle, 0, 0); }
    static RunState running(int completed, int total) { return RunState(Kind::running, completed, total); }
    static RunState done() { return RunState(Kind::done, 0, 0); }

    Kind kind() const { return m_kind; }
    // Meaningful only while running; 0 otherwise.
    int completed() const { return m_completed; }
    int total() const { return m_total; }
    bool isIdle() const { return m_kind == Kind::idle; }
    bool isRunning() const { return m_kind == Kind::running; }
    bool isDone() const { return m_kind == Kind::done; }

    bool operator==(const RunState&) const = default;

private:
    RunState(Kind kind, int completed, int total) : m_kind(kind), m_completed(completed), m_total(total) {}

    Kind m_kind = Kind::idle;
    int m_completed = 0;
    int m_total = 0;
};

Q_DECLARE_METATYPE(RunState)
