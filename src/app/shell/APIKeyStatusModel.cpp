#include "app/shell/APIKeyStatusModel.h"

#include "store/AppSetting.h"
#include "store/ConfigNotifier.h"

APIKeyStatusModel::APIKeyStatusModel(QObject* parent) : QAbstractListModel(parent) {
    connect(&ConfigNotifier::instance(), &ConfigNotifier::vorelConfigChanged, this,
            &APIKeyStatusModel::loadStatus);
}

QString APIKeyStatusModel::shortLabel(LLMProvider provider) {
    switch (provider.value()) {
    case LLMProvider::openai:
        return QStringLiteral("OAI");
    case LLMProvider::anthropic:
        return QStringLiteral("ANT");
    case LLMProvider::gemini:
        return QStringLiteral("GEM");
    case LLMProvider::grok:
        return QStringLiteral("GROK");
    case LLMProvider::deepseek:
        return QStringLiteral("DS");
    case LLMProvider::groq:
        return QStringLiteral("GROQ");
    case LLMProvider::openrouter:
        return QStringLiteral("OR");
    case LLMProvider::perplexity:
        return QStringLiteral("PPLX");
    case LLMProvider::mistral:
        return QStringLiteral("MIS");
    case LLMProvider::cerebras:
        return QStringLiteral("CER");
    default:
        return {};
    }
}

void APIKeyStatusModel::setDatabase(DatabaseHandle* database) {
    if (m_database == database)
        return;
    m_database = database;
    emit databaseChanged();
    loadStatus();
}

void APIKeyStatusModel::loadStatus() {
    const std::shared_ptr<AppDatabase> store = m_database ? m_database->lock() : nullptr;
    if (!store)
        return;
    QSet<LLMProvider> withKeys;
    try {
        withKeys =
            store->dbQueue().read([](DatabaseTransaction& db) { return AppSetting::providersWithKeys(db); });
    } catch (const std::exception& e) {
        m_database->reportFailure(QStringLiteral("The API key status could not be loaded"), e);
        return;
    }
    QList<std::pair<QString, bool>> status;
    for (LLMProvider provider : LLMProvider::hostedCases())
        status.append({shortLabel(provider), withKeys.contains(provider)});
    if (status == m_keyStatus)
        return;
    beginResetModel();
    m_keyStatus = std::move(status);
    endResetModel();
}

int APIKeyStatusModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_keyStatus.size());
}

QVariant APIKeyStatusModel::data(const QModelIndex& index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const auto& [label, hasKey] = m_keyStatus.at(index.row());
    switch (role) {
    case LabelRole:
    case Qt::DisplayRole:
        return label;
    case HasKeyRole:
        return hasKey;
    case AccessibleNameRole:
        // Rows follow the hosted providers in catalogue order; the short label means nothing when read out.
        return LLMProvider::hostedCases().at(index.row()).displayName() +
               (hasKey ? QStringLiteral(" key set") : QStringLiteral(" key missing"));
    default:
        return {};
    }
}

QHash<int, QByteArray> APIKeyStatusModel::roleNames() const {
    return {{LabelRole, "label"}, {HasKeyRole, "hasKey"}, {AccessibleNameRole, "accessibleName"}};
}
