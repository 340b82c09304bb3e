#include "cli/RunReport.h"

#include "engine/ExportService.h"
#include "engine/LiveResult.h"
#include "store/DateCoding.h"
#include <QJsonArray>
#include <QJsonDocument>

namespace RunReport {

namespace {

QJsonValue optionalText(const std::optional<QString>& text) {
    return text ? QJsonValue(*text) : QJsonValue(QJsonValue::Null);
}

QJsonValue optionalNumber(const std::optional<qint64>& number) {
    return number ? QJsonValue(double(*number)) : QJsonValue(QJsonValue::Null);
}

QString isoDate(const QDateTime& date) {
    return date.toUTC().toString(Qt::ISODateWithMs);
}

// The judge's scores of the model of this name, or nothing.
const QList<double>* scoresOf(const std::optional<ComparisonSummary::QualityScores>& table,
                              const QString& name) {
    if (!table)
        return nullptr;
    for (const ComparisonSummary::QualityScores::ModelScore& model : table->models)
        if (model.name == name)
            return &model.scores;
    return nullptr;
}

std::optional<ComparisonSummary::QualityScores> judgeScores(const QList<LiveResult>& entries) {
    for (const LiveResult& entry : entries)
        if (entry.isSummary && entry.qualityScores)
            return entry.qualityScores;
    return std::nullopt;
}

QByteArray csvField(const QString& text) {
    QByteArray bytes = text.toUtf8();
    if (!bytes.contains(',') && !bytes.contains('"') && !bytes.contains('\n') && !bytes.contains('\r'))
        return bytes;
    bytes.replace("\"", "\"\"");
    return '"' + bytes + '"';
}

QString number(const std::optional<qint64>& value) {
    return value ? QString::number(*value) : QString();
}

} // namespace

QJsonObject toJson(const ComparisonRun& run, const QList<ComparisonResult>& results) {
    // Hydrating finds the judge by its scores and gives its text without the scores block.
    const QList<LiveResult> entries = LiveResult::hydrate(results);
    const std::optional<ComparisonSummary::QualityScores> table = judgeScores(entries);

    QJsonArray list;
    int answered = 0;
    int failed = 0;
    for (qsizetype i = 0; i < results.size(); ++i) {
        const ComparisonResult& r = results[i];
        const LiveResult& e = entries[i];
        (e.status == LiveResult::Status::failed ? failed : answered) += 1;
        QJsonValue scores = QJsonValue::Null;
        if (const QList<double>* values = scoresOf(table, r.configName)) {
            QJsonObject named;
            for (qsizetype d = 0; d < table->dimensions.size() && d < values->size(); ++d)
                named.insert(table->dimensions[d], values->at(d));
            scores = named;
        }
        list.append(QJsonObject{
            {"id", r.id},
            {"configId", r.configId},
            {"name", r.configName},
            {"provider", r.provider},
            {"modelId", r.modelId},
            {"temperature", r.temperature},
            {"isSummary", e.isSummary || r.isSummary},
            {"status", LiveResult::statusName(e.status)},
            {"text", optionalText(e.responseText)},
            {"error", optionalText(r.errorText)},
            {"latencyMs", optionalNumber(r.latencyMs)},
            {"inputTokens", optionalNumber(r.inputTokens)},
            {"outputTokens", optionalNumber(r.outputTokens)},
            {"scores", scores},
        });
    }

    QJsonValue scoreTable = QJsonValue::Null;
    if (table) {
        QJsonObject models;
        for (const ComparisonSummary::QualityScores::ModelScore& model : table->models) {
            QJsonArray values;
            for (double v : model.scores)
                values.append(v);
            models.insert(model.name, values);
        }
        scoreTable =
            QJsonObject{{"dimensions", QJsonArray::fromStringList(table->dimensions)}, {"models", models}};
    }

    return QJsonObject{
        {"run", QJsonObject{{"id", run.id},
                            {"createdAt", isoDate(run.createdAt)},
                            {"systemPrompt", optionalText(run.systemPrompt)},
                            {"userPrompt", run.userPrompt},
                            {"context", optionalText(run.context)}}},
        {"results", list},
        {"scores", scoreTable},
        {"answered", answered},
        {"failed", failed},
    };
}

QByteArray csvHeader() {
    return "run_id,created_at,name,provider,model_id,temperature,is_summary,status,latency_ms,input_tokens,"
           "output_tokens,scores,error,text\n";
}

QByteArray csvRows(const ComparisonRun& run, const QList<ComparisonResult>& results) {
    const QList<LiveResult> entries = LiveResult::hydrate(results);
    const std::optional<ComparisonSummary::QualityScores> table = judgeScores(entries);
    QByteArray out;
    for (qsizetype i = 0; i < results.size(); ++i) {
        const ComparisonResult& r = results[i];
        const LiveResult& e = entries[i];
        QStringList scores;
        if (const QList<double>* values = scoresOf(table, r.configName))
            for (qsizetype d = 0; d < table->dimensions.size() && d < values->size(); ++d)
                scores << table->dimensions[d] + QLatin1Char('=') + QString::number(values->at(d));
        const QStringList fields = {
            run.id,
            isoDate(run.createdAt),
            r.configName,
            r.provider,
            r.modelId,
            QString::number(r.temperature),
            (e.isSummary || r.isSummary) ? QStringLiteral("true") : QStringLiteral("false"),
            LiveResult::statusName(e.status),
            number(r.latencyMs),
            number(r.inputTokens),
            number(r.outputTokens),
            scores.join(QLatin1Char(';')),
            r.errorText.value_or(QString()),
            e.responseText.value_or(QString()),
        };
        for (qsizetype f = 0; f < fields.size(); ++f) {
            if (f)
                out += ',';
            out += csvField(fields[f]);
        }
        out += '\n';
    }
    return out;
}

QByteArray render(Format format, const ComparisonRun& run, const QList<ComparisonResult>& results,
                  bool withCsvHeader) {
    switch (format) {
    case Format::markdown:
        return ExportService::generateMarkdown(run, results).toUtf8();
    case Format::json:
        return QJsonDocument(toJson(run, results)).toJson(QJsonDocument::Compact) + '\n';
    case Format::csv:
        return (withCsvHeader ? csvHeader() : QByteArray()) + csvRows(run, results);
    }
    return {};
}

} // namespace RunReport
