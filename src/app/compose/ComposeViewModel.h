#pragma once

#include "app/compose/JudgeOptionModel.h"
#include "app/compose/ModelPickerModel.h"
#include "app/results/ResultsViewModel.h"
#include "app/shell/DatabaseHandle.h"
#include "engine/ComparisonEngine.h"
#include "engine/RunSetup.h"
#include "store/ComparisonRun.h"

#include "invoke/MLXInferenceService.h"
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QUrl>
#include <QtQml/qqmlregistration.h>
#include <optional>

// State and operations of the compose screen: the prompt editors, the judge settings, the run, and which
// of the picker and the results the right pane shows. The picker model holds the configurations, the
// selection and the variation switches; the screen reads them from there.
class ComposeViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(DatabaseHandle* database READ database WRITE setDatabase NOTIFY databaseChanged)
    Q_PROPERTY(
        MLXInferenceService* mlxInference READ mlxInference WRITE setMlxInference NOTIFY mlxInferenceChanged)
    Q_PROPERTY(int configVersion READ configVersion WRITE setConfigVersion NOTIFY configVersionChanged)
    Q_PROPERTY(QString systemPrompt READ systemPrompt WRITE setSystemPrompt NOTIFY systemPromptChanged)
    Q_PROPERTY(QString userPrompt READ userPrompt WRITE setUserPrompt NOTIFY userPromptChanged)
    Q_PROPERTY(QString contextText READ contextText WRITE setContextText NOTIFY contextTextChanged)
    // User-perceived characters of the context.
    Q_PROPERTY(int contextCharCount READ contextCharCount NOTIFY contextTextChanged)
    Q_PROPERTY(
        bool showContextField READ showContextField WRITE setShowContextField NOTIFY showContextFieldChanged)
    Q_PROPERTY(bool summarizerEnabled READ summarizerEnabled WRITE setSummarizerEnabled NOTIFY
                   summarizerEnabledChanged)
    Q_PROPERTY(bool streamAnswers READ streamAnswers WRITE setStreamAnswers NOTIFY streamAnswersChanged)
    Q_PROPERTY(QString summarizerConfigId READ summarizerConfigId WRITE setSummarizerConfigId NOTIFY
                   summarizerConfigIdChanged)
    Q_PROPERTY(QString judgeInstructions READ judgeInstructions WRITE setJudgeInstructions NOTIFY
                   judgeInstructionsChanged)
    // "Hide model names from the judge" and "Judge twice, in reversed order", kept in the settings table.
    Q_PROPERTY(bool judgeHidesNames READ judgeHidesNames WRITE setJudgeHidesNames NOTIFY judgeOptionsChanged)
    Q_PROPERTY(bool judgeTwice READ judgeTwice WRITE setJudgeTwice NOTIFY judgeOptionsChanged)
    // The judge picker's choices (roles configId, name, unrunnableReason) and the row of the current
    // choice, or -1.
    Q_PROPERTY(JudgeOptionModel* judgeOptions READ judgeOptions CONSTANT)
    Q_PROPERTY(int judgeIndex READ judgeIndex NOTIFY judgeIndexChanged)
    // Why the chosen judge cannot run ("No API key for Anthropic"), or empty when it can or when no
    // judge is wanted. A judge that cannot run is left out of the run.
    Q_PROPERTY(QString judgeProblem READ judgeProblem NOTIFY judgeProblemChanged)
    // What became of the last file the user tried to load as context when it was refused, else empty.
    Q_PROPERTY(QString contextNotice READ contextNotice NOTIFY contextNoticeChanged)
    Q_PROPERTY(ModelPickerModel* picker READ picker CONSTANT)
    Q_PROPERTY(ComparisonEngine* engine READ engine NOTIFY engineChanged)
    Q_PROPERTY(bool isRunning READ isRunning NOTIFY runStateChanged)
    // "Running 2/5..." while a run is going, else empty.
    Q_PROPERTY(QString progressText READ progressText NOTIFY runStateChanged)
    Q_PROPERTY(bool canRun READ canRun NOTIFY canRunChanged)
    Q_PROPERTY(bool showResults READ showResults NOTIFY showResultsChanged)
    // The Results screen's model while the right pane shows results, else null.
    Q_PROPERTY(ResultsViewModel* results READ results NOTIFY resultsChanged)

