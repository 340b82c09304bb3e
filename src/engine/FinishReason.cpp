#include "engine/FinishReason.h"

namespace FinishReason {

std::optional<Flag> flag(const std::optional<QString>& reason, std::optional<qint64> outputTokens) {
    if (!reason || reason->isEmpty() || *reason == QLatin1String("stop"))
        return std::nullopt;
    if (*reason == QLatin1String("length")) {
        const QString limit = outputTokens
                                  ? QStringLiteral("the token limit (%1 output tokens)").arg(*outputTokens)
                                  : QStringLiteral("the token limit");
        return Flag{QStringLiteral("Cut off"),
                    QStringLiteral("The answer stopped at %1: it is incomplete. Raise Max Tokens of this "
                                   "model to get all of it.")
                        .arg(limit),
                    QStringLiteral("cut off at the token limit")};
    }
    if (*reason == QLatin1String("model_context_window_exceeded"))
        return Flag{QStringLiteral("Cut off"),
                    QStringLiteral("The answer stopped when the conversation filled the model's context "
                                   "window: it is incomplete."),
                    QStringLiteral("cut off at the context window")};
    if (*reason == QLatin1String("refusal"))
        return Flag{QStringLiteral("Refused"), QStringLiteral("The model declined to answer this prompt."),
                    QStringLiteral("refused")};
    if (*reason == QLatin1String("content_filter"))
        return Flag{QStringLiteral("Filtered"),
                    QStringLiteral("The provider's content filter withheld some or all of the answer."),
                    QStringLiteral("filtered by the provider's content filter")};
    return Flag{*reason, QStringLiteral("The provider ended the answer with the reason \"%1\".").arg(*reason),
                QStringLiteral("finish reason: %1").arg(*reason)};
}

QString headingNote(const std::optional<QString>& reason) {
    const std::optional<Flag> f = flag(reason);
    return f ? QStringLiteral(" (") + f->note + QStringLiteral(")") : QString();
}

} // namespace FinishReason
