#include "app/cards/ResultCardFields.h"

#include "engine/ExportService.h"
#include "engine/StreamFigures.h"
#include "store/LLMProvider.h"

#include <QColor>
#include <QLocale>
#include <QStringList>

namespace ResultCardFields {

QString statusBadgeText(LiveResult::Status status) {
    switch (status) {
    case LiveResult::Status::pending:
        return QStringLiteral("Pending");
    case LiveResult::Status::running:
        return QStringLiteral("Running");
    case LiveResult::Status::completed:
        return QStringLiteral("Done");
    case LiveResult::Status::failed:
        return QStringLiteral("Failed");
    }
    return {};
}

QString statusBadgeText(const LiveResult& entry) {
    return entry.isStopped() ? LiveResult::stoppedText() : statusBadgeText(entry.status);
}

CardStatus::Value status(const LiveResult& entry) {
    if (entry.isStopped())
        return CardStatus::Stopped;
    switch (entry.status) {
    case LiveResult::Status::pending:
        return CardStatus::Pending;
    case LiveResult::Status::running:
        return CardStatus::Running;
    case LiveResult::Status::completed:
        return CardStatus::Completed;
    case LiveResult::Status::failed:
        return CardStatus::Failed;
    }
    return CardStatus::Pending;
}

QString latencyText(const LiveResult& entry) {
    return entry.latencyMs ? ExportService::formatLatency(*entry.latencyMs) : QString();
}

QString speedText(const LiveResult& entry) {
    QStringList parts;
    if (entry.errorText)
        return {};
    if (entry.timeToFirstThinkingMs)
        parts << StreamFigures::firstThinking(entry.timeToFirstThinkingMs);
    if (entry.timeToFirstTokenMs)
        parts << StreamFigures::firstToken(entry.timeToFirstTokenMs);
    if (entry.tokensPerSecond)
        parts << StreamFigures::tokensPerSecond(entry.tokensPerSecond, entry.tokensEstimated);
    return parts.join(QStringLiteral(" \u00b7 "));
}

Cost::Figure costFigure(const LiveResult& entry) {
    // A failed call may still hold a token estimate, but it has no cost to show.
    if (entry.errorText)
        return {};
    return Cost::Figure{entry.costMicros, entry.tokensEstimated, Cost::isLocal(entry.provider)};
}

QString costText(const LiveResult& entry) {
    return Cost::text(costFigure(entry));
}

QString costDescription(const LiveResult& entry) {
    return Cost::description(costFigure(entry));
}

QString runningText(const LiveResult& entry) {
    if (entry.thinkingCharacters > 0)
        return QStringLiteral("Thinking\u2026 (%1 characters)")
            .arg(QLocale().toString(entry.thinkingCharacters));
    return QStringLiteral("Running...");
}

TokenFigure tokenFigure(const LiveResult& entry) {
    // A stream that reported no usage: both counts are a quarter of the characters.
    if (entry.inputTokens && entry.outputTokens && entry.tokensEstimated)
        return {QStringLiteral("~%1/~%2 tok").arg(*entry.inputTokens).arg(*entry.outputTokens), true,
                QStringLiteral("About %1 input, %2 output tokens, estimated")
                    .arg(*entry.inputTokens)
                    .arg(*entry.outputTokens)};
    if (entry.inputTokens && entry.outputTokens)
        return {
            QStringLiteral("%1/%2 tok").arg(*entry.inputTokens).arg(*entry.outputTokens), false,
            QStringLiteral("%1 input, %2 output tokens").arg(*entry.inputTokens).arg(*entry.outputTokens)};
    if (entry.inputTokens && entry.status == LiveResult::Status::failed)
        return {QStringLiteral("~%1 in tok").arg(*entry.inputTokens), true,
                QStringLiteral("About %1 input tokens, estimated").arg(*entry.inputTokens)};
    return {};
}

Body body(const LiveResult& entry) {
    if (entry.isStopped())
        return Body::Stopped;
    if (entry.errorText)
        return Body::Error;
    if (entry.responseText)
        return Body::Response;
    if (entry.status == LiveResult::Status::running)
        return Body::Running;
    if (entry.status == LiveResult::Status::pending)
        return Body::Waiting;
    return Body::None;
}

FinishReason::Flag finishFlag(const LiveResult& entry) {
    if (entry.errorText || !entry.responseText)
        return {};
    return FinishReason::flag(entry.finishReason, entry.outputTokens).value_or(FinishReason::Flag{});
}

QVariantMap judgeFindings(const LiveResult& entry) {
    const JudgeVerdict::Findings& f = entry.judgeFindings;
    const JudgeVerdict::PassTable table = JudgeVerdict::passTable(f.passes);
    QVariantList rows;
    for (const JudgeVerdict::PassTable::Row& row : table.rows)
        rows << QVariantMap{{QStringLiteral("name"), row.name}, {QStringLiteral("cells"), row.cells}};
    return {
        {QStringLiteral("warning"), entry.isSummary && f.judgeIsJudged
                                        ? QStringLiteral("The judge is also one of the judged models")
                                        : QString()},
        {QStringLiteral("agreement"), f.agreement},
        {QStringLiteral("note"), f.note},
        {QStringLiteral("titles"), table.titles},
        {QStringLiteral("dimensions"), table.dimensions},
        {QStringLiteral("rows"), rows},
    };
}

QColor providerColor(const QString& provider) {
    const std::optional<LLMProvider> known = LLMProvider::fromRawValue(provider);
    return colorFromHex(known ? known->color() : QStringLiteral("#888"));
}

} // namespace ResultCardFields
