#include "engine/LiveResultModel.h"

#include <QJSValue>

namespace {

// The keys of the scores map; encoding and decoding both read them from here.
const QString dimensionsKey = QStringLiteral("dimensions");
const QString modelsKey = QStringLiteral("models");
const QString nameKey = QStringLiteral("name");
const QString scoresKey = QStringLiteral("scores");

// A value handed over from QML arrives as a script value; C++ callers hand over plain variants.
QVariant plain(const QVariant& value) {
    if (value.metaType() == QMetaType::fromType<QJSValue>())
        return value.value<QJSValue>().toVariant();
    return value;
}

template <class T> QVariant optionalVariant(const std::optional<T>& value) {
    return value ? QVariant::fromValue(*value) : QVariant();
}

} // namespace

LiveResultModel::LiveResultModel(QObject* parent) : QAbstractListModel(parent) {}

int LiveResultModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_entries.size());
}

QVariant LiveResultModel::data(const QModelIndex& index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const LiveResult& e = m_entries.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case ConfigNameRole:
        return e.configName;
    case IdRole:
        return e.id;
    case ProviderRole:
        return e.provider;
    case ModelIdRole:
        return e.modelId;
    case StatusRole:
        return LiveResult::statusName(e.status);
    case ResponseTextRole:
        return optionalVariant(e.responseText);
    case ErrorTextRole:
        return optionalVariant(e.errorText);
    case LatencyMsRole:
        return optionalVariant(e.latencyMs);
    case InputTokensRole:
        return optionalVariant(e.inputTokens);
    case OutputTokensRole:
        return optionalVariant(e.outputTokens);
    case IsSummaryRole:
        return e.isSummary;
    case QualityScoresRole:
        return e.qualityScores ? qualityScoresVariant(*e.qualityScores) : QVariant();
    case FinishReasonRole:
        return optionalVariant(e.finishReason);
    case TimeToFirstTokenMsRole:
        return optionalVariant(e.timeToFirstTokenMs);
    case TimeToFirstThinkingMsRole:
        return optionalVariant(e.timeToFirstThinkingMs);
    case TokensPerSecondRole:
        return optionalVariant(e.tokensPerSecond);
    case TokensEstimatedRole:
        return e.tokensEstimated;
    case ThinkingCharactersRole:
        return e.thinkingCharacters;
    case CostMicrosRole:
        return optionalVariant(e.costMicros);
    case JudgeFindingsRole:
        return judgeFindingsVariant(e.judgeFindings);
    }
    return {};
}

QHash<int, QByteArray> LiveResultModel::roleNames() const {
    return {
        {IdRole, "id"},
        {ConfigNameRole, "configName"},
        {ProviderRole, "provider"},
        {ModelIdRole, "modelId"},
        {StatusRole, "status"},
        {ResponseTextRole, "responseText"},
        {ErrorTextRole, "errorText"},
        {LatencyMsRole, "latencyMs"},
        {InputTokensRole, "inputTokens"},
        {OutputTokensRole, "outputTokens"},
        {IsSummaryRole, "isSummary"},
        {QualityScoresRole, "qualityScores"},
        {FinishReasonRole, "finishReason"},
        {TimeToFirstTokenMsRole, "timeToFirstTokenMs"},
        {TimeToFirstThinkingMsRole, "timeToFirstThinkingMs"},
        {TokensPerSecondRole, "tokensPerSecond"},
        {TokensEstimatedRole, "tokensEstimated"},
        {ThinkingCharactersRole, "thinkingCharacters"},
        {CostMicrosRole, "costMicros"},
        {JudgeFindingsRole, "judgeFindings"},
    };
}

int LiveResultModel::indexOf(const QString& id) const {
    for (qsizetype i = 0; i < m_entries.size(); ++i)
        if (m_entries[i].id == id)
            return int(i);
    return -1;
}

QVariantMap LiveResultModel::get(int row) const {
    QVariantMap map;
    if (row < 0 || row >= m_entries.size())
        return map;
    const QModelIndex idx = index(row);
    const auto names = roleNames();
    for (auto it = names.cbegin(); it != names.cend(); ++it)
        map.insert(QString::fromUtf8(it.value()), data(idx, it.key()));
    return map;
}

