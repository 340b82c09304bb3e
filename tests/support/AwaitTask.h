#pragma once

#include <QEventLoop>
#include <QTimer>
#include <chrono>
#include <exception>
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
// QCoro::waitFor it also returns when the task throws.
template <typename T>
TaskOutcome<T> awaitTask(QCoro::Task<T> task, std::chrono::milliseconds limit = std::chrono::seconds(30)) {
    TaskOutcome<T> outcome;
    QEventLoop loop;
    auto runner = [&]() -> QCoro::Task<void> {
        try {
            outcome.value = co_await task;
        } catch (...) {
            outcome.error = std::current_exception();
        }
        outcome.finished = true;
        loop.quit();
    };
    auto running = runner();
    if (!outcome.finished) {
        QTimer::singleShot(limit, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return outcome;
}
