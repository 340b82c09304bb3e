#include "app/cards/RunAgainController.h"

#include "engine/RunAgain.h"
#include "engine/RunSetup.h"
#include "invoke/LLMService.h"
#include "store/AppDatabase.h"

#include <QLoggingCategory>
#include <QSet>

namespace {
Q_LOGGING_CATEGORY(lcRunAgain, "vorel.app")

const QString cardPrefix = QStringLiteral("result:");
const QString summarizerPrefix = QStringLiteral("summarizer-");
const QString deletedReason = QStringLiteral("its configuration was deleted");
} // namespace

struct RunAgainController::Catalogue {
    RunSetup::Catalogue enabled;
    QSet<QString> allIds; // enabled or not
    bool read = false;
};

RunAgainController::RunAgainController(QObject* parent) : QObject(parent) {}

RunAgainController::~RunAgainController() = default;

QString RunAgainController::entryIdOfCard(const QString& cardId) {
    if (!cardId.startsWith(cardPrefix))
        return {};
    QString id = cardId.mid(cardPrefix.size());
    // A repeated id is told apart in the strip by "#" and its occurrence; the entry is the first one.
    if (const qsizetype hash = id.lastIndexOf(QLatin1Char('#')); hash > 0) {
        bool number = false;
        id.mid(hash + 1).toInt(&number);
        if (number)
            id.truncate(hash);
    }
    return id;
}

void RunAgainController::setEntries(LiveResultModel* entries) {
    if (entries == m_entries)
        return;
    for (const auto& connection : std::as_const(m_connections))
        disconnect(connection);
    m_connections.clear();
    m_entries = entries;
    if (entries) {
        // A status decides what a card offers; a new list is a new run.
        m_connections = {
            connect(entries, &QAbstractItemModel::dataChanged, this,
                    [this](const QModelIndex&, const QModelIndex&, const QList<int>& roles) {
                        if (roles.isEmpty() || roles.contains(LiveResultModel::StatusRole))
                            bump();
                    }),
            connect(entries, &QAbstractItemModel::modelReset, this,
                    [this] {
                        if (m_judgeAgainOffered) {
                            m_judgeAgainOffered = false;
                            emit judgeAgainChanged();
                        }
                        setNotice({});
                        bump();
                    }),
        };
    }
    bump();
}

void RunAgainController::setDatabase(std::weak_ptr<AppDatabase> database) {
    m_database = std::move(database);
    bump();
}

void RunAgainController::setConfigIds(QHash<QString, QString> configIds) {
    m_configIds = std::move(configIds);
    bump();
}

void RunAgainController::setRunGoing(bool going) {
    if (going == m_runGoing)
        return;
    m_runGoing = going;
    bump();
}

void RunAgainController::setMlxInference(MLXInferenceService* service) {
    if (service == m_mlxInference)
        return;
    m_mlxInference = service;
    emit mlxInferenceChanged();
}

void RunAgainController::bump() {
    m_catalogue.reset();
    ++m_revision;
    emit revisionChanged();
}

void RunAgainController::setNotice(const QString& notice) {
    if (notice == m_notice)
        return;
    m_notice = notice;
    emit noticeChanged();
}

void RunAgainController::dismissNotice() {
    setNotice({});
}

const LiveResult* RunAgainController::entry(const QString& entryId) const {
    if (!m_entries || entryId.isEmpty())
        return nullptr;
    const int row = m_entries->indexOf(entryId);
    return row >= 0 ? &m_entries->entries().at(row) : nullptr;
}

QString RunAgainController::configIdOf(const LiveResult& e) const {
    if (const auto it = m_configIds.constFind(e.id); it != m_configIds.constEnd())
        return it.value();
    if (e.isSummary && e.id.startsWith(summarizerPrefix))
        return e.id.mid(summarizerPrefix.size());
    return e.id;
}

RunAgainController::Lookup RunAgainController::lookUp(const QString& configId, bool fresh) const {
    if (fresh || !m_catalogue) {
        auto catalogue = std::make_shared<Catalogue>();
        if (const std::shared_ptr<AppDatabase> db = m_database.lock()) {
            try {
                db->dbQueue().read([&](DatabaseTransaction& t) {
                    catalogue->enabled = RunSetup::loadCatalogue(t);
                    for (const LLMConfig& c : LLMConfig::fetchAll(t))
                        catalogue->allIds.insert(c.id);
                });
                catalogue->read = true;
            } catch (const std::exception& e) {
                qCWarning(lcRunAgain, "Could not read the configurations: %s", e.what());
            }
        }
        m_catalogue = catalogue;
    }
    if (!m_catalogue->read)
        return {std::nullopt, QStringLiteral("the settings could not be read")};
    const std::optional<LLMConfig> config = m_catalogue->enabled.find(configId);
    if (!config) {
        return {std::nullopt, m_catalogue->allIds.contains(configId)
                                  ? QStringLiteral("its configuration is turned off in Settings")
                                  : deletedReason};
    }
    if (const auto reason = m_catalogue->enabled.unrunnableReason(*config))
        return {std::nullopt, *reason};
    return {config, {}};
}