void LiveResultModel::setEntries(const QList<LiveResult>& entries) {
    const bool countChanges = entries.size() != m_entries.size();
    beginResetModel();
    m_entries = entries;
    endResetModel();
    if (countChanges)
        emit countChanged();
}

void LiveResultModel::updateField(int row, Role role, const LiveResult& source) {
    if (row < 0 || row >= m_entries.size())
        return;
    LiveResult& e = m_entries[row];
    switch (role) {
    case IdRole:
        e.id = source.id;
        break;
    case ConfigNameRole:
        e.configName = source.configName;
        break;
    case ProviderRole:
        e.provider = source.provider;
        break;
    case ModelIdRole:
        e.modelId = source.modelId;
        break;
    case StatusRole:
        e.status = source.status;
        break;
    case ResponseTextRole:
        e.responseText = source.responseText;
        break;
    case ErrorTextRole:
        e.errorText = source.errorText;
        break;
    case LatencyMsRole:
        e.latencyMs = source.latencyMs;
        break;
    case InputTokensRole:
        e.inputTokens = source.inputTokens;
        break;
    case OutputTokensRole:
        e.outputTokens = source.outputTokens;
        break;
    case IsSummaryRole:
        e.isSummary = source.isSummary;
        break;
    case QualityScoresRole:
        e.qualityScores = source.qualityScores;
        break;
    case FinishReasonRole:
        e.finishReason = source.finishReason;
        break;
    case TimeToFirstTokenMsRole:
        e.timeToFirstTokenMs = source.timeToFirstTokenMs;
        break;
    case TimeToFirstThinkingMsRole:
        e.timeToFirstThinkingMs = source.timeToFirstThinkingMs;
        break;
    case TokensPerSecondRole:
        e.tokensPerSecond = source.tokensPerSecond;
        break;
    case TokensEstimatedRole:
        e.tokensEstimated = source.tokensEstimated;
        break;
    case ThinkingCharactersRole:
        e.thinkingCharacters = source.thinkingCharacters;
        break;
    case CostMicrosRole:
        e.costMicros = source.costMicros;
        break;
    case JudgeFindingsRole:
        e.judgeFindings = source.judgeFindings;
        break;
    }
    const QModelIndex idx = index(row);
    emit dataChanged(idx, idx, {role});
}

QVariant LiveResultModel::qualityScoresVariant(const QualityScores& scores) {
    QVariantList models;
    for (const ModelScore& m : scores.models) {
        QVariantList values;
        for (double s : m.scores)
            values << s;
        models << QVariantMap{{nameKey, m.name}, {scoresKey, values}};
    }
    return QVariantMap{{dimensionsKey, scores.dimensions}, {modelsKey, models}};
}

QVariant LiveResultModel::judgeFindingsVariant(const JudgeVerdict::Findings& findings) {
    QVariantList passes;
    for (const JudgeVerdict::PassScores& pass : findings.passes)
        passes << QVariantMap{
            {QStringLiteral("title"), pass.title},
            {QStringLiteral("scores"), pass.scores ? qualityScoresVariant(*pass.scores) : QVariant()}};
    return QVariantMap{{QStringLiteral("agreement"), findings.agreement},
                       {QStringLiteral("note"), findings.note},
                       {QStringLiteral("judgeIsJudged"), findings.judgeIsJudged},
                       {QStringLiteral("passes"), passes}};
}

std::optional<QualityScores> LiveResultModel::qualityScoresFromVariant(const QVariant& value) {
    const QVariant v = plain(value);
    if (!v.isValid() || v.isNull())
        return std::nullopt;
    const QVariantMap map = v.toMap();
    if (!map.contains(dimensionsKey) || !map.contains(modelsKey))
        return std::nullopt;
    QualityScores scores;
    for (const QVariant& d : plain(map.value(dimensionsKey)).toList())
        scores.dimensions.append(d.toString());
    for (const QVariant& m : plain(map.value(modelsKey)).toList()) {
        const QVariantMap model = plain(m).toMap();
        ModelScore score;
        score.name = model.value(nameKey).toString();
        for (const QVariant& s : plain(model.value(scoresKey)).toList())
            score.scores.append(s.toDouble());
        scores.models.append(std::move(score));
    }
    return scores;
}
