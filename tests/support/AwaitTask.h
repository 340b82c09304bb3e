#pragma once

#include <QEventLoop>
#include <QPointer>
#include <QTimer>
#include <chrono>
#include <exception>
#include <memory>
#include <optional>

#include <QCoroTask>

// The outcome of a coroutine run to completion from a test: its value, or the exception it threw.
template <typename T> struct TaskOutcome {
    std::optional<T> value;
    std::exception_ptr error;
    bool finished = false;

    // what() of the thrown exception, or an empty string.
    QString errorText() const {
        if (!error)
            return {};
        try {
            std::rethrow_exception(error);
        } catch (const std::exception& e) {
            return QString::fromUtf8(e.what());
        } catch (...) {
            return QStringLiteral("<non-standard exception>");
        }
    }

    template <typename E> bool threw() const {
        if (!error)
            return false;
        try {
            std::rethrow_exception(error);
        } catch (const E&) {
            return true;
        } catch (...) {
            return false;
        }
    }
};

// Runs the event loop until `task` finishes or `limit` passes (then `finished` stays false). Unlike
// QCoro::waitFor it also returns when the task throws. When the limit passes first the task goes on, and
// finishes into state of its own rather than into this call's returned frame.
template <typename T>
TaskOutcome<T> awaitTask(QCoro::Task<T> task, std::chrono::milliseconds limit = std::chrono::seconds(30)) {
    struct State {
        TaskOutcome<T> outcome;
        QPointer<QEventLoop> loop;
    };
    auto state = std::make_shared<State>();
    QEventLoop loop;
    state->loop = &loop;
    auto run = [](QCoro::Task<T> awaited, std::shared_ptr<State> s) -> QCoro::Task<void> {
        try {
            s->outcome.value = co_await awaited;
        } catch (...) {
            s->outcome.error = std::current_exception();
        }
        s->outcome.finished = true;
        if (s->loop)
            s->loop->quit();
    };
    auto running = run(std::move(task), state);
    if (!state->outcome.finished) {
        QTimer::singleShot(limit, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return std::move(state->outcome);
}