bool RunAgainController::anyModelRunning() const {
    if (!m_entries)
        return false;
    for (const LiveResult& e : m_entries->entries())
        if (e.status == LiveResult::Status::pending || e.status == LiveResult::Status::running)
            return true;
    return false;
}

bool RunAgainController::offers(const QString& cardId) const {
    const LiveResult* e = entry(entryIdOfCard(cardId));
    if (!e || e->isSummary)
        return false;
    // A configuration that is only turned off or lacks a key is still offered, to say why it cannot run.
    const Lookup found = lookUp(configIdOf(*e), false);
    return found.config || (m_catalogue->read && found.reason != deletedReason);
}

QString RunAgainController::refusal(const QString& cardId) const {
    const LiveResult* e = entry(entryIdOfCard(cardId));
    if (!e || e->isSummary)
        return QStringLiteral("only a model's answer can be asked again");
    if (m_runGoing)
        return QStringLiteral("the comparison is still running");
    if (e->status == LiveResult::Status::pending || e->status == LiveResult::Status::running)
        return QStringLiteral("it is running again");
    return lookUp(configIdOf(*e), false).reason;
}

bool RunAgainController::runAgain(const QString& cardId) {
    const QString entryId = entryIdOfCard(cardId);
    const LiveResult* e = entry(entryId);
    QString reason = refusal(cardId);
    std::optional<LLMConfig> config;
    if (reason.isEmpty()) {
        // The settings as they are at the press: a configuration deleted a moment ago is not run.
        Lookup found = lookUp(configIdOf(*e), true);
        config = std::move(found.config);
        reason = found.reason;
    }
    if (!config) {
        setNotice(e ? e->configName + QStringLiteral(" was not run again: ") + reason : reason);
        return false;
    }
    setNotice({});
    // The entry goes running before the first wait, so a second press is refused above.
    follow(this, RunAgain::answer(service(), m_database, m_entries, entryId, m_run, *config), entryId,
           e->configName, false);
    return true;
}

bool RunAgainController::canJudgeAgain() const {
    if (m_runGoing || anyModelRunning() || !m_entries)
        return false;
    for (const LiveResult& e : m_entries->entries())
        if (e.isSummary)
            return lookUp(configIdOf(e), false).config.has_value();
    return false;
}

bool RunAgainController::judgeAgain() {
    const LiveResult* judge = nullptr;
    for (const LiveResult& e : m_entries ? m_entries->entries() : QList<LiveResult>())
        if (e.isSummary && !judge)
            judge = &e;
    if (!judge) {
        setNotice(QStringLiteral("This comparison has no judge."));
        return false;
    }
    QString reason;
    if (m_runGoing || anyModelRunning())
        reason = QStringLiteral("an answer is still running");
    std::optional<LLMConfig> config;
    if (reason.isEmpty()) {
        Lookup found = lookUp(configIdOf(*judge), true);
        config = std::move(found.config);
        reason = found.reason;
    }
    if (!config) {
        setNotice(QStringLiteral("The judge was not asked again: ") + reason);
        return false;
    }
    setNotice({});
    m_judgeAgainOffered = false;
    emit judgeAgainChanged();
    const QString entryId = judge->id;
    const QString name = judge->configName;
    follow(this,
           RunAgain::judge(service(), m_database, m_entries, entryId, m_run, *config, m_judgeInstructions),
           entryId, name, true);
    return true;
}

std::shared_ptr<LLMService> RunAgainController::service() {
    if (!m_service)
        m_service = std::make_shared<LLMService>(m_mlxInference.data());
    return m_service;
}

QCoro::Task<void> RunAgainController::follow(QPointer<RunAgainController> self, QCoro::Task<QString> task,
                                             QString entryId, QString name, bool judge) {
    const QString storeError = co_await task;
    if (!self)
        co_return;
    // An answer that could not be stored must not look stored: History keeps the old one.
    if (!storeError.isEmpty())
        self->setNotice(name + QStringLiteral("'s new answer could not be saved to History: ") + storeError);
    // The judge's verdict was on the old answer: offer to ask it again, when the run has a judge.
    if (!judge && self->m_entries) {
        bool hasJudge = false;
        for (const LiveResult& e : self->m_entries->entries())
            hasJudge = hasJudge || e.isSummary;
        if (hasJudge && !self->m_judgeAgainOffered) {
            self->m_judgeAgainOffered = true;
            emit self->judgeAgainChanged();
        }
    }
    emit self->finished(entryId);
}
