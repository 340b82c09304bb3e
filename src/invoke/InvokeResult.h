#pragma once

#include <QString>
#include <optional>

// A model's answer. Token counts are absent whenever the provider did not report them as JSON integers.
struct InvokeResult {
    QString text;
    std::optional<qint64> inputTokens;
    std::optional<qint64> outputTokens;

    bool operator==(const InvokeResult&) const = default;
};
