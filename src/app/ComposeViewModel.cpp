#include "app/ComposeViewModel.h"

#include "engine/RunSetup.h"
#include "engine/RunVariants.h"
#include "invoke/LLMService.h"
#include "store/TextMeasure.h"

#include <cstdio>

namespace {

void reportLoadFailure(const std::exception& e) {
    std::printf("Failed to load configs: %s\n", e.what());
    std::fflush(stdout);
}

std::optional<QString> unlessEmpty(const QString& text) {
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

} // namespace

ComposeViewModel::ComposeViewModel(QObject* parent) : QObject(parent) {
    connect(&m_picker, &ModelPickerModel::selectionChanged, this, &ComposeViewModel::updateCanRun);
}

ComposeViewModel::~ComposeViewModel() = default;

void ComposeViewModel::setDatabase(DatabaseHandle* database) {
    if (m_database == database)
        return;
    m_database = database;
    emit databaseChanged();
    loadConfigs();
}

void ComposeViewModel::setMlxInference(MLXInferenceService* service) {
    if (m_mlxInference == service)
        return;
    m_mlxInference = service;
    emit mlxInferenceChanged();
}

void ComposeViewModel::setConfigVersion(int version) {
    if (m_configVersion == version)
        return;
    m_configVersion = version;
    emit configVersionChanged();
    loadConfigs();
}

void ComposeViewModel::setSystemPrompt(const QString& text) {
    if (m_systemPrompt == text)
        return;
    m_systemPrompt = text;
    emit systemPromptChanged();
}

void ComposeViewModel::setUserPrompt(const QString& text) {
    if (m_userPrompt == text)
        return;
    m_userPrompt = text;
    emit userPromptChanged();
    updateCanRun();
}

void ComposeViewModel::setContextText(const QString& text) {
    if (m_contextText == text)
        return;
    m_contextText = text;
    m_contextCharCount = int(TextMeasure::graphemeCount(text));
    emit contextTextChanged();
}

void ComposeViewModel::setShowContextField(bool show) {
    if (m_showContextField == show)
        return;
    m_showContextField = show;
    emit showContextFieldChanged();
}

void ComposeViewModel::setSummarizerEnabled(bool enabled) {
    if (m_summarizerEnabled == enabled)
        return;
    m_summarizerEnabled = enabled;
    emit summarizerEnabledChanged();
}

void ComposeViewModel::setSummarizerConfigId(const QString& id) {
    if (m_summarizerConfigId == id)
        return;
    m_summarizerConfigId = id;
    emit summarizerConfigIdChanged();
    emit judgeIndexChanged();
}

void ComposeViewModel::setJudgeInstructions(const QString& text) {
    if (m_judgeInstructions == text)
        return;
    m_judgeInstructions = text;
    emit judgeInstructionsChanged();
}

int ComposeViewModel::judgeIndex() const {
    const QList<JudgeOption>& rows = m_judgeOptions.rows();
    for (qsizetype i = 0; i < rows.size(); ++i)
        if (rows[i].configId == m_summarizerConfigId)
            return int(i);
    return -1;
}

void ComposeViewModel::chooseJudge(int row) {
    if (row >= 0 && row < m_judgeOptions.count())
        setSummarizerConfigId(m_judgeOptions.rows().at(row).configId);
}

bool ComposeViewModel::isRunning() const {
    return m_engine && m_engine->runState().isRunning();
}

QString ComposeViewModel::progressText() const {
    if (!isRunning())
        return {};
    const RunState state = m_engine->runState();
    return QStringLiteral("Running %1/%2...").arg(state.completed()).arg(state.total());
}

bool ComposeViewModel::canRun() const {
    return m_canRun;
}

void ComposeViewModel::updateCanRun() {
    const bool can =
        RunSetup::promptHasContent(m_userPrompt) && !selectedConfigIds().isEmpty() && !isRunning();
    if (can == m_canRun)
        return;
    m_canRun = can;
    emit canRunChanged();
}

void ComposeViewModel::loadConfigs() {
    const std::shared_ptr<AppDatabase> store = m_database ? m_database->lock() : nullptr;
    if (!store)
        return;
    // Nothing is replaced until the whole catalogue has been read, so a failure keeps the previous lists.
    RunSetup::Catalogue catalogue;
    try {
        catalogue = store->dbQueue().read(RunSetup::loadCatalogue);
    } catch (const std::exception& e) {
        reportLoadFailure(e);
        return;
    }

    m_picker.setConfigs(catalogue.configs, catalogue.excludedProviders, catalogue.providersWithKeys);
    QSet<QString> kept;
    for (const LLMConfig& config : std::as_const(catalogue.configs))
        if (selectedConfigIds().contains(config.id) && catalogue.isRunnable(config))
            kept.insert(config.id);
    m_picker.setSelectedConfigIds(kept);

    QList<JudgeOption> options;
    for (const LLMConfig& config : catalogue.judgeCandidates())
        options.append({config.id, config.name});
    m_judgeOptions.setRows(options);
    if (m_summarizerConfigId.isEmpty())
        if (const std::optional<LLMConfig> judge = catalogue.defaultJudge())
            setSummarizerConfigId(judge->id);
    emit judgeIndexChanged();
    updateCanRun();
}

void ComposeViewModel::executeComparison() {
    // A second press before the button has been redrawn as disabled must not start a second run.
    if (isRunning())
        return;
    const QList<LLMConfig> selected = m_picker.selectedRunnableConfigs();
    if (selected.isEmpty())
        return;
    const QList<LLMConfig> expanded =
        RunVariants::expand(selected, m_picker.tempSweepEnabled(), m_picker.thinkingEnabled());

    auto service = std::make_shared<LLMService>(m_mlxInference.data());
    setEngine(
        new ComparisonEngine(service, m_database ? m_database->weak() : std::weak_ptr<AppDatabase>(), this));
    if (!m_showResults) {
        m_showResults = true;
        emit showResultsChanged();
    }

    std::optional<LLMConfig> judge;
    if (m_summarizerEnabled) {
        for (const LLMConfig& config : configs()) {
            if (config.id == m_summarizerConfigId) {
                judge = config;
                break;
            }
        }
    }
    const quint64 generation = ++m_runGeneration;
    awaitRun(this,
             m_engine->run(unlessEmpty(m_systemPrompt), m_userPrompt, unlessEmpty(m_contextText), expanded,
                           judge, unlessEmpty(m_judgeInstructions)),
             generation);
    syncResults();
}

QCoro::Task<void> ComposeViewModel::awaitRun(QPointer<ComposeViewModel> self, QCoro::Task<ComparisonRun> run,
                                             quint64 generation) {
    const ComparisonRun record = co_await run;
    // A run left behind by Back and a newer run finishes unseen; only the latest run sets the record.
    if (self && self->m_runGeneration == generation) {
        self->setCurrentRun(record);
        emit self->runFinished();
    }
}

void ComposeViewModel::setEngine(ComparisonEngine* engine) {
    ComparisonEngine* previous = m_engine;
    m_engine = engine;
    connect(engine, &ComparisonEngine::runStateChanged, this, [this] {
        emit runStateChanged();
        updateCanRun();
    });
    emit engineChanged();
    emit runStateChanged();
    updateCanRun();
    if (previous) {
        disconnect(previous, nullptr, this, nullptr);
        // QML may still hold the old engine's entries until the pane has rebound.
        previous->deleteLater();
    }
}

void ComposeViewModel::setCurrentRun(const ComparisonRun& run) {
    m_currentRun = run;
    syncResults();
}

void ComposeViewModel::back() {
    if (m_showResults) {
        m_showResults = false;
        emit showResultsChanged();
    }
    if (m_engine)
        m_engine->reset();
    syncResults();
}

void ComposeViewModel::syncResults() {
    const bool shown = m_showResults && m_engine && m_currentRun;
    if (!shown) {
        if (ResultsViewModel* dropped = std::exchange(m_results, nullptr)) {
            emit resultsChanged();
            dropped->deleteLater();
        }
        return;
    }
    const bool made = !m_results;
    if (made)
        m_results = new ResultsViewModel(this);
    m_results->setRun(*m_currentRun);
    m_results->setLiveResults(m_engine->liveResultsModel());
    if (made)
        emit resultsChanged();
}

bool ComposeViewModel::loadFile(const QUrl& url) {
    const QString path = url.isLocalFile() ? url.toLocalFile() : url.toString();
    const RunSetup::FileText file = RunSetup::readTextFile(path);
    if (!file.text)
        return false;
    setContextText(*file.text);
    return true;
}
