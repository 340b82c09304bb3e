#pragma once

#include "app/shell/ConfigRowsProxy.h"
#include "store/LLMConfig.h"

#include <QHash>
#include <QtQml/qqmlregistration.h>
#include <functional>

// The stored configurations a local models section lists (those its owner's filter accepts), in the
// stored order, each with the control the owner gives it.
class ConfigListModel : public ConfigRowsProxy {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by a local models section's view model")

public:
    enum Role {
        ConfigIdRole = Qt::UserRole + 1,
        NameRole,
        ModelIdRole,
        // "<provider display name> / <modelId>"; an unknown provider shows as written.
        DetailRole,
        IsEnabledRole,
        // The control the owner's function gives the row (NoControl without one).
        ControlRole,
    };
    // What a row offers: nothing, "Load", a loading row (nothing to press), or "Unload" for the loaded one.
    enum Control { NoControl, Load, Loading, Loaded };
    Q_ENUM(Control)

    using ControlFunction = std::function<Control(const LLMConfig&)>;
    using Filter = std::function<bool(const LLMConfig&)>;

    // Lists the configurations `filter` accepts.
    explicit ConfigListModel(Filter filter, QObject* parent = nullptr);

    // The owner calls refreshControls() whenever what the function reads has changed.
    void setControl(ControlFunction control) { m_control = std::move(control); }
    void refreshControls();

    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

protected:
    bool accepts(const LLMConfig& config) const override { return m_filter(config); }

private:
    Control controlOf(const LLMConfig& config) const { return m_control ? m_control(config) : NoControl; }

    Filter m_filter;
    ControlFunction m_control;
    // The control each row was last shown with, by configuration id.
    mutable QHash<QString, Control> m_shown;
};
