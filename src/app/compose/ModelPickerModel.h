#pragma once

#include "app/shell/ConfigRowsProxy.h"
#include "engine/RunVariants.h"
#include "store/LLMConfig.h"
#include "store/LLMProvider.h"

#include <QSet>
#include <QtQml/qqmlregistration.h>

// The model picker of the compose screen: the enabled configurations grouped by provider in catalogue
// order, the selection, the two variation switches and the run counts they give. The compose screen keeps
// its selection and switches here, so they live as long as the screen does.
//
// Rows are the enabled configurations of the stored list that are shown: those of a known provider that
// pass the filter. A row's first-in-section flag tells the view where a provider's header goes. Toggling
// one row changes that row only; a switch changes the badges of every row.
class ModelPickerModel : public ConfigRowsProxy {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The compose screen owns its picker")
    Q_PROPERTY(
        bool tempSweepEnabled READ tempSweepEnabled WRITE setTempSweepEnabled NOTIFY tempSweepEnabledChanged)
    Q_PROPERTY(
        bool thinkingEnabled READ thinkingEnabled WRITE setThinkingEnabled NOTIFY thinkingEnabledChanged)
    // Narrows the rows by name, model id or provider name, ignoring case. Not stored.
    Q_PROPERTY(QString filterText READ filterText WRITE setFilterText NOTIFY filterTextChanged)
    Q_PROPERTY(int selectedCount READ selectedCount NOTIFY selectionChanged)
    // The summary line in two parts, the second one drawn in bold: "1 model + 4 variants = " and
    // "5 runs", or "2 models selected" and "". Both empty when nothing runnable is selected.
    Q_PROPERTY(QString summaryLead READ summaryLead NOTIFY summaryChanged)
    Q_PROPERTY(QString summaryTotal READ summaryTotal NOTIFY summaryChanged)
    // "No models selected" or "5 total runs".
    Q_PROPERTY(QString footerText READ footerText NOTIFY summaryChanged)
    Q_PROPERTY(int totalRuns READ totalRuns NOTIFY summaryChanged)

public:
    enum Role {
        ConfigIdRole = Qt::UserRole + 1,
        NameRole,
        ModelIdRole,
        ProviderRole,      // the provider's raw value
        ProviderNameRole,  // its display name
        ProviderColorRole, // its catalogue colour
        KeyPageRole,       // the provider's key page, or an empty string
        FirstInSectionRole,
        IsSelectedRole,
        UnrunnableReasonRole, // empty when the row can run
        SweepBadgeRole,       // "5T", or empty
        ThinkingBadgeRole,
        TemperatureTextRole, // "T: 0.7"
        AccessibleNameRole,  // "<name>, <model id>"
    };
    Q_ENUM(Role)

    explicit ModelPickerModel(QObject* parent = nullptr);

    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // The configurations come from setSource(); the selection is left as it is when they change (the
    // compose screen prunes it).
    // The enabled configurations, sortOrder then name.
    QList<LLMConfig> enabledConfigs() const;

    const QSet<QString>& selectedConfigIds() const { return m_selected; }
    void setSelectedConfigIds(const QSet<QString>& ids);
    int selectedCount() const { return int(m_selected.size()); }

    bool tempSweepEnabled() const { return m_tempSweep; }
    void setTempSweepEnabled(bool on);
    bool thinkingEnabled() const { return m_thinking; }
    void setThinkingEnabled(bool on);
    QString filterText() const { return m_filter; }
    void setFilterText(const QString& text);

    bool isRunnable(const LLMConfig& config) const;
    QList<LLMConfig> runnableConfigs() const;
    // The selected configurations that can run, in the order of enabledConfigs().
    QList<LLMConfig> selectedRunnableConfigs() const;
    RunVariants::RunSummary runSummary() const { return m_summary; }

    QString summaryLead() const;
    QString summaryTotal() const;
    QString footerText() const;
    int totalRuns() const { return m_summary.total; }

    // A row's onToggle: flips its configuration in the selection; a row that cannot run is left alone.
    Q_INVOKABLE void toggle(int row);
    // The runnable configurations; while a filter is typed, the runnable rows shown are added to the
    // runnable part of the selection instead.
    Q_INVOKABLE void selectAll();
    Q_INVOKABLE void selectNone();
    // Whether the row holds something the keyboard stops at: a row that can run, or a provider header's
    // "Get API Key" button.
    Q_INVOKABLE bool rowTakesFocus(int row) const;
    // Opens the key page of the row's provider in the browser.
    Q_INVOKABLE void openKeyPage(int row) const;
    // Recomputes the run counts after the stored configurations changed.
    void updateSummary();

signals:
    void tempSweepEnabledChanged();
    void thinkingEnabledChanged();
    void filterTextChanged();
    void selectionChanged();
    void summaryChanged();

protected:
    bool accepts(const LLMConfig& config) const override;
    bool before(const LLMConfig& a, int sourceA, const LLMConfig& b, int sourceB) const override;
    QString sectionOf(const LLMConfig& config) const override { return config.provider; }

private:
    bool matchesFilter(const LLMConfig& config, LLMProvider provider) const;
    void announceRows(const QList<int>& roles);

    QSet<QString> m_selected;
    bool m_tempSweep = false;
    bool m_thinking = false;
    QString m_filter;
    RunVariants::RunSummary m_summary;
};
