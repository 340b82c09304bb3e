#pragma once

#include "app/cards/RunAgainController.h"
#include "engine/ComparisonEngine.h"
#include "engine/LiveResultModel.h"
#include "store/ComparisonRun.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

// State and actions of the Results screen: the progress figure over a run's live entries and the two
// report actions. The compose screen makes one when it shows results and drops it when the user goes
// back, so the confirmation line lives exactly as long as the screen.
class ResultsViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the compose screen for the run it shows")
    Q_PROPERTY(LiveResultModel* liveResults READ liveResults NOTIFY liveResultsChanged)
    // Finished entries (completed or failed, the judge's once it has finished) and all entries.
    Q_PROPERTY(int completedCount READ completedCount NOTIFY progressChanged)
    Q_PROPERTY(int totalCount READ totalCount NOTIFY progressChanged)
    // "Total $0.084" over the answers that have finished, the judge's included; empty while no cost is known.
    Q_PROPERTY(QString totalCostText READ totalCostText NOTIFY progressChanged)
    Q_PROPERTY(bool showSaveConfirmation READ showSaveConfirmation NOTIFY saveConfirmationChanged)
    Q_PROPERTY(QString savedReportPath READ savedReportPath NOTIFY saveConfirmationChanged)
    Q_PROPERTY(QString savedReportName READ savedReportName NOTIFY saveConfirmationChanged)
    // The last export failed to write its file; cleared by the next export.
    Q_PROPERTY(bool saveFailed READ saveFailed NOTIFY saveConfirmationChanged)
    // The run shown is still going: Stop applies, and Back asks first.
    Q_PROPERTY(bool isRunning READ isRunning NOTIFY runningChanged)
    // Why the shown run could not be stored completely, empty when it was (the engine's storeError).
    Q_PROPERTY(QString storeError READ storeError NOTIFY storeErrorChanged)
    // Back was pressed during the run and the screen asks whether to leave it.
    Q_PROPERTY(bool confirmingLeave READ confirmingLeave NOTIFY confirmingLeaveChanged)
    // Run Again on the cards and Judge Again after it.
    Q_PROPERTY(RunAgainController* runAgain READ runAgain CONSTANT)

public:
    explicit ResultsViewModel(QObject* parent = nullptr);

    const ComparisonRun& run() const { return m_run; }
    void setRun(const ComparisonRun& run) {
        m_run = run;
        m_runAgain.setRun(run);
    }
    RunAgainController* runAgain() { return &m_runAgain; }
    LiveResultModel* liveResults() const { return m_liveResults; }
    // Follows the entries of `model` (the current engine's), which it does not own.
    void setLiveResults(LiveResultModel* model);
    // The engine running the shown run, for its progress and Stop; not owned.
    void setEngine(ComparisonEngine* engine);

    int completedCount() const;
    int totalCount() const;
    QString totalCostText() const;
    bool showSaveConfirmation() const { return m_showSaveConfirmation; }
    QString savedReportPath() const { return m_savedReportPath; }
    QString savedReportName() const;
    bool saveFailed() const { return m_saveFailed; }
    bool isRunning() const { return m_engine && m_engine->runState().isRunning(); }
    bool confirmingLeave() const { return m_confirmingLeave; }
    QString storeError() const { return m_engine ? m_engine->storeError() : QString(); }

    // The report of the run as it stands at this moment.
    QString reportText() const;
    Q_INVOKABLE void exportMarkdown();
    Q_INVOKABLE void copyAllToClipboard();
    Q_INVOKABLE void openSavedReport();
    Q_INVOKABLE void revealSavedReport();
    Q_INVOKABLE void stop();
    // Back: leaves at once when no run is going (leave()), otherwise asks (confirmingLeave).
    Q_INVOKABLE void requestBack();
    // The answer to the question of requestBack.
    enum LeaveChoice { StopAndLeave, LeaveRunning, Stay };
    Q_ENUM(LeaveChoice)
    Q_INVOKABLE void answerLeave(int choice);

signals:
    void liveResultsChanged();
    void progressChanged();
    void saveConfirmationChanged();
    void runningChanged();
    void confirmingLeaveChanged();
    void storeErrorChanged();
    // The screen is to be left (the compose screen's back action follows).
    void leave();

private:
    ComparisonRun m_run;
    QPointer<LiveResultModel> m_liveResults;
    QList<QMetaObject::Connection> m_connections;
    QString m_savedReportPath;
    bool m_showSaveConfirmation = false;
    bool m_saveFailed = false;
    QPointer<ComparisonEngine> m_engine;
    QMetaObject::Connection m_engineConnection;
    QMetaObject::Connection m_storeErrorConnection;
    bool m_confirmingLeave = false;
    RunAgainController m_runAgain;
};
