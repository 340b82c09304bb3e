#pragma once

#include "app/shell/ConfigRowsProxy.h"
#include "store/LLMConfig.h"

#include <QtQml/qqmlregistration.h>

Q_DECLARE_METATYPE(LLMConfig)

// The stored configurations as the settings list's rows. Grouped, the rows follow the catalogue's
// provider order and configurations of unknown providers are left out; flat, they are all, in the
// stored order. Toggling one configuration redraws one row.
class LLMConfigListModel : public ConfigRowsProxy {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the configuration sections")

public:
    enum Role {
        ConfigIdRole = Qt::UserRole + 1,
        NameRole,
        ProviderRole,     // the stored text
        ProviderNameRole, // the catalogue's display name, or the stored text when unknown
        ProviderColorRole,
        ModelIdRole,
        TemperatureTextRole,
        IsEnabledRole,
        GroupStartRole, // the first row, or the provider differs from the row above
        PriceTextRole,  // "$2.50 / $10.00" (input / output per million tokens), "free" for local models, or
                        // empty
        PriceDescriptionRole, // the prices in words
    };

    using ConfigRowsProxy::ConfigRowsProxy;

    // "%.1f" as the C library writes it (an exact tie such as 0.25 goes to the even digit: "0.2").
    static QString oneDecimal(double value);
    // What a row says of its prices; empty while either is unknown.
    static QString priceText(const LLMConfig& config);
    static QString priceDescription(const LLMConfig& config);

    bool grouped() const { return m_grouped; }
    void setGrouped(bool grouped);

    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

protected:
    bool accepts(const LLMConfig& config) const override;
    bool before(const LLMConfig& a, int sourceA, const LLMConfig& b, int sourceB) const override;
    QString sectionOf(const LLMConfig& config) const override { return config.provider; }

private:
    bool m_grouped = false;
};
