#include "app/history/HistoryViewModel.h"

#include "app/cards/FileReveal.h"
#include "engine/ExportService.h"
#include "engine/LiveResult.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

HistoryViewModel::HistoryViewModel(QObject* parent) : QObject(parent) {
    m_runAgain.setEntries(&m_results);
    // A result asked again replaced its stored record: the report is made from the store's rows.
    connect(&m_runAgain, &RunAgainController::finished, this, [this] {
        const std::shared_ptr<AppDatabase> store = m_database ? m_database->lock() : nullptr;
        if (!store || !m_selectedRun)
            return;
        try {
            m_selectedResults = store->dbQueue().read([id = m_selectedRun->id](DatabaseTransaction& db) {
                return ComparisonResult::forRun(db, id);
            });
        } catch (const std::exception& e) {
            DatabaseHandle::report(m_database, QStringLiteral("The run's answers could not be loaded"), e);
        }
    });
}

void HistoryViewModel::setDatabase(DatabaseHandle* database) {
    if (m_database == database)
        return;
    m_database = database;
    m_runAgain.setDatabase(database ? database->weak() : std::weak_ptr<AppDatabase>());
    emit databaseChanged();
}

void HistoryViewModel::setSearchText(const QString& text) {
    if (text == m_searchText)
        return;
    m_searchText = text;
    m_runs.setFilter(text);
    emit searchTextChanged();
    updateSelectedRow();
}

void HistoryViewModel::loadRuns() {
    const std::shared_ptr<AppDatabase> store = m_database ? m_database->lock() : nullptr;
    if (!store)
        return;
    try {
        auto [runs, counts] = store->dbQueue().read([](DatabaseTransaction& db) {
            QList<ComparisonRun> all = ComparisonRun::allOrdered(db);
            return std::make_pair(std::move(all), ComparisonResult::countsByRun(db));
        });
        m_runs.setRuns(std::move(runs), std::move(counts));
    } catch (const std::exception& e) {
        DatabaseHandle::report(m_database, QStringLiteral("The runs could not be loaded"), e);
        return;
    }
    emit runsLoaded();
    updateSelectedRow();
}

void HistoryViewModel::setSelectedRunId(const QString& id) {
    const ComparisonRun* found = id.isEmpty() ? nullptr : m_runs.findRun(id);
    const QString before = selectedRunId();
    const bool hadSelection = hasSelection();
    m_selectedRun = found ? std::optional<ComparisonRun>(*found) : std::nullopt;
    // The question was about the run selected when it was asked.
    if (m_confirmingDelete && selectedRunId() != before) {
        m_confirmingDelete = false;
        emit confirmingDeleteChanged();
    }
    if (selectedRunId() != before || hasSelection() != hadSelection)
        emit selectionChanged();
    updateSelectedRow();
    // Clearing keeps the loaded results; the detail pane shows its placeholder instead.
    if (m_selectedRun)
        loadResults(*m_selectedRun);
}

void HistoryViewModel::loadResults(const ComparisonRun& run) {
    const std::shared_ptr<AppDatabase> store = m_database ? m_database->lock() : nullptr;
    if (!store)
        return;
    QList<ComparisonResult> results;
    try {
        results = store->dbQueue().read(
            [&run](DatabaseTransaction& db) { return ComparisonResult::forRun(db, run.id); });
    } catch (const std::exception& e) {
        DatabaseHandle::report(m_database, QStringLiteral("The run's answers could not be loaded"), e);
        return;
    }
    m_selectedResults = std::move(results);
    // A stored entry is known by its record's id; Run Again needs the configuration behind it.
    QHash<QString, QString> configIds;
    for (const ComparisonResult& r : std::as_const(m_selectedResults))
        configIds.insert(r.id, r.configId);
    m_runAgain.setRun(run);
    m_runAgain.setConfigIds(std::move(configIds));
    m_results.setEntries(LiveResult::hydrate(m_selectedResults));
}

void HistoryViewModel::exportRun(const ComparisonRun& run) {
    const std::optional<QString> path =
        ExportService::saveReport(ExportService::generateMarkdown(run, m_selectedResults));
    if (path) {
        m_savedReportPath = *path;
        m_saveFailed = false;
        revealInFileManager(*path);
    } else {
        m_saveFailed = true;
    }
    emit saveConfirmationChanged();
}

QString HistoryViewModel::savedReportName() const {
    return m_savedReportPath.isEmpty() ? QString() : QFileInfo(m_savedReportPath).fileName();
}

void HistoryViewModel::openSavedReport() {
    if (!m_savedReportPath.isEmpty())
        QDesktopServices::openUrl(QUrl::fromLocalFile(m_savedReportPath));
}

void HistoryViewModel::revealSavedReport() {
    if (!m_savedReportPath.isEmpty())
        revealInFileManager(m_savedReportPath);
}

void HistoryViewModel::requestDelete() {
    if (!m_selectedRun || m_confirmingDelete)
        return;
    m_confirmingDelete = true;
    emit confirmingDeleteChanged();
}

void HistoryViewModel::answerDelete(bool confirmed) {
    if (!m_confirmingDelete)
        return;
    m_confirmingDelete = false;
    emit confirmingDeleteChanged();
    const std::shared_ptr<AppDatabase> store = m_database ? m_database->lock() : nullptr;
    if (!confirmed || !m_selectedRun || !store)
        return;
    const QString id = m_selectedRun->id;
    try {
        store->dbQueue().write([&id](DatabaseTransaction& db) { ComparisonRun::deleteOne(db, id); });
    } catch (const std::exception& e) {
        DatabaseHandle::report(m_database, QStringLiteral("The run could not be deleted"), e);
        return;
    }
    m_runs.removeRun(id);
    m_selectedRun.reset();
    m_selectedResults.clear();
    m_results.setEntries({});
    emit selectionChanged();
    emit runsLoaded();
    updateSelectedRow();
}

void HistoryViewModel::exportSelectedRun() {
    if (m_selectedRun)
        exportRun(*m_selectedRun);
}

void HistoryViewModel::moveSelection(int delta) {
    const int count = m_runs.rowCount();
    if (count == 0)
        return;
    const int row = m_selectedRow < 0 ? 0 : std::clamp(m_selectedRow + delta, 0, count - 1);
    if (row == m_selectedRow)
        return;
    setSelectedRunId(m_runs.runAt(row)->id);
}

QString HistoryViewModel::selectedDate() const {
    return m_selectedRun ? HistoryRunModel::formatDate(m_selectedRun->createdAt) : QString();
}

QString HistoryViewModel::selectedUserPrompt() const {
    return m_selectedRun ? m_selectedRun->userPrompt : QString();
}

QString HistoryViewModel::selectedSystemLine() const {
    if (!m_selectedRun || !m_selectedRun->systemPrompt || m_selectedRun->systemPrompt->isEmpty())
        return {};
    return QStringLiteral("System: ") + *m_selectedRun->systemPrompt;
}

void HistoryViewModel::updateSelectedRow() {
    const int row = m_selectedRun ? m_runs.rowOf(m_selectedRun->id) : -1;
    if (row == m_selectedRow)
        return;
    m_selectedRow = row;
    emit selectedRowChanged();
}
