#include "ComparisonEngine.h"

#include "ComparisonSummary.h"
#include "TextMeasure.h"

#include <AppDatabase.h>
#include <ComparisonResult.h>
#include <DateCoding.h>
#include <LLMService.h>
#include <QElapsedTimer>
#include <QPointer>
#include <exception>
#include <vector>

namespace {

const QString summarizerPrefix = QStringLiteral("summarizer-");

// Run and result records are a record of what happened, not a condition for it: a store that is gone or
// failing must not stop the run, and a released store must never be reopened from here.
template <class F> void writeBestEffort(const std::weak_ptr<AppDatabase>& database, F&& write) {
    const std::shared_ptr<AppDatabase> db = database.lock();
    if (!db)
        return;
    try {
        db->dbQueue().write(std::forward<F>(write));
    } catch (...) {
    }
}

struct Outcome {
    std::optional<InvokeResult> result;
    QString error;
    qint64 latencyMs = 0;
};

QCoro::Task<Outcome> invokeTimed(std::shared_ptr<LLMService> service, QString content,
                                 std::optional<QString> systemPrompt, LLMConfig config,
                                 CancellationToken cancel) {
    Outcome outcome;
    QList<ChatMessage> messages;
    messages.append(ChatMessage{QString::fromLatin1("user"), content});
    QElapsedTimer timer;
    timer.start();
    try {
        if (!service)
            throw std::runtime_error("No invocation service");
        outcome.result = co_await service->invoke(messages, systemPrompt, config, cancel);
    } catch (const std::exception& e) {
        outcome.error = QString::fromUtf8(e.what());
    } catch (...) {
        outcome.error = QStringLiteral("Unknown error");
    }
    // Whole milliseconds, truncated; includes the service's retries and back-off waits.
    outcome.latencyMs = timer.nsecsElapsed() / 1'000'000;
    co_return outcome;
}

ComparisonResult resultRecord(const LLMConfig& config, const QString& runId) {
    ComparisonResult r;
    r.id = newRecordId();
    r.runId = runId;
    r.configId = config.id;
    r.configName = config.name;
    r.provider = config.provider;
    r.modelId = config.modelId;
    r.temperature = config.temperature;
    r.createdAt = currentDatabaseDate();
    return r;
}

} // namespace

ComparisonEngine::ComparisonEngine(std::shared_ptr<LLMService> llmService,
                                   std::weak_ptr<AppDatabase> database, QObject* parent)
    : QObject(parent), m_llmService(std::move(llmService)), m_database(std::move(database)),
      m_liveResults(new LiveResultModel(this)) {}

ComparisonEngine::~ComparisonEngine() {
    // Cancelling may resume a waiting coroutine right here; the generation bump makes it see a run that has
    // ended before it could look at anything that is being torn down.
    supersedeRun();
}

void ComparisonEngine::supersedeRun() {
    ++m_generation;
    const CancellationToken previous = m_cancel;
    m_cancel = CancellationToken();
    previous.cancel();
}

void ComparisonEngine::reset() {
    supersedeRun();
    m_liveResults->clear();
    setRunState(RunState::idle());
}

void ComparisonEngine::setRunState(RunState state) {
    if (state == m_runState)
        return;
    m_runState = state;
    emit runStateChanged();
}

void ComparisonEngine::countCompleted() {
    ++m_completed;
    setRunState(RunState::running(m_completed, m_total));
}

QString ComparisonEngine::buildUserMessage(const QString& userPrompt, const std::optional<QString>& context) {
    if (!context || context->isEmpty())
        return userPrompt;
    return QStringLiteral("<context>\n") + *context + QStringLiteral("\n</context>\n\n") + userPrompt;
}

qint64 ComparisonEngine::estimateInputTokens(const QString& userMessage,
                                             const std::optional<QString>& systemPrompt) {
    qsizetype characters = TextMeasure::graphemeCount(userMessage);
    if (systemPrompt)
        characters += TextMeasure::graphemeCount(*systemPrompt);
    return characters / 4;
}

bool ComparisonEngine::isLocalProvider(const QString& provider) {
    return provider == QStringLiteral("ollama") || provider == QStringLiteral("mlx");
}

QCoro::Task<ComparisonRun> ComparisonEngine::run(std::optional<QString> systemPrompt, QString userPrompt,
                                                 std::optional<QString> context, QList<LLMConfig> configs,
                                                 std::optional<LLMConfig> summarizerConfig,
                                                 std::optional<QString> judgeInstructions) {
    supersedeRun();
    const quint64 generation = m_generation;
    QPointer<ComparisonEngine> self(this);
    const auto current = [&self, generation] { return self && self->m_generation == generation; };

    m_total = int(configs.size()) + (summarizerConfig ? 1 : 0);
    m_completed = 0;

    QList<LiveResult> entries;
    for (const LLMConfig& c : configs)
        entries << LiveResult{c.id, c.name, c.provider, c.modelId};
    if (summarizerConfig) {
        LiveResult judge{summarizerPrefix + summarizerConfig->id,
                         summarizerConfig->name + QStringLiteral(" (Summary)"), summarizerConfig->provider,
                         summarizerConfig->modelId};
        judge.isSummary = true;
        entries << judge;
    }
    m_liveResults->setEntries(entries);
    setRunState(RunState::running(0, m_total));

    const QString userMessage = buildUserMessage(userPrompt, context);
    ComparisonRun record;
    record.id = newRecordId();
    record.systemPrompt = systemPrompt;
    record.userPrompt = userPrompt;
    record.context = context;
    record.createdAt = currentDatabaseDate();
    writeBestEffort(m_database, [&record](Db& db) { record.insert(db); });

    QList<LLMConfig> local;
    std::vector<QCoro::Task<void>> remote;
    for (const LLMConfig& c : configs) {
        if (isLocalProvider(c.provider))
            local << c;
        else // started here, all of them at once
            remote.push_back(executeAndCount(c, systemPrompt, userMessage, record.id));
    }
    for (QCoro::Task<void>& task : remote) {
        try {
            co_await task;
        } catch (...) {
        }
    }

    // A local server gets one request of the run at a time.
    for (const LLMConfig& c : local) {
        if (!current())
            co_return record;
        try {
            co_await self->executeAndCount(c, systemPrompt, userMessage, record.id);
        } catch (...) {
        }
    }

    if (summarizerConfig && current()) {
        try {
            co_await self->executeSummarizer(*summarizerConfig, systemPrompt, userPrompt, record.id,
                                             judgeInstructions);
        } catch (...) {
        }
        if (current())
            self->countCompleted();
    }

    if (current())
        self->setRunState(RunState::done());
    co_return record;
}

