#pragma once

#include "app/cards/RunAgainController.h"
#include "app/history/HistoryRunModel.h"
#include "app/shell/DatabaseHandle.h"
#include "engine/LiveResultModel.h"
#include "store/ComparisonResult.h"
#include "store/ComparisonRun.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>
#include <optional>

// The History screen: every stored run, newest first, and one selected run with its stored results rebuilt
// as live entries for the card strip. The screen only reads; a new one is made for every visit.
class HistoryViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(DatabaseHandle* database READ database WRITE setDatabase NOTIFY databaseChanged)
    Q_PROPERTY(HistoryRunModel* runs READ runs CONSTANT)
    // The hydrated results of the last run whose results loaded, for ComparisonCardStrip.
    Q_PROPERTY(LiveResultModel* results READ results CONSTANT)
    Q_PROPERTY(bool hasRuns READ hasRuns NOTIFY runsLoaded)
    Q_PROPERTY(QString searchText READ searchText WRITE setSearchText NOTIFY searchTextChanged)
    // The list selection, bound to the run's id; empty when nothing is selected.
    Q_PROPERTY(QString selectedRunId READ selectedRunId WRITE setSelectedRunId NOTIFY selectionChanged)
    // The listed row of the selected run, or -1 (nothing selected, or filtered out by the search).
    Q_PROPERTY(int selectedRow READ selectedRow NOTIFY selectedRowChanged)
    Q_PROPERTY(bool hasSelection READ hasSelection NOTIFY selectionChanged)
    Q_PROPERTY(QString selectedDate READ selectedDate NOTIFY selectionChanged)
    Q_PROPERTY(QString selectedUserPrompt READ selectedUserPrompt NOTIFY selectionChanged)
    // "System: " and the system prompt, or empty when the run has none.
    Q_PROPERTY(QString selectedSystemLine READ selectedSystemLine NOTIFY selectionChanged)
    // The last export of this visit, as the Results screen says it: "Saved to" its file name, or a failure.
    Q_PROPERTY(bool showSaveConfirmation READ showSaveConfirmation NOTIFY saveConfirmationChanged)
    Q_PROPERTY(QString savedReportName READ savedReportName NOTIFY saveConfirmationChanged)
    Q_PROPERTY(bool saveFailed READ saveFailed NOTIFY saveConfirmationChanged)
    // Delete was pressed and the screen asks before deleting the selected run.
    Q_PROPERTY(bool confirmingDelete READ confirmingDelete NOTIFY confirmingDeleteChanged)
    // Run Again on the selected run's cards (when their configuration is still there), and Judge Again.
    Q_PROPERTY(RunAgainController* runAgain READ runAgain CONSTANT)

public:
    explicit HistoryViewModel(QObject* parent = nullptr);

    DatabaseHandle* database() const { return m_database; }
    void setDatabase(DatabaseHandle* database);
    HistoryRunModel* runs() { return &m_runs; }
    LiveResultModel* results() { return &m_results; }
    RunAgainController* runAgain() { return &m_runAgain; }
    bool hasRuns() const { return !m_runs.allRuns().isEmpty(); }

    QString searchText() const { return m_searchText; }
    void setSearchText(const QString& text);

    QString selectedRunId() const { return m_selectedRun ? m_selectedRun->id : QString(); }
    // Selects the first run with this id (none when empty or unknown) and loads its results, also when it
    // was selected already.
    void setSelectedRunId(const QString& id);
    int selectedRow() const { return m_selectedRow; }
    bool hasSelection() const { return m_selectedRun.has_value(); }
    const std::optional<ComparisonRun>& selectedRun() const { return m_selectedRun; }
    QString selectedDate() const;
    QString selectedUserPrompt() const;
    QString selectedSystemLine() const;
    const QList<ComparisonResult>& selectedResults() const { return m_selectedResults; }
    bool showSaveConfirmation() const { return !m_savedReportPath.isEmpty(); }
    QString savedReportPath() const { return m_savedReportPath; }
    QString savedReportName() const;
    bool saveFailed() const { return m_saveFailed; }
    bool confirmingDelete() const { return m_confirmingDelete; }

    // Reads every run, newest first. The selection and the loaded results stay as they are.
    Q_INVOKABLE void loadRuns();
    void loadResults(const ComparisonRun& run);
    // Writes the run's report from the stored results, shows the file in the file manager and says where
    // it went (or that it could not be written).
    void exportRun(const ComparisonRun& run);
    Q_INVOKABLE void exportSelectedRun();
    Q_INVOKABLE void openSavedReport();
    Q_INVOKABLE void revealSavedReport();
    // Asks before deleting the selected run (confirmingDelete); answerDelete(true) deletes it from the
    // store and the list, answerDelete(false) keeps it.
    Q_INVOKABLE void requestDelete();
    Q_INVOKABLE void answerDelete(bool confirmed);
    // Moves the selection by `delta` listed rows (Up is -1) and loads that run; from no listed selection
    // it starts at the first row.
    Q_INVOKABLE void moveSelection(int delta);

signals:
    void databaseChanged();
    void runsLoaded();
    void searchTextChanged();
    void selectionChanged();
    void selectedRowChanged();
    void saveConfirmationChanged();
    void confirmingDeleteChanged();

private:
    void updateSelectedRow();

    QPointer<DatabaseHandle> m_database;
    HistoryRunModel m_runs;
    LiveResultModel m_results;
    QString m_searchText;
    std::optional<ComparisonRun> m_selectedRun;
    int m_selectedRow = -1;
    QList<ComparisonResult> m_selectedResults;
    QString m_savedReportPath;
    bool m_saveFailed = false;
    bool m_confirmingDelete = false;
    RunAgainController m_runAgain;
};
