#pragma once

#include <QString>
#include <optional>

// A model's answer. Token counts are absent whenever the provider did not report them as JSON integers.
struct InvokeResult {
    QString text;
    std::optional<qint64> inputTokens;
    std::optional<qint64> outputTokens;
    // Why the model stopped, in one vocabulary for all dialects: "stop" (a complete answer), "length" (cut
    // at the token limit), "refusal", "content_filter", or the provider's own name for any other reason.
    // Absent when the reply does not say.
    std::optional<QString> finishReason;

    bool operator==(const InvokeResult&) const = default;
};