QCoro::Task<void> ComparisonEngine::executeAndCount(LLMConfig config, std::optional<QString> systemPrompt,
                                                    QString userMessage, QString runId) {
    const quint64 generation = m_generation;
    QPointer<ComparisonEngine> self(this);
    co_await executeOne(std::move(config), std::move(systemPrompt), std::move(userMessage), std::move(runId));
    if (self && self->m_generation == generation)
        self->countCompleted();
}

QCoro::Task<void> ComparisonEngine::executeOne(LLMConfig config, std::optional<QString> systemPrompt,
                                               QString userMessage, QString runId) {
    const quint64 generation = m_generation;
    QPointer<ComparisonEngine> self(this);
    const std::weak_ptr<AppDatabase> database = m_database;
    LiveResultModel* live = m_liveResults;

    if (const int row = live->indexOf(config.id); row >= 0)
        live->setStatus(row, LiveResult::Status::running);

    const Outcome outcome = co_await invokeTimed(m_llmService, userMessage, systemPrompt, config, m_cancel);
    if (!self || self->m_generation != generation)
        co_return;

    ComparisonResult record = resultRecord(config, runId);
    record.latencyMs = outcome.latencyMs;
    const int row = live->indexOf(config.id);
    if (outcome.result) {
        record.responseText = outcome.result->text;
        record.inputTokens = outcome.result->inputTokens;
        record.outputTokens = outcome.result->outputTokens;
        if (row >= 0) {
            live->setStatus(row, LiveResult::Status::completed);
            live->setResponseText(row, record.responseText);
            live->setLatencyMs(row, record.latencyMs);
            live->setInputTokens(row, record.inputTokens);
            live->setOutputTokens(row, record.outputTokens);
        }
    } else {
        record.errorText = outcome.error;
        record.inputTokens = estimateInputTokens(userMessage, systemPrompt);
        if (row >= 0) {
            live->setStatus(row, LiveResult::Status::failed);
            live->setErrorText(row, record.errorText);
            live->setLatencyMs(row, record.latencyMs);
            live->setInputTokens(row, record.inputTokens);
        }
    }
    writeBestEffort(database, [&record](Db& db) { record.insert(db); });
}

QCoro::Task<void> ComparisonEngine::executeSummarizer(LLMConfig config, std::optional<QString> systemPrompt,
                                                      QString userPrompt, QString runId,
                                                      std::optional<QString> judgeInstructions) {
    const quint64 generation = m_generation;
    QPointer<ComparisonEngine> self(this);
    const std::weak_ptr<AppDatabase> database = m_database;
    LiveResultModel* live = m_liveResults;
    const QString liveId = summarizerPrefix + config.id;

    if (const int row = live->indexOf(liveId); row >= 0)
        live->setStatus(row, LiveResult::Status::running);

    QList<ComparisonSummary::Participant> participants;
    for (const LiveResult& e : live->entries()) {
        if (!e.isSummary)
            participants << ComparisonSummary::Participant{e.configName,  e.modelId,   e.responseText,
                                                           e.errorText,   e.latencyMs, e.inputTokens,
                                                           e.outputTokens};
    }
    const QString prompt =
        ComparisonSummary::buildSummaryPrompt(participants, userPrompt, systemPrompt, judgeInstructions);

    const Outcome outcome = co_await invokeTimed(m_llmService, prompt, std::nullopt, config, m_cancel);
    if (!self || self->m_generation != generation)
        co_return;

    ComparisonResult record = resultRecord(config, runId);
    record.isSummary = true;
    record.latencyMs = outcome.latencyMs;
    const int row = live->indexOf(liveId);
    if (outcome.result) {
        // The record keeps the raw reply, scores block included, so that History can parse it again.
        record.responseText = outcome.result->text;
        record.inputTokens = outcome.result->inputTokens;
        record.outputTokens = outcome.result->outputTokens;
        if (row >= 0) {
            const ComparisonSummary::ParsedScores parsed =
                ComparisonSummary::parseScores(outcome.result->text);
            live->setStatus(row, LiveResult::Status::completed);
            live->setResponseText(row, parsed.cleanedText);
            live->setLatencyMs(row, record.latencyMs);
            live->setInputTokens(row, record.inputTokens);
            live->setOutputTokens(row, record.outputTokens);
            live->setQualityScores(row, parsed.scores);
        }
    } else {
        record.errorText = outcome.error;
        if (row >= 0) {
            live->setStatus(row, LiveResult::Status::failed);
            live->setErrorText(row, record.errorText);
            live->setLatencyMs(row, record.latencyMs);
        }
    }
    writeBestEffort(database, [&record](Db& db) { record.insert(db); });
}
