#include "app/settings/LocalModelsViewModel.h"

#include "app/settings/DeleteConfirmation.h"
#include "app/settings/OllamaDiscovery.h"
#include "store/DateCoding.h"

#include <QDesktopServices>

LocalModelsViewModel::LocalModelsViewModel(QObject* parent)
    : QObject(parent), m_models(new OllamaModelList(this)),
      m_configs(new ConfigListModel(
          [](const LLMConfig& config) {
              return config.provider == LLMProvider(LLMProvider::ollama).rawValue() ||
                     config.provider == LLMProvider(LLMProvider::mlx).rawValue();
          },
          this)),
      m_address(OllamaDiscovery::endpoint().address), m_confirmation(new AlertPresenter(this)),
      m_client(std::make_shared<HttpClient>(OllamaDiscovery::endpoint().limits)) {
    connect(m_configs, &ConfigRowsProxy::rowsRefreshed, this, &LocalModelsViewModel::showAddedModels);
}

LocalModelsViewModel::~LocalModelsViewModel() {
    m_cancel.cancel();
}

void LocalModelsViewModel::setDatabase(DatabaseHandle* database) {
    if (m_database == database)
        return;
    m_database = database;
    m_configs->setSource(database ? database->configurations() : nullptr);
    emit databaseChanged();
}

void LocalModelsViewModel::setOllamaAddress(const QUrl& address) {
    if (m_address == address)
        return;
    m_address = address;
    emit ollamaAddressChanged();
}

QString LocalModelsViewModel::statusText() const {
    switch (m_status) {
    case Running:
        // An answer that could not be read says so rather than claiming an empty list.
        if (m_modelCount < 0)
            return QStringLiteral("Running (model list unreadable)");
        return QStringLiteral("Running (%1 model%2)")
            .arg(m_modelCount)
            .arg(m_modelCount == 1 ? QString() : QStringLiteral("s"));
    case NotRunning:
        return QStringLiteral("Not running");
    case Unknown:
    case Checking:
        break;
    }
    return {};
}

LocalModelsViewModel::OllamaContent LocalModelsViewModel::ollamaContent() const {
    switch (m_status) {
    case Checking:
        return CheckingContent;
    case Running:
        // After an unreadable answer the count is 0 while the earlier names are still listed.
        return m_models->count() > 0 ? ChipsContent : NoModelsContent;
    case NotRunning:
        return NotRunningContent;
    case Unknown:
        break;
    }
    return NoContent;
}

void LocalModelsViewModel::setStatus(OllamaStatus status, int modelCount, const QStringList* names) {
    const OllamaContent before = ollamaContent();
    if (names)
        m_models->setNames(*names);
    // The content follows the list as well as the status, so a new list may change it on its own.
    if (m_status == status && m_modelCount == modelCount && ollamaContent() == before)
        return;
    m_status = status;
    m_modelCount = modelCount;
    emit ollamaStatusChanged();
}

void LocalModelsViewModel::appear() {
    loadLocalConfigs();
    checkOllama();
}

void LocalModelsViewModel::loadLocalConfigs() {
    if (m_database && m_database->lock())
        m_database->configurations()->reload();
}

void LocalModelsViewModel::showAddedModels() {
    // The discovered models already stored are shown as added.
    QSet<QString> added;
    const QString ollama = LLMProvider(LLMProvider::ollama).rawValue();
    for (int row = 0; row < m_configs->count(); ++row) {
        if (m_configs->config(row).provider == ollama)
            added.insert(m_configs->config(row).modelId);
    }
    m_models->setAddedIds(added);
}

void LocalModelsViewModel::checkOllama() {
    runCheck();
}

QCoro::Task<void> LocalModelsViewModel::runCheck() {
    QPointer<LocalModelsViewModel> self(this);
    const CancellationToken cancel = m_cancel;
    setStatus(Checking);
    // The frame keeps the client alive; `this` may be gone by the time the reply comes. The destructor's
    // cancel can also resume this frame at once, while `self` still looks alive.
    const OllamaDiscovery::TagsReply reply = co_await OllamaDiscovery::fetchTags(m_client, m_address, cancel);
    if (!self || cancel.isCancelled())
        co_return;
    if (!reply.reachable) {
        setStatus(NotRunning);
        co_return;
    }
    if (!reply.names) {
        setStatus(Running, -1);
        co_return;
    }
    setStatus(Running, int(reply.names->size()), &*reply.names);
}

void LocalModelsViewModel::addOllamaModel(const QString& name) {
    // An added name's chip is disabled; a click that still arrives does nothing.
    if (m_models->isAdded(name))
        return;
    const std::shared_ptr<AppDatabase> store = m_database ? m_database->lock() : nullptr;
    if (!store)
        return;
    const LLMConfig config = OllamaDiscovery::configFor(name, currentDatabaseDate());
    try {
        store->dbQueue().write([&](DatabaseTransaction& db) { config.insert(db); });
    } catch (const std::exception& e) {
        m_database->reportFailure(QStringLiteral("The Ollama model could not be added"), e);
        return;
    }
    emit changed();
}

template <class F> void LocalModelsViewModel::changeQuietly(F&& write) {
    const std::shared_ptr<AppDatabase> store = m_database ? m_database->lock() : nullptr;
    if (!store)
        return;
    try {
        store->dbQueue().write(std::forward<F>(write));
    } catch (const std::exception&) {
        return;
    }
    emit changed();
}

void LocalModelsViewModel::toggleEnabled(const QString& configId) {
    const int row = m_configs->rowOf(configId);
    if (row < 0)
        return;
    LLMConfig config = m_configs->config(row);
    config.isEnabled = !config.isEnabled;
    config.updatedAt = currentDatabaseDate();
    changeQuietly([&](DatabaseTransaction& db) { config.update(db); });
}

void LocalModelsViewModel::deleteConfig(const QString& configId) {
    changeQuietly([&](DatabaseTransaction& db) { LLMConfig::deleteByUser(db, configId); });
}

void LocalModelsViewModel::requestDelete(const QString& configId) {
    const int row = m_configs->rowOf(configId);
    if (row < 0 || m_confirmation->active())
        return;
    m_confirmation->present(deleteconfirmation::alertFor(m_configs->config(row)),
                            [self = QPointer<LocalModelsViewModel>(this), configId](int answer) {
                                if (self && answer == deleteconfirmation::Delete)
                                    self->deleteConfig(configId);
                            });
}

QUrl LocalModelsViewModel::ollamaSite() {
    return QUrl(QStringLiteral("https://ollama.com/download"));
}

void LocalModelsViewModel::openOllamaSite() {
    QDesktopServices::openUrl(ollamaSite());
}
