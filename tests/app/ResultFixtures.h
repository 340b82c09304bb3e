#pragma once

#include "engine/LiveResult.h"
#include "store/ComparisonRun.h"

#include <QDateTime>
#include <QString>

#include <optional>

// Live entries as a run produces them, for the result screens' tests, screenshots and benchmark.
namespace ResultFixtures {

inline LiveResult entry(const QString& name, LiveResult::Status status = LiveResult::Status::pending,
                        const QString& provider = QStringLiteral("openai")) {
    LiveResult r;
    r.id = name + QStringLiteral("-id");
    r.configName = name;
    r.provider = provider;
    r.modelId = QStringLiteral("model-") + name.toLower();
    r.status = status;
    return r;
}

inline LiveResult answered(const QString& name, const QString& text, qint64 latencyMs = 1234,
                           qint64 inputTokens = 120, qint64 outputTokens = 480,
                           const QString& provider = QStringLiteral("openai")) {
    LiveResult r = entry(name, LiveResult::Status::completed, provider);
    r.responseText = text;
    r.latencyMs = latencyMs;
    r.inputTokens = inputTokens;
    r.outputTokens = outputTokens;
    return r;
}

inline LiveResult failed(const QString& name, const QString& error, std::optional<qint64> estimate = 37) {
    LiveResult r = entry(name, LiveResult::Status::failed, QStringLiteral("anthropic"));
    r.errorText = error;
    r.latencyMs = 850;
    r.inputTokens = estimate;
    return r;
}

inline QualityScores scores() {
    QualityScores s;
    s.dimensions = {QStringLiteral("Accuracy"), QStringLiteral("Clarity"), QStringLiteral("Depth"),
                    QStringLiteral("Style")};
    s.models = {{QStringLiteral("Claude"), {8, 7, 9, 6}}, {QStringLiteral("GPT-4o"), {7, 8, 6, 7}}};
    return s;
}

inline LiveResult judge(LiveResult::Status status = LiveResult::Status::pending, bool withScores = false) {
    LiveResult r = entry(QStringLiteral("Judge"), status, QStringLiteral("anthropic"));
    r.id = QStringLiteral("summarizer-judge");
    r.configName = QStringLiteral("Judge (Summary)");
    r.isSummary = true;
    if (status == LiveResult::Status::completed) {
        r.responseText = QStringLiteral("Both answers are sound; **Claude** goes deeper.");
        r.latencyMs = 4200;
        r.inputTokens = 900;
        r.outputTokens = 210;
    }
    if (withScores)
        r.qualityScores = scores();
    return r;
}

// The stored run the screens show: a judge with scores, two completed models, one failed, one running.
inline QList<LiveResult> judgedRun() {
    return {
        answered(QStringLiteral("Claude"),
                 QStringLiteral("## Ownership\n\nEvery value has **one owner**; borrowing lends it out.\n\n"
                                "- `&T` shared\n- `&mut T` exclusive\n\n```rust\nfn main() {}\n```"),
                 2350, 120, 480, QStringLiteral("anthropic")),
        answered(QStringLiteral("GPT-4o"),
                 QStringLiteral("Rust checks *lifetimes* at compile time.\n\n1. Own\n2. Borrow\n3. Drop"),
                 812, 118, 302),
        failed(QStringLiteral("Mistral Large"), QStringLiteral("HTTP 429: rate limited, retry later")),
        entry(QStringLiteral("Llama 3"), LiveResult::Status::running, QStringLiteral("ollama")),
        judge(LiveResult::Status::completed, true),
    };
}

inline ComparisonRun run() {
    ComparisonRun r;
    r.id = QStringLiteral("6B1A1B52-0D7A-4C59-9F0E-1C8D5A1F2E3B");
    r.userPrompt = QStringLiteral("Explain Rust ownership.");
    r.createdAt = QDateTime(QDate(2026, 3, 14), QTime(9, 30));
    return r;
}

} // namespace ResultFixtures
