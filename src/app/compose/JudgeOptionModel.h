#pragma once

#include "app/shell/ConfigRowsProxy.h"

#include <QtQml/qqmlregistration.h>

// The judge picker's choices: the enabled configurations of a known provider that are no reasoning
// models, those that can run first, then those that cannot, each part grouped by provider in the model
// picker's order.
class JudgeOptionModel : public ConfigRowsProxy {
    Q_OBJECT
    QML_ANONYMOUS

public:
    enum Role {
        ConfigIdRole = Qt::UserRole + 1,
        NameRole,
        UnrunnableReasonRole,
    };
    Q_ENUM(Role)

    using ConfigRowsProxy::ConfigRowsProxy;

    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

protected:
    bool accepts(const LLMConfig& config) const override;
    bool before(const LLMConfig& a, int sourceA, const LLMConfig& b, int sourceB) const override;
};
