#pragma once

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
    // Finished model entries (completed or failed; never the judge) and all entries (judge included).
    Q_PROPERTY(int completedCount READ completedCount NOTIFY progressChanged)
    Q_PROPERTY(int totalCount READ totalCount NOTIFY progressChanged)
    Q_PROPERTY(bool showSaveConfirmation READ showSaveConfirmation NOTIFY saveConfirmationChanged)
    Q_PROPERTY(QString savedReportPath READ savedReportPath NOTIFY saveConfirmationChanged)
    Q_PROPERTY(QString savedReportName READ savedReportName NOTIFY saveConfirmationChanged)

public:
    explicit ResultsViewModel(QObject* parent = nullptr);

    const ComparisonRun& run() const { return m_run; }
    void setRun(const ComparisonRun& run) { m_run = run; }
    LiveResultModel* liveResults() const { return m_liveResults; }
    // Follows the entries of `model` (the current engine's), which it does not own.
    void setLiveResults(LiveResultModel* model);

    int completedCount() const;
    int totalCount() const;
    bool showSaveConfirmation() const { return m_showSaveConfirmation; }
    QString savedReportPath() const { return m_savedReportPath; }
    QString savedReportName() const;

    // The report of the run as it stands at this moment.
    QString reportText() const;
    Q_INVOKABLE void exportMarkdown();
    Q_INVOKABLE void copyAllToClipboard();
    Q_INVOKABLE void openSavedReport();
    Q_INVOKABLE void revealSavedReport();

signals:
    void liveResultsChanged();
    void progressChanged();
    void saveConfirmationChanged();

private:
    ComparisonRun m_run;
    QPointer<LiveResultModel> m_liveResults;
    QList<QMetaObject::Connection> m_connections;
    QString m_savedReportPath;
    bool m_showSaveConfirmation = false;
};