public:
    explicit ComposeViewModel(QObject* parent = nullptr);
    ~ComposeViewModel() override;

    DatabaseHandle* database() const { return m_database; }
    void setDatabase(DatabaseHandle* database);
    MLXInferenceService* mlxInference() const { return m_mlxInference; }
    void setMlxInference(MLXInferenceService* service);
    int configVersion() const { return m_configVersion; }
    void setConfigVersion(int version);

    QString systemPrompt() const { return m_systemPrompt; }
    void setSystemPrompt(const QString& text);
    QString userPrompt() const { return m_userPrompt; }
    void setUserPrompt(const QString& text);
    QString contextText() const { return m_contextText; }
    void setContextText(const QString& text);
    int contextCharCount() const { return m_contextCharCount; }
    bool showContextField() const { return m_showContextField; }
    void setShowContextField(bool show);
    bool summarizerEnabled() const { return m_summarizerEnabled; }
    void setSummarizerEnabled(bool enabled);
    QString summarizerConfigId() const { return m_summarizerConfigId; }
    // "Stream answers", kept in the settings table; the next run's requests follow it.
    bool streamAnswers() const { return m_streamAnswers; }
    void setStreamAnswers(bool on);
    // The user's choice of judge, kept across starts.
    void setSummarizerConfigId(const QString& id);
    QString judgeInstructions() const { return m_judgeInstructions; }
    void setJudgeInstructions(const QString& text);
    bool judgeHidesNames() const { return m_judgeAsked.hideNames; }
    void setJudgeHidesNames(bool on);
    bool judgeTwice() const { return m_judgeAsked.twoOrders; }
    void setJudgeTwice(bool on);

    JudgeOptionModel* judgeOptions() { return &m_judgeOptions; }
    int judgeIndex() const;
    QString judgeProblem() const { return m_judgeProblem; }
    QString contextNotice() const { return m_contextNotice; }
    ModelPickerModel* picker() { return &m_picker; }
    // The enabled configurations, sortOrder then name.
    QList<LLMConfig> configs() const { return m_picker.enabledConfigs(); }
    const QSet<QString>& selectedConfigIds() const { return m_picker.selectedConfigIds(); }

    ComparisonEngine* engine() const { return m_engine; }
    const std::optional<ComparisonRun>& currentRun() const { return m_currentRun; }
    bool isRunning() const;
    QString progressText() const;
    bool canRun() const;
    bool showResults() const { return m_showResults; }
    ResultsViewModel* results() const { return m_results; }

    // Reads the stored configurations again (they also follow every stored change on their own).
    Q_INVOKABLE void loadConfigs();
    Q_INVOKABLE void executeComparison();
    // Replaces the context with the file's text. A file that cannot be read, is not UTF-8 or is larger
    // than maxContextFileBytes changes nothing and says why in contextNotice. Returns whether the
    // context was replaced.
    Q_INVOKABLE bool loadFile(const QUrl& file);
    // Whether the file dialog can be shown. The dialog Qt draws itself (used where the desktop offers
    // none) is built from QML modules that a system may lack; opening it then would end the process, so
    // the screen says what is missing instead.
    Q_INVOKABLE bool canOpenFileDialog();
    // The first of `modules` the engine cannot import, or empty when all import.
    static QString missingQmlModule(QQmlEngine& engine, const QStringList& modules);
    static const QStringList& fileDialogModules();
    // The judge picker's choice: setSummarizerConfigId with the row's configuration.
    Q_INVOKABLE void chooseJudge(int row);
    // The Results screen's back action.
    Q_INVOKABLE void back();
    // Stops what the current run still has to do (ComparisonEngine::stop).
    Q_INVOKABLE void stop();

    static constexpr qint64 maxContextFileBytes = RunSetup::maxFileBytes;

signals:
    void databaseChanged();
    void mlxInferenceChanged();
    void configVersionChanged();
    void systemPromptChanged();
    void userPromptChanged();
    void contextTextChanged();
    void showContextFieldChanged();
    void summarizerEnabledChanged();
    void summarizerConfigIdChanged();
    void streamAnswersChanged();
    void judgeInstructionsChanged();
    void judgeOptionsChanged();
    void judgeIndexChanged();
    void judgeProblemChanged();
    void contextNoticeChanged();
    void engineChanged();
    void runStateChanged();
    void canRunChanged();
    void showResultsChanged();
    void resultsChanged();
    // A run started by executeComparison has finished and currentRun holds its record.
    void runFinished();

private:
    static QCoro::Task<void> awaitRun(QPointer<ComposeViewModel> self, QCoro::Task<ComparisonRun> run,
                                      quint64 generation);
    void setEngine(ComparisonEngine* engine);
    void setCurrentRun(const ComparisonRun& run);
    // Makes, updates or drops the Results screen's model to match showResults, engine and currentRun.
    void syncResults();
    void updateCanRun();
    // After the stored configurations changed: the remembered choices on the first time, then the
    // selection pruned to what can run, the default judge, the judge's problem and the run button.
    void configurationsChanged();
    void chooseDefaultJudge();
    // Shows `id` as the judge without making it the user's choice.
    void showJudge(const QString& id);
    void updateJudgeProblem();
    void setContextNotice(const QString& notice);
    // Writes one remembered setting; a failure is logged and otherwise ignored, as the screen works on.
    template <class F> void remember(F&& write);

    QPointer<DatabaseHandle> m_database;
    QPointer<MLXInferenceService> m_mlxInference;
    int m_configVersion = 0;
    QString m_systemPrompt;
    QString m_userPrompt;
    QString m_contextText;
    int m_contextCharCount = 0;
    bool m_showContextField = false;
    bool m_summarizerEnabled = true;
    bool m_streamAnswers = true;
    QString m_summarizerConfigId;
    QString m_judgeInstructions;
    // How the judge is asked: names hidden, two orders.
    JudgeVerdict::Options m_judgeAsked;
    QString m_judgeProblem;
    QString m_contextNotice;
    // Whether summarizerConfigId is the user's own choice; otherwise each load picks the default again.
    bool m_judgeChosen = false;
    // The remembered settings are read with the first load and written from then on.
    bool m_memoryRead = false;
    JudgeOptionModel m_judgeOptions;
    ModelPickerModel m_picker;
    ComparisonEngine* m_engine = nullptr;
    std::optional<ComparisonRun> m_currentRun;
    bool m_showResults = false;
    ResultsViewModel* m_results = nullptr;
    bool m_canRun = false;
    // Which executeComparison a finishing run belongs to; only the latest one may set currentRun.
    quint64 m_runGeneration = 0;
};
