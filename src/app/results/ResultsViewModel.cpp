#include "app/results/ResultsViewModel.h"

#include "app/cards/FileReveal.h"
#include "app/cards/ResultCardFields.h"
#include "engine/ExportService.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QFileInfo>
#include <QGuiApplication>
#include <QUrl>

ResultsViewModel::ResultsViewModel(QObject* parent) : QObject(parent) {}

void ResultsViewModel::setLiveResults(LiveResultModel* model) {
    if (m_liveResults == model)
        return;
    for (const auto& connection : std::as_const(m_connections))
        disconnect(connection);
    m_connections.clear();
    m_liveResults = model;
    m_runAgain.setEntries(model);
    if (model) {
        // Any change of an entry may change the figure; the figure itself is cheap to recount.
        const auto changed = [this] { emit progressChanged(); };
        m_connections = {
            connect(model, &QAbstractItemModel::dataChanged, this, changed),
            connect(model, &QAbstractItemModel::modelReset, this, changed),
            connect(model, &QAbstractItemModel::rowsInserted, this, changed),
            connect(model, &QAbstractItemModel::rowsRemoved, this, changed),
        };
    }
    emit liveResultsChanged();
    emit progressChanged();
}

int ResultsViewModel::completedCount() const {
    if (!m_liveResults)
        return 0;
    // The judge counts once it has finished, so a finished run reads N/N with or without a judge.
    int count = 0;
    for (const LiveResult& entry : m_liveResults->entries()) {
        if (entry.status == LiveResult::Status::completed || entry.status == LiveResult::Status::failed)
            ++count;
    }
    return count;
}

QString ResultsViewModel::totalCostText() const {
    if (!m_liveResults)
        return {};
    Cost::Total total;
    for (const LiveResult& entry : m_liveResults->entries())
        if (entry.status == LiveResult::Status::completed)
            total.add(ResultCardFields::costFigure(entry));
    const QString text = Cost::totalText(total);
    return text.isEmpty() ? QString() : QStringLiteral("Total ") + text;
}

void ResultsViewModel::setEngine(ComparisonEngine* engine) {
    if (m_engine == engine)
        return;
    disconnect(m_engineConnection);
    disconnect(m_storeErrorConnection);
    m_engine = engine;
    m_runAgain.setRunGoing(isRunning());
    if (engine) {
        m_runAgain.setService(engine->llmService());
        m_storeErrorConnection =
            connect(engine, &ComparisonEngine::storeErrorChanged, this, &ResultsViewModel::storeErrorChanged);
        m_engineConnection = connect(engine, &ComparisonEngine::runStateChanged, this, [this] {
            m_runAgain.setRunGoing(isRunning());
            emit runningChanged();
            if (!isRunning() && m_confirmingLeave) {
                m_confirmingLeave = false;
                emit confirmingLeaveChanged();
            }
        });
    }
    emit runningChanged();
    emit storeErrorChanged();
}

void ResultsViewModel::stop() {
    if (m_engine)
        m_engine->stop();
}

void ResultsViewModel::requestBack() {
    if (!isRunning()) {
        emit leave();
        return;
    }
    if (!m_confirmingLeave) {
        m_confirmingLeave = true;
        emit confirmingLeaveChanged();
    }
}

void ResultsViewModel::answerLeave(int choice) {
    if (m_confirmingLeave) {
        m_confirmingLeave = false;
        emit confirmingLeaveChanged();
    }
    if (choice == StopAndLeave)
        stop();
    if (choice == StopAndLeave || choice == LeaveRunning)
        emit leave();
}

int ResultsViewModel::totalCount() const {
    return m_liveResults ? int(m_liveResults->entries().size()) : 0;
}

QString ResultsViewModel::savedReportName() const {
    return m_savedReportPath.isEmpty() ? QString() : QFileInfo(m_savedReportPath).fileName();
}

QString ResultsViewModel::reportText() const {
    return ExportService::generateMarkdown(m_run,
                                           m_liveResults ? m_liveResults->entries() : QList<LiveResult>());
}

void ResultsViewModel::exportMarkdown() {
    const std::optional<QString> path = ExportService::saveReport(reportText());
    if (!path) {
        // The confirmation of an earlier report stays; the failure is said beside it.
        m_saveFailed = true;
        emit saveConfirmationChanged();
        return;
    }
    m_savedReportPath = *path;
    m_showSaveConfirmation = true;
    m_saveFailed = false;
    emit saveConfirmationChanged();
}

void ResultsViewModel::copyAllToClipboard() {
    QGuiApplication::clipboard()->setText(reportText());
}

void ResultsViewModel::openSavedReport() {
    if (!m_savedReportPath.isEmpty())
        QDesktopServices::openUrl(QUrl::fromLocalFile(m_savedReportPath));
}

void ResultsViewModel::revealSavedReport() {
    if (!m_savedReportPath.isEmpty())
        revealInFileManager(m_savedReportPath);
}
