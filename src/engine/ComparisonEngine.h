#pragma once

#include "LiveResult.h"
#include "LiveResultModel.h"
#include "RunState.h"

#include <CancellationToken.h>
#include <ComparisonRun.h>
#include <LLMConfig.h>
#include <QObject>
#include <QtQml/qqmlregistration.h>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

class AppDatabase;
class LLMService;

// Runs one prompt against many configurations and publishes one live entry per configuration, plus one
// for the judge. Hosted models are all called at once, local ones ("ollama", "mlx") one after another,
// the judge last. Store writes are best effort: they are skipped when the store has been released, so
// the restore and reset commands can drop the store in the middle of a run. Destroying the engine, calling
// reset() or starting another run ends the run in flight: its invocations are cancelled, and it neither
// touches the live state nor writes anything more.
class ComparisonEngine : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("A comparison engine is made by the compose screen for every run")
    Q_PROPERTY(RunState runState READ runState NOTIFY runStateChanged)
    Q_PROPERTY(LiveResultModel* liveResults READ liveResultsModel CONSTANT)

public:
    ComparisonEngine(std::shared_ptr<LLMService> llmService, std::weak_ptr<AppDatabase> database,
                     QObject* parent = nullptr);
    ~ComparisonEngine() override;

    RunState runState() const { return m_runState; }
    const QList<LiveResult>& liveResults() const { return m_liveResults->entries(); }
    LiveResultModel* liveResultsModel() const { return m_liveResults; }
    const std::shared_ptr<LLMService>& llmService() const { return m_llmService; }

    // Back to idle with no entries (the compose screen does this when the user leaves the results). A run
    // still in flight ends.
    Q_INVOKABLE void reset();

    // Never throws. Returns the run record it created, whether or not it could be stored.
    QCoro::Task<ComparisonRun> run(std::optional<QString> systemPrompt, QString userPrompt,
                                   std::optional<QString> context, QList<LLMConfig> configs,
                                   std::optional<LLMConfig> summarizerConfig,
                                   std::optional<QString> judgeInstructions);

    // "<context>\n" + context + "\n</context>\n\n" + prompt when there is a context, else the prompt.
    static QString buildUserMessage(const QString& userPrompt, const std::optional<QString>& context);
    // User-perceived characters of the message and the system prompt, divided by 4.
    static qint64 estimateInputTokens(const QString& userMessage, const std::optional<QString>& systemPrompt);
    static bool isLocalProvider(const QString& provider);

signals:
    void runStateChanged();

private:
    QCoro::Task<void> executeOne(LLMConfig config, std::optional<QString> systemPrompt, QString userMessage,
                                 QString runId);
    QCoro::Task<void> executeSummarizer(LLMConfig config, std::optional<QString> systemPrompt,
                                        QString userPrompt, QString runId,
                                        std::optional<QString> judgeInstructions);
    // executeOne followed by one step of the shared completed counter.
    QCoro::Task<void> executeAndCount(LLMConfig config, std::optional<QString> systemPrompt,
                                      QString userMessage, QString runId);
    void countCompleted();
    void setRunState(RunState state);
    // Ends the run in flight, if any, and makes the next one current.
    void supersedeRun();

    std::shared_ptr<LLMService> m_llmService;
    std::weak_ptr<AppDatabase> m_database;
    RunState m_runState;
    LiveResultModel* m_liveResults;
    // Identifies the current run. A coroutine that finds another value after a wait belongs to a run that
    // has ended and must leave the engine alone.
    quint64 m_generation = 0;
    CancellationToken m_cancel;
    int m_completed = 0;
    int m_total = 0;
};
