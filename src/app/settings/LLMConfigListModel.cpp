#include "app/settings/LLMConfigListModel.h"

#include "store/Cost.h"

#include <QColor>
#include <cstdio>

QString LLMConfigListModel::oneDecimal(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%.1f", value);
    return QString::fromLatin1(text);
}

QString LLMConfigListModel::priceText(const LLMConfig& config) {
    if (Cost::isLocal(config.provider))
        return QStringLiteral("free");
    if (!config.inputPriceMicros || !config.outputPriceMicros)
        return {};
    return Cost::priceLabel(*config.inputPriceMicros) + QStringLiteral(" / ") +
           Cost::priceLabel(*config.outputPriceMicros);
}

QString LLMConfigListModel::priceDescription(const LLMConfig& config) {
    if (Cost::isLocal(config.provider))
        return QStringLiteral("Free: a local model");
    if (!config.inputPriceMicros || !config.outputPriceMicros)
        return {};
    return QStringLiteral("Input ") + Cost::priceLabel(*config.inputPriceMicros) +
           QStringLiteral(", output ") + Cost::priceLabel(*config.outputPriceMicros) +
           QStringLiteral(" per million tokens");
}

void LLMConfigListModel::setGrouped(bool grouped) {
    if (m_grouped == grouped)
        return;
    m_grouped = grouped;
    refresh();
}

bool LLMConfigListModel::accepts(const LLMConfig& config) const {
    return !m_grouped || LLMProvider::fromRawValue(config.provider).has_value();
}

bool LLMConfigListModel::before(const LLMConfig& a, int sourceA, const LLMConfig& b, int sourceB) const {
    if (!m_grouped)
        return sourceA < sourceB;
    return inCatalogueOrder(a, sourceA, b, sourceB);
}

QVariant LLMConfigListModel::data(const QModelIndex& index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const LLMConfig& config = this->config(index.row());
    const auto provider = LLMProvider::fromRawValue(config.provider);
    switch (role) {
    case ConfigIdRole:
        return config.id;
    case NameRole:
    case Qt::DisplayRole:
        return config.name;
    case ProviderRole:
        return config.provider;
    case ProviderNameRole:
        return provider ? provider->displayName() : config.provider;
    case ProviderColorRole:
        return colorFromHex(provider ? provider->color() : QStringLiteral("#888"));
    case ModelIdRole:
        return config.modelId;
    case TemperatureTextRole:
        return oneDecimal(config.temperature);
    case IsEnabledRole:
        return config.isEnabled;
    case GroupStartRole:
        return startsSection(index.row());
    case PriceTextRole:
        return priceText(config);
    case PriceDescriptionRole:
        return priceDescription(config);
    default:
        return {};
    }
}

QHash<int, QByteArray> LLMConfigListModel::roleNames() const {
    return {{ConfigIdRole, "configId"},
            {NameRole, "name"},
            {ProviderRole, "provider"},
            {ProviderNameRole, "providerName"},
            {ProviderColorRole, "providerColor"},
            {ModelIdRole, "modelId"},
            {TemperatureTextRole, "temperatureText"},
            {IsEnabledRole, "isEnabled"},
            {GroupStartRole, "groupStart"},
            {PriceTextRole, "priceText"},
            {PriceDescriptionRole, "priceDescription"}};
}
