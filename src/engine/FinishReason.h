#pragma once

#include <QString>
#include <optional>

// How an answer that did not end normally is flagged: the card's badge and its tooltip, and the note after
// the model's heading in the report and in the judge prompt. The reason is the stored vocabulary ("stop",
// "length", "refusal", "content_filter", or a provider's own name, shown as it is named).
namespace FinishReason {

struct Flag {
    QString badge;   // "Cut off", "Refused", "Filtered", or the reason's own name
    QString tooltip; // one sentence saying what happened
    QString note;    // "cut off at the token limit", for "(...)" after a heading

    bool operator==(const Flag&) const = default;
};

// Nothing for a complete answer or when the reason is unknown. `outputTokens` names the limit the answer
// reached when the provider reported it.
std::optional<Flag> flag(const std::optional<QString>& reason, std::optional<qint64> outputTokens = {});

// " (cut off at the token limit)" to append to a heading, or empty.
QString headingNote(const std::optional<QString>& reason);

} // namespace FinishReason
