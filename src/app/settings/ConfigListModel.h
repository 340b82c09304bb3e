#pragma once

#include "store/LLMConfig.h"

#include <QAbstractListModel>
#include <QtQml/qqmlregistration.h>
#include <functional>

// Stored configurations as a list for the settings sections. Reloading with the same rows in the same
// order changes only the rows that differ; any other change resets the list.
class ConfigListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by a local models section's view model")
    Q_PROPERTY(int count READ count NOTIFY countChanged)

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

    explicit ConfigListModel(QObject* parent = nullptr);

    void setConfigs(const QList<LLMConfig>& configs);
    const QList<LLMConfig>& configs() const { return m_configs; }
    // The row of the configuration with this id, or -1.
    int rowOf(const QString& configId) const;
    // The owner calls refreshControls() whenever what the function reads has changed.
    void setControl(ControlFunction control) { m_control = std::move(control); }
    void refreshControls();

    int count() const { return int(m_configs.size()); }
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void countChanged();

private:
    Control controlOf(const LLMConfig& config) const { return m_control ? m_control(config) : NoControl; }

    QList<LLMConfig> m_configs;
    QList<Control> m_controls;
    ControlFunction m_control;
};
