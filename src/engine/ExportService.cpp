#include "engine/ExportService.h"

#include "engine/FinishReason.h"
#include "engine/JudgeVerdict.h"
#include "engine/StreamFigures.h"

#include "store/TextMeasure.h"

#include "store/AppDatabase.h"
#include "store/Cost.h"
#include "store/DateCoding.h"
#include "store/LLMProvider.h"
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QSaveFile>
#include <algorithm>

namespace ExportService {

namespace {

constexpr qsizetype contextLimit = 500;
constexpr QFileDevice::Permissions ownerOnlyFile = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
constexpr QFileDevice::Permissions ownerOnlyFolder = ownerOnlyFile | QFileDevice::ExeOwner;

QString providerName(const QString& raw) {
    const auto provider = LLMProvider::fromRawValue(raw);
    return provider ? provider->displayName() : raw;
}

QString fenced(const QString& heading, const QString& body) {
    return QStringLiteral("## ") + heading + QStringLiteral("\n\n```\n") + body + QStringLiteral("\n```\n\n");
}

// A stored judge record carries its plain configuration name; the report names it as the screens do.
QString displayName(const ComparisonResult& r) {
    const QString suffix = QStringLiteral(" (Summary)");
    return r.isSummary && !r.configName.endsWith(suffix) ? r.configName + suffix : r.configName;
}

// The speed columns of a run with streamed answers: "0.24s" and "52" ("~52" when the counts are
// estimates), "-" where a result has none.
QString speedCells(const ComparisonResult& r) {
    const QString first = r.timeToFirstTokenMs && !r.errorText ? StreamFigures::seconds(*r.timeToFirstTokenMs)
                                                               : QStringLiteral("-");
    QString rate = QStringLiteral("-");
    if (r.tokensPerSecond && !r.errorText) {
        rate = StreamFigures::tokensPerSecond(r.tokensPerSecond, r.tokensEstimated);
        rate.chop(QStringLiteral(" tok/s").size());
    }
    return first + QStringLiteral(" | ") + rate + QStringLiteral(" | ");
}

Cost::Figure costOf(const ComparisonResult& r) {
    return Cost::Figure{r.costMicros, r.tokensEstimated, Cost::isLocal(r.provider)};
}

// "$0.0123", "~$0.0123" or "free"; "-" where the cost is not known.
QString costCell(const ComparisonResult& r) {
    const QString text = Cost::text(costOf(r));
    return (text.isEmpty() ? QStringLiteral("-") : text) + QStringLiteral(" | ");
}

QString tableCell(const QString& text) {
    QString cell = text;
    cell.replace(QLatin1Char('|'), QStringLiteral("\\|"));
    cell.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return cell;
}

QString tableRow(const ComparisonResult& r, bool speed, bool cost) {
    const QString latency = r.latencyMs ? formatLatency(*r.latencyMs) : QStringLiteral("-");
    const QString tokens =
        r.inputTokens && r.outputTokens
            ? QString::number(*r.inputTokens) + QStringLiteral(" / ") + QString::number(*r.outputTokens)
            : QStringLiteral("-");
    const QString status = r.errorText ? QStringLiteral("Failed") : QStringLiteral("OK");
    return QStringLiteral("| ") + tableCell(displayName(r)) + QStringLiteral(" | ") +
           tableCell(providerName(r.provider)) + QStringLiteral(" | ") +
           QString::asprintf("%.1f", r.temperature) + QStringLiteral(" | ") + latency +
           QStringLiteral(" | ") + (speed ? speedCells(r) : QString()) +
           (r.tokensEstimated && r.inputTokens && r.outputTokens ? QStringLiteral("~") : QString()) + tokens +
           QStringLiteral(" | ") + (cost ? costCell(r) : QString()) + status + QStringLiteral(" |\n");
}

QString scoresTable(const QualityScores& scores) {
    QString md = QStringLiteral("| Model |");
    QString rule = QStringLiteral("|-------|");
    for (const QString& d : scores.dimensions) {
        md += QLatin1Char(' ') + tableCell(d) + QStringLiteral(" |");
        rule += QStringLiteral("---|");
    }
    md += QLatin1Char('\n') + rule + QLatin1Char('\n');
    for (const ModelScore& m : scores.models) {
        md += QStringLiteral("| ") + tableCell(m.name) + QStringLiteral(" |");
        for (double v : m.scores)
            md += QLatin1Char(' ') + JudgeVerdict::formatPoints(v) + QStringLiteral(" |");
        md += QLatin1Char('\n');
    }
    return md + QLatin1Char('\n');
}

// The scores of a judge asked with hidden names or in two orders, under the answers' names: the mean,
// what the orders agree on, why a pass is missing, and each pass's own scores.
QString verdictPart(const std::optional<QualityScores>& scores, const JudgeVerdict::Findings& findings) {
    const bool twoOrders = findings.passes.size() > 1;
    QString md;
    if (scores)
        md += (twoOrders ? QStringLiteral("#### Scores (mean of both orders)\n\n")
                         : QStringLiteral("#### Scores\n\n")) +
              scoresTable(*scores);
    if (!findings.agreement.isEmpty())
        md += findings.agreement + QStringLiteral("\n\n");
    if (!findings.note.isEmpty())
        md += QStringLiteral("> ") + escapeInline(findings.note) + QStringLiteral("\n\n");
    if (twoOrders) {
        for (const JudgeVerdict::PassScores& pass : findings.passes) {
            md += QStringLiteral("#### Scores, ") + pass.title.toLower() + QStringLiteral("\n\n");
            md += pass.scores ? scoresTable(*pass.scores) : QStringLiteral("No scores.\n\n");
        }
    }
    return md;
}

QString section(const ComparisonResult& r, const QString& judgePart = {}) {
    QString text = QStringLiteral("### ") + displayName(r) + QStringLiteral(" (") + providerName(r.provider) +
                   QStringLiteral(")");
    if (!r.errorText)
        text += FinishReason::headingNote(r.finishReason);
    if (r.latencyMs)
        text += QStringLiteral(" \u2014 ") + formatLatency(*r.latencyMs);
    text += QStringLiteral("\n\n");
    if (r.errorText)
        text += QStringLiteral("> **Error:** ") + escapeInline(*r.errorText) + QStringLiteral("\n\n");
    else if (r.responseText)
        text += *r.responseText + QStringLiteral("\n\n");
    else
        text += QStringLiteral("> No response\n\n");
    text += judgePart;
    text += QStringLiteral("---\n\n");
    return text;
}

ComparisonResult fromLive(const ComparisonRun& run, const LiveResult& live) {
    ComparisonResult r;
    r.id = newRecordId();
    r.runId = run.id;
    r.configId = newRecordId();
    r.configName = live.configName;
    r.provider = LLMProvider::fromRawValue(live.provider) ? live.provider : QStringLiteral("custom");
    r.modelId = live.modelId;
    r.temperature = 0.7;
    r.responseText = live.responseText;
    r.errorText = live.errorText;
    r.latencyMs = live.latencyMs;
    r.inputTokens = live.inputTokens;
    r.outputTokens = live.outputTokens;
    r.finishReason = live.finishReason;
    r.tokensEstimated = live.tokensEstimated;
    r.costMicros = live.costMicros;
    r.createdAt = currentDatabaseDate();
    r.isSummary = false;
    return r;
}

} // namespace

QString escapeInline(const QString& text) {
    // Every character that could start markup, a tag or an entity is escaped; a line break continues the
    // quote the error stands in instead of ending it.
    static const QString special = QStringLiteral("\\`*_{}[]<>()#+!|~&");
    QString out;
    out.reserve(text.size() + text.size() / 8);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == QLatin1Char('\r')) {
            if (i + 1 < text.size() && text[i + 1] == QLatin1Char('\n'))
                continue;
            out += QStringLiteral("\n> ");
        } else if (c == QLatin1Char('\n')) {
            out += QStringLiteral("\n> ");
        } else {
            if (special.contains(c))
                out += QLatin1Char('\\');
            out += c;
        }
    }
    return out;
}

