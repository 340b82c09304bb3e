#include "app/compose/ComposeViewModel.h"

#include "app/compose/ComposeMemory.h"
#include "app/shell/ConfigurationsModel.h"
#include "engine/RunSetup.h"
#include "engine/RunVariants.h"
#include "invoke/LLMService.h"
#include "store/AppSetting.h"
#include "store/TextMeasure.h"

#include <QFileInfo>
#include <QLoggingCategory>
#include <QQmlComponent>

namespace {

Q_LOGGING_CATEGORY(lcCompose, "vorel.app")

std::optional<QString> unlessEmpty(const QString& text) {
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

} // namespace

ComposeViewModel::ComposeViewModel(QObject* parent) : QObject(parent) {
    connect(&m_picker, &ModelPickerModel::selectionChanged, this, &ComposeViewModel::updateCanRun);
    connect(&m_picker, &ModelPickerModel::selectionChanged, this, [this] {
        remember(
            [ids = selectedConfigIds()](DatabaseTransaction& db) { ComposeMemory::writeSelection(ids, db); });
    });
}

ComposeViewModel::~ComposeViewModel() = default;

void ComposeViewModel::setDatabase(DatabaseHandle* database) {
    if (m_database == database)
        return;
    m_database = database;
    emit databaseChanged();
    ConfigurationsModel* configs = database ? database->configurations() : nullptr;
    if (m_picker.source())
        disconnect(m_picker.source(), nullptr, this, nullptr);
    m_picker.setSource(configs);
    m_judgeOptions.setSource(configs);
    if (configs)
        connect(configs, &ConfigurationsModel::contentsChanged, this,
                &ComposeViewModel::configurationsChanged);
    configurationsChanged();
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
    // A refusal is about the file the user tried last; once the context changes it has been dealt with.
    setContextNotice({});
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
    remember([enabled](DatabaseTransaction& db) { ComposeMemory::writeSummarizerEnabled(enabled, db); });
    updateJudgeProblem();
}

void ComposeViewModel::setStreamAnswers(bool on) {
    if (m_streamAnswers == on)
        return;
    m_streamAnswers = on;
    emit streamAnswersChanged();
    remember([on](DatabaseTransaction& db) { AppSetting::setStreamAnswers(on, db); });
}

void ComposeViewModel::setSummarizerConfigId(const QString& id) {
    m_judgeChosen = true;
    remember([id](DatabaseTransaction& db) { ComposeMemory::writeJudge(id, db); });
    showJudge(id);
}

void ComposeViewModel::showJudge(const QString& id) {
    if (m_summarizerConfigId == id)
        return;
    m_summarizerConfigId = id;
    emit summarizerConfigIdChanged();
    emit judgeIndexChanged();
    updateJudgeProblem();
}

void ComposeViewModel::setJudgeInstructions(const QString& text) {
    if (m_judgeInstructions == text)
        return;
    m_judgeInstructions = text;
    emit judgeInstructionsChanged();
}

void ComposeViewModel::setJudgeHidesNames(bool on) {
    if (m_judgeAsked.hideNames == on)
        return;
    m_judgeAsked.hideNames = on;
    emit judgeOptionsChanged();
    remember([on](DatabaseTransaction& db) { ComposeMemory::writeJudgeHidesNames(on, db); });
}

void ComposeViewModel::setJudgeTwice(bool on) {
    if (m_judgeAsked.twoOrders == on)
        return;
    m_judgeAsked.twoOrders = on;
    emit judgeOptionsChanged();
    remember([on](DatabaseTransaction& db) { ComposeMemory::writeJudgeTwice(on, db); });
}

int ComposeViewModel::judgeIndex() const {
    return m_summarizerConfigId.isEmpty() ? -1 : m_judgeOptions.rowOf(m_summarizerConfigId);
}

void ComposeViewModel::chooseJudge(int row) {
    if (row < 0 || row >= m_judgeOptions.count())
        return;
    setSummarizerConfigId(m_judgeOptions.config(row).id);
}

template <class F> void ComposeViewModel::remember(F&& write) {
    if (!m_memoryRead)
        return;
    const std::shared_ptr<AppDatabase> store = m_database ? m_database->lock() : nullptr;
    if (!store)
        return;
    try {
        store->dbQueue().write(std::forward<F>(write));
    } catch (const std::exception& e) {
        qCWarning(lcCompose, "Could not remember a compose setting: %s", e.what());
    }
}

void ComposeViewModel::updateJudgeProblem() {
    QString problem;
    if (const ConfigurationsModel* stored = m_picker.source(); m_summarizerEnabled && stored) {
        const LLMConfig* chosen = stored->find(m_summarizerConfigId);
        if (m_summarizerConfigId.isEmpty()) {
            // Nothing loaded yet says nothing; a list without one model that can judge does.
            if (std::any_of(stored->configs().cbegin(), stored->configs().cend(),
                            [](const LLMConfig& c) { return c.isEnabled; }))
                problem = QStringLiteral("No judge model can run");
        } else if (!chosen || !chosen->isEnabled) {
            problem = QStringLiteral("The chosen judge model is disabled or deleted");
        } else if (const auto reason = stored->unrunnableReason(*chosen)) {
            const auto provider = LLMProvider::fromRawValue(chosen->provider);
            const QString providerName = provider ? provider->displayName() : chosen->provider;
            if (*reason == QStringLiteral("no API key"))
                problem = QStringLiteral("No API key for ") + providerName;
            else if (*reason == QStringLiteral("provider excluded"))
                problem = providerName + QStringLiteral(" is excluded");
            else if (*reason == QStringLiteral("no base address"))
                problem = QStringLiteral("No base address for ") + chosen->name;
            else
                problem = QStringLiteral("The judge model cannot run: ") + *reason;
        }
    }
    if (problem == m_judgeProblem)
        return;
    m_judgeProblem = problem;
    emit judgeProblemChanged();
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

void ComposeViewModel::setContextNotice(const QString& notice) {
    if (notice == m_contextNotice)
        return;
    m_contextNotice = notice;
    emit contextNoticeChanged();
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
    if (ConfigurationsModel* configs = m_picker.source())
        configs->reload();
}

void ComposeViewModel::configurationsChanged() {
    ConfigurationsModel* configs = m_picker.source();
    if (!configs || !configs->isLoaded())
        return;
    const std::shared_ptr<AppDatabase> store = m_database ? m_database->lock() : nullptr;
    std::optional<ComposeMemory> memory;
    if (!m_memoryRead) {
        if (!store)
            return;
        try {
            memory = store->dbQueue().read(ComposeMemory::read);
        } catch (const std::exception& e) {
            m_database->reportFailure(QStringLiteral("The model configurations could not be loaded"), e);
            return;
        }
    }

    QSet<QString> wanted = selectedConfigIds();
    if (memory) {
        if (memory->summarizerEnabled)
            setSummarizerEnabled(*memory->summarizerEnabled);
        setStreamAnswers(memory->streamAnswers);
        setJudgeHidesNames(memory->judgeHidesNames);
        setJudgeTwice(memory->judgeTwice);
        if (memory->judgeConfigId) {
            m_judgeChosen = true;
            showJudge(*memory->judgeConfigId);
        }
        if (memory->selectedConfigIds)
            wanted = *memory->selectedConfigIds;
    }
    QSet<QString> kept;
    for (const LLMConfig& config : m_picker.enabledConfigs())
        if (wanted.contains(config.id) && configs->isRunnable(config))
            kept.insert(config.id);
    m_picker.setSelectedConfigIds(kept);
    // What can run may have changed while the selection did not.
    m_picker.updateSummary();
    m_memoryRead = true;

    chooseDefaultJudge();
    emit judgeIndexChanged();
    updateJudgeProblem();
    updateCanRun();
}

void ComposeViewModel::chooseDefaultJudge() {
    // The user's own choice stays, even when it cannot run (the screen says why). Otherwise the default
    // follows what can run now, so a key added later brings the preferred judge in.
    if (m_judgeChosen)
        return;
    RunSetup::Catalogue catalogue;
    catalogue.configs = m_picker.enabledConfigs();
    catalogue.excludedProviders = m_picker.source()->excludedProviders();
    catalogue.providersWithKeys = m_picker.source()->providersWithKeys();
    const std::optional<LLMConfig> judge = catalogue.defaultJudge();
    showJudge(judge ? judge->id : QString());
}

void ComposeViewModel::executeComparison() {
    // A second press before the button has been redrawn as disabled must not start a second run.
    if (isRunning() || !RunSetup::promptHasContent(m_userPrompt))
        return;
    const std::shared_ptr<AppDatabase> store = m_database ? m_database->lock() : nullptr;
    if (!store)
        return;
    // The lists hold the configurations as stored; a run needs them with the providers' keys filled in,
    // read now so that the run goes out with the keys as they are.
    RunSetup::Catalogue catalogue;
    try {
        catalogue = store->dbQueue().read(RunSetup::loadCatalogue);
    } catch (const std::exception& e) {
        m_database->reportFailure(QStringLiteral("The model configurations could not be loaded"), e);
        return;
    }
    QList<LLMConfig> selected;
    for (const LLMConfig& config : std::as_const(catalogue.configs))
        if (selectedConfigIds().contains(config.id) && catalogue.isRunnable(config))
            selected << config;
    if (selected.isEmpty())
        return;
    const QList<LLMConfig> expanded =
        RunVariants::expand(selected, m_picker.tempSweepEnabled(), m_picker.thinkingEnabled());

    LLMService::Options options;
    options.stream = m_streamAnswers;
    auto service = std::make_shared<LLMService>(m_mlxInference.data(), options);
    setEngine(
        new ComparisonEngine(service, m_database ? m_database->weak() : std::weak_ptr<AppDatabase>(), this));
    if (!m_showResults) {
        m_showResults = true;
        emit showResultsChanged();
    }

    // A judge that cannot run is left out rather than sent: it would hand the prompt and every answer
    // to a service the user has not set up.
    std::optional<LLMConfig> judge;
    if (m_summarizerEnabled) {
        if (const std::optional<LLMConfig> chosen = catalogue.find(m_summarizerConfigId);
            chosen && catalogue.isRunnable(*chosen))
            judge = chosen;
    }
    const quint64 generation = ++m_runGeneration;
    QCoro::Task<ComparisonRun> run =
        m_engine->run(unlessEmpty(m_systemPrompt), m_userPrompt, unlessEmpty(m_contextText), expanded, judge,
                      unlessEmpty(m_judgeInstructions), m_judgeAsked);
    // The run has made its record before its first wait: the results show under it from the start,
    // never under the previous run's record and never only once every model has answered.
    if (m_engine->currentRecord())
        m_currentRun = *m_engine->currentRecord();
    awaitRun(this, std::move(run), generation);
    syncResults();
}

void ComposeViewModel::stop() {
    if (m_engine)
        m_engine->stop();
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
    m_results->setEngine(m_engine);
    m_results->runAgain()->setDatabase(m_database ? m_database->weak() : std::weak_ptr<AppDatabase>());
    m_results->runAgain()->setJudgeInstructions(unlessEmpty(m_judgeInstructions));
    if (made)
        emit resultsChanged();
}

bool ComposeViewModel::loadFile(const QUrl& url) {
    const QString path = url.isLocalFile() ? url.toLocalFile() : url.toString();
    const RunSetup::FileText file = RunSetup::readTextFile(path);
    if (!file.text) {
        if (!path.isEmpty())
            setContextNotice(QStringLiteral("\u201C%1\u201D %2; nothing was loaded.")
                                 .arg(QFileInfo(path).fileName(), file.error));
        return false;
    }
    setContextNotice({});
    setContextText(*file.text);
    return true;
}

const QStringList& ComposeViewModel::fileDialogModules() {
    static const QStringList modules{QStringLiteral("QtQuick.Dialogs.quickimpl"),
                                     QStringLiteral("Qt.labs.folderlistmodel")};
    return modules;
}

QString ComposeViewModel::missingQmlModule(QQmlEngine& engine, const QStringList& modules) {
    for (const QString& module : modules) {
        QQmlComponent probe(&engine);
        probe.setData(QStringLiteral("import %1\nimport QtQml\nQtObject {}\n").arg(module).toUtf8(),
                      QUrl(QStringLiteral("qrc:/vorel-module-probe.qml")));
        if (probe.isError())
            return module;
    }
    return {};
}

bool ComposeViewModel::canOpenFileDialog() {
    QQmlEngine* engine = qmlEngine(this);
    if (!engine)
        return true;
    const QString missing = missingQmlModule(*engine, fileDialogModules());
    if (missing.isEmpty())
        return true;
    qCWarning(lcCompose, "The file dialog needs the QML module %s, which is not installed",
              qPrintable(missing));
    setContextNotice(
        QStringLiteral("The file dialog cannot open: the QML module %1 is not installed.").arg(missing));
    return false;
}
