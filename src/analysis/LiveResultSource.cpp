#include "LiveResultSource.h"

#include <QJSValue>

namespace {

QVariant plain(const QVariant& value) {
    if (value.metaType() == QMetaType::fromType<QJSValue>())
        return value.value<QJSValue>().toVariant();
    return value;
}

bool isAbsent(const QVariant& value) {
    return !value.isValid() || value.isNull();
}

std::optional<QString> optionalText(const QVariant& value) {
    if (isAbsent(value))
        return std::nullopt;
    return value.toString();
}

std::optional<qint64> optionalInteger(const QVariant& value) {
    if (isAbsent(value))
        return std::nullopt;
    bool ok = false;
    const qint64 number = value.toLongLong(&ok);
    return ok ? std::optional(number) : std::nullopt;
}

LiveResult::Status statusFrom(const QVariant& value) {
    const QString name = value.toString();
    if (name == QLatin1String("running"))
        return LiveResult::Status::running;
    if (name == QLatin1String("completed"))
        return LiveResult::Status::completed;
    if (name == QLatin1String("failed"))
        return LiveResult::Status::failed;
    return LiveResult::Status::pending;
}

} // namespace

LiveResultSource::LiveResultSource(QObject* parent) : QObject(parent) {}

void LiveResultSource::setModel(QAbstractItemModel* model) {
    for (const auto& c : m_connections)
        disconnect(c);
    m_connections.clear();
    m_entries.clear();
    m_model = model;
    m_changePending = false;
    if (model) {
        const auto notify = [this] { scheduleChanged(); };
        m_connections = {
            connect(model, &QAbstractItemModel::dataChanged, this, notify),
            connect(model, &QAbstractItemModel::rowsInserted, this, notify),
            connect(model, &QAbstractItemModel::rowsRemoved, this, notify),
            connect(model, &QAbstractItemModel::rowsMoved, this, notify),
            connect(model, &QAbstractItemModel::modelReset, this, notify),
            connect(model, &QAbstractItemModel::layoutChanged, this, notify),
            connect(model, &QObject::destroyed, this, notify),
        };
    }
    emit changed();
}

void LiveResultSource::scheduleChanged() {
    if (m_changePending)
        return;
    m_changePending = true;
    QMetaObject::invokeMethod(this, &LiveResultSource::emitPendingChange, Qt::QueuedConnection);
}

void LiveResultSource::emitPendingChange() {
    // A change made at once in between (setModel, setEntries) already told everything.
    if (!m_changePending)
        return;
    m_changePending = false;
    emit changed();
}

void LiveResultSource::setEntries(const QList<LiveResult>& entries) {
    setModel(nullptr);
    m_entries = entries;
    emit changed();
}

QList<LiveResult> LiveResultSource::entries() const {
    if (m_model)
        return read(m_model);
    return m_entries;
}

QList<LiveResult> LiveResultSource::read(const QAbstractItemModel* model) {
    QList<LiveResult> entries;
    if (!model)
        return entries;
    QHash<QByteArray, int> roles;
    const auto names = model->roleNames();
    for (auto it = names.cbegin(); it != names.cend(); ++it)
        roles.insert(it.value(), it.key());
    const auto field = [&](const QModelIndex& index, const char* name) {
        const auto role = roles.constFind(QByteArray(name));
        return role == roles.cend() ? QVariant() : plain(model->data(index, role.value()));
    };

    const int count = model->rowCount();
    entries.reserve(count);
    for (int row = 0; row < count; ++row) {
        const QModelIndex index = model->index(row, 0);
        LiveResult r;
        r.id = field(index, "id").toString();
        r.configName = field(index, "configName").toString();
        r.provider = field(index, "provider").toString();
        r.modelId = field(index, "modelId").toString();
        r.status = statusFrom(field(index, "status"));
        r.responseText = optionalText(field(index, "responseText"));
        r.errorText = optionalText(field(index, "errorText"));
        r.latencyMs = optionalInteger(field(index, "latencyMs"));
        r.inputTokens = optionalInteger(field(index, "inputTokens"));
        r.outputTokens = optionalInteger(field(index, "outputTokens"));
        r.isSummary = field(index, "isSummary").toBool();
        r.qualityScores = scoresFromVariant(field(index, "qualityScores"));
        entries.append(std::move(r));
    }
    return entries;
}

std::optional<QualityScores> LiveResultSource::scoresFromVariant(const QVariant& value) {
    const QVariant v = plain(value);
    if (isAbsent(v))
        return std::nullopt;
    const QVariantMap map = v.toMap();
    if (!map.contains(QStringLiteral("dimensions")) || !map.contains(QStringLiteral("models")))
        return std::nullopt;
    QualityScores scores;
    for (const QVariant& d : plain(map.value(QStringLiteral("dimensions"))).toList())
        scores.dimensions.append(d.toString());
    for (const QVariant& m : plain(map.value(QStringLiteral("models"))).toList()) {
        const QVariantMap model = plain(m).toMap();
        ModelScore score;
        score.name = model.value(QStringLiteral("name")).toString();
        for (const QVariant& s : plain(model.value(QStringLiteral("scores"))).toList())
            score.scores.append(s.toDouble());
        scores.models.append(std::move(score));
    }
    return scores;
}