QString formatLatency(qint64 ms) {
    if (ms > 999)
        return QString::asprintf("%.1fs", double(ms) / 1000.0);
    return QString::number(ms) + QStringLiteral("ms");
}

namespace {

// `judgeParts` holds, per result, what follows its reply (the judge's scores), or nothing.
QString report(const ComparisonRun& run, const QList<ComparisonResult>& results,
               const QStringList& judgeParts) {
    QString md = QStringLiteral("# Vorel Comparison Report\n\n");
    md += QStringLiteral("**Date:** ") +
          QLocale().toString(run.createdAt.toLocalTime(), QStringLiteral("yyyy-MM-dd HH:mm")) +
          QStringLiteral("\n\n");

    if (run.systemPrompt && !run.systemPrompt->isEmpty())
        md += fenced(QStringLiteral("System Prompt"), *run.systemPrompt);
    md += fenced(QStringLiteral("User Prompt"), run.userPrompt);
    if (run.context && !run.context->isEmpty()) {
        QString context = *run.context;
        const qsizetype length = TextMeasure::graphemeCount(context);
        if (length > contextLimit)
            context = TextMeasure::graphemePrefix(context, contextLimit) +
                      QStringLiteral("\n... (truncated, ") + QString::number(length) +
                      QStringLiteral(" chars total)");
        md += fenced(QStringLiteral("Context"), context);
    }

    md += QStringLiteral("---\n\n## Results\n\n");
    // A run without streamed answers keeps the table it always had.
    const bool speed = std::any_of(results.cbegin(), results.cend(), [](const ComparisonResult& r) {
        return r.timeToFirstTokenMs || r.tokensPerSecond;
    });
    // Nor does a run none of whose answers has a known cost.
    const bool cost = std::any_of(results.cbegin(), results.cend(),
                                  [](const ComparisonResult& r) { return r.costMicros.has_value(); });
    md += QStringLiteral("| Model | Provider | Temp | Latency | ");
    if (speed)
        md += QStringLiteral("First Token | Tok/s | ");
    md += QStringLiteral("Tokens (in/out) | ");
    if (cost)
        md += QStringLiteral("Cost | ");
    md += QStringLiteral("Status |\n|-------|----------|------|---------|");
    if (speed)
        md += QStringLiteral("-------------|-------|");
    md += QStringLiteral("-----------------|");
    if (cost)
        md += QStringLiteral("------|");
    md += QStringLiteral("--------|\n");
    if (results.isEmpty())
        return md + QStringLiteral("\n---\n\n");

    for (const ComparisonResult& r : results)
        md += tableRow(r, speed, cost);
    if (cost) {
        Cost::Total total;
        for (const ComparisonResult& r : results)
            if (!r.errorText && r.responseText)
                total.add(costOf(r));
        md += QStringLiteral("\n**Total cost:** ") + Cost::totalText(total) + QStringLiteral("\n");
    }
    md += QStringLiteral("\n---\n\n");
    for (qsizetype i = 0; i < results.size(); ++i)
        md += section(results[i], judgeParts.value(i));
    return md;
}

} // namespace

