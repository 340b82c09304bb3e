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
    // What the last "Restore Default Models" did, e.g. "3 default models restored".
    Q_PROPERTY(QString restoreText READ restoreText NOTIFY restoreTextChanged)

public:
    explicit LLMConfigSectionModel(QObject* parent = nullptr);

    static QString countText(qsizetype count);

    DatabaseHandle* database() const { return m_database; }
    void setDatabase(DatabaseHandle* database);
    bool grouped() const { return m_rows.grouped(); }
    void setGrouped(bool grouped);
    LLMConfigListModel* rows() { return &m_rows; }
    QString countText() const { return countText(configs().size()); }
    AlertPresenter* confirmation() const { return m_confirmation; }
    QString restoreText() const { return m_restoreText; }
    // Every stored configuration, sortOrder then name.
    QList<LLMConfig> configs() const;

    // Reads the stored configurations again (they also follow every stored change on their own).
    Q_INVOKABLE void loadConfigs();
    Q_INVOKABLE bool toggleEnabled(const QString& configId);
    // Asks first; deletes on "Delete".
    Q_INVOKABLE void requestDelete(const QString& configId);
    Q_INVOKABLE bool deleteConfig(const QString& configId);
    Q_INVOKABLE int restoreDefaults();
    // A dialog stored a configuration: report it as any change.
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
    void restoreTextChanged();

private:
    void reportChange();
    const LLMConfig* find(const QString& configId) const;

    QPointer<DatabaseHandle> m_database;
    LLMConfigListModel m_rows;
    AlertPresenter* m_confirmation;
    QString m_restoreText;
    qsizetype m_count = 0;
};
