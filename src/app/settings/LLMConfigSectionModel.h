#pragma once

#include "app/settings/LLMConfigListModel.h"
#include "app/shell/AlertPresenter.h"
#include "app/shell/DatabaseHandle.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

// The configuration list of either settings container. Grouped (the Settings tab), the rows follow the
// catalogue's provider order and configurations of unknown providers are left out of the rows while
// still counted; flat (the settings window), the rows are all configurations in load order. `changed`
// follows every successful change. A deletion is confirmed first, and a deleted default stays deleted
// across starts until "Restore Default Models".
class LLMConfigSectionModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(DatabaseHandle* database READ database WRITE setDatabase NOTIFY databaseChanged)
    Q_PROPERTY(bool grouped READ grouped WRITE setGrouped NOTIFY groupedChanged)
    Q_PROPERTY(LLMConfigListModel* rows READ rows CONSTANT)
    // "N model(s)" over every loaded configuration.
    Q_PROPERTY(QString countText READ countText NOTIFY countChanged)
    // Where the delete confirmation is shown.
    Q_PROPERTY(AlertPresenter* confirmation READ confirmation CONSTANT)
    // Each change also goes out as the application-wide notification (the settings window, whose
    // container reports nothing itself).
    Q_PROPERTY(bool announces MEMBER m_announces NOTIFY announcesChanged)
    // What the last "Restore Default Models" did, e.g. "3 default models restored".
    Q_PROPERTY(QString restoreText READ restoreText NOTIFY restoreTextChanged)

public:
    using Group = std::pair<LLMProvider, QList<LLMConfig>>;

    explicit LLMConfigSectionModel(QObject* parent = nullptr);

    // Groups in catalogue order, load order within a group; unknown providers are in no group.
    static QList<Group> groupedConfigs(const QList<LLMConfig>& configs);
    static QString countText(qsizetype count);

    DatabaseHandle* database() const { return m_database; }
    void setDatabase(DatabaseHandle* database);
    bool grouped() const { return m_grouped; }
    void setGrouped(bool grouped);
    LLMConfigListModel* rows() { return &m_rows; }
    QString countText() const { return countText(m_configs.size()); }
    AlertPresenter* confirmation() const { return m_confirmation; }
    QString restoreText() const { return m_restoreText; }
    const QList<LLMConfig>& configs() const { return m_configs; }

    Q_INVOKABLE void loadConfigs();
    Q_INVOKABLE bool toggleEnabled(const QString& configId);
    // Asks first; deletes on "Delete".
    Q_INVOKABLE void requestDelete(const QString& configId);
    Q_INVOKABLE bool deleteConfig(const QString& configId);
    Q_INVOKABLE int restoreDefaults();
    // A dialog stored a configuration: reload and report it as any change.
    Q_INVOKABLE void reloadAfterSave();
    // The loaded configuration, for the edit dialog; null when it is not loaded.
    Q_INVOKABLE QVariant config(const QString& configId) const;
    // Section headers of the grouped list: the provider's display name and colour.
    Q_INVOKABLE QString providerName(const QString& provider) const;
    Q_INVOKABLE QColor providerColor(const QString& provider) const;

signals:
    void databaseChanged();
    void groupedChanged();
    void countChanged();
    void changed();
    void announcesChanged();
    void restoreTextChanged();

private:
    void reportChange();
    const LLMConfig* find(const QString& configId) const;
    void showConfigs(const QList<LLMConfig>& configs);

    QPointer<DatabaseHandle> m_database;
    bool m_grouped = false;
    QList<LLMConfig> m_configs;
    LLMConfigListModel m_rows;
    AlertPresenter* m_confirmation;
    bool m_announces = false;
    QString m_restoreText;
};
