#pragma once

#include <QString>
#include <stdexcept>

// A failure below HTTP: connection refused, host not found, time-out, dropped or truncated reply, redirect
// loop. what() is a user-facing description that never carries request headers.
class TransportError : public std::runtime_error {
public:
    enum class Kind { timedOut, tooLarge, network };

    TransportError(Kind kind, const QString& description)
        : std::runtime_error(description.toStdString()), m_kind(kind) {}

    Kind kind() const { return m_kind; }

private:
    Kind m_kind;
};