QString generateMarkdown(const ComparisonRun& run, const QList<ComparisonResult>& results) {
    // A judge record with passes and labels is reported as the screens show it: names in, scores as tables.
    QList<ComparisonResult> shown = results;
    QStringList judgeParts;
    for (ComparisonResult& r : shown) {
        const JudgeVerdict::Decoded decoded =
            r.responseText ? JudgeVerdict::decode(*r.responseText) : JudgeVerdict::Decoded{};
        if (!decoded.record) {
            judgeParts << QString();
            continue;
        }
        const JudgeVerdict::Verdict verdict = JudgeVerdict::evaluate(*decoded.record);
        r.responseText = verdict.shownText;
        judgeParts << verdictPart(verdict.scores, verdict.findings);
    }
    return report(run, shown, judgeParts);
}

QString generateMarkdown(const ComparisonRun& run, const QList<LiveResult>& liveResults) {
    QList<ComparisonResult> results;
    QStringList judgeParts;
    results.reserve(liveResults.size());
    for (const LiveResult& live : liveResults) {
        results << fromLive(run, live);
        judgeParts << (live.isSummary && !live.judgeFindings.passes.isEmpty()
                           ? verdictPart(live.qualityScores, live.judgeFindings)
                           : QString());
    }
    return report(run, results, judgeParts);
}

std::optional<QString> saveReport(const QString& markdown) {
    // Reports quote prompts and answers of a store that also holds API keys: owner-only, like the store.
    const QString folder = QDir(AppDatabase::appSupportDirectory()).filePath(QStringLiteral("reports"));
    if (QDir().mkpath(folder))
        QFile::setPermissions(folder, ownerOnlyFolder);

    const QString name =
        QStringLiteral("vorel-comparison-") +
        QLocale().toString(QDateTime::currentDateTime(), QStringLiteral("yyyy-MM-dd_HHmmss")) +
        QStringLiteral(".md");
    const QString path = QDir(folder).filePath(name);

    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return std::nullopt;
    // Narrow the temporary file before any byte is written; the rename keeps its mode.
    if (!file.setPermissions(ownerOnlyFile)) {
        file.cancelWriting();
        return std::nullopt;
    }
    const QByteArray bytes = markdown.toUtf8();
    if (file.write(bytes) != bytes.size() || !file.commit())
        return std::nullopt;
    return path;
}

} // namespace ExportService
