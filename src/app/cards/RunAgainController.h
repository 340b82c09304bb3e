#pragma once

#include "engine/LiveResultModel.h"
#include "invoke/MLXInferenceService.h"
#include "store/ComparisonRun.h"
#include "store/LLMConfig.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

class AppDatabase;
class LLMService;

// Run Again and Judge Again for the cards of one run, on the Results screen and in History: which card
// may ask its model again and why not, the asking itself, and the offer to ask the judge again once an
// answer it judged has changed. The configuration is read from the settings when it is asked, so a key
// added since the failure is used, and a configuration deleted since is refused with a reason.
class RunAgainController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the Results and History screens for the run they show")
    // Changes whenever what the cards may offer can have changed; bindings read it to ask again.
    Q_PROPERTY(int revision READ revision NOTIFY revisionChanged)
    // Why the last request was refused, shown until the next one; empty when none was.
    Q_PROPERTY(QString notice READ notice NOTIFY noticeChanged)
    // An answer the judge saw has changed since: the judge may be asked again.
    Q_PROPERTY(bool judgeAgainOffered READ judgeAgainOffered NOTIFY judgeAgainChanged)
    Q_PROPERTY(bool canJudgeAgain READ canJudgeAgain NOTIFY revisionChanged)
    Q_PROPERTY(
        MLXInferenceService* mlxInference READ mlxInference WRITE setMlxInference NOTIFY mlxInferenceChanged)

public:
    explicit RunAgainController(QObject* parent = nullptr);
    ~RunAgainController() override;

    void setEntries(LiveResultModel* entries);
    void setRun(const ComparisonRun& run) { m_run = run; }
    void setDatabase(std::weak_ptr<AppDatabase> database);
    // The service the run used; without one, a service is made on first use.
    void setService(std::shared_ptr<LLMService> service) { m_service = std::move(service); }
    void setJudgeInstructions(std::optional<QString> instructions) {
        m_judgeInstructions = std::move(instructions);
    }
    // The configuration of each entry whose id is not its configuration's (stored results); every other
    // entry is its configuration's id, or "summarizer-" and the judge configuration's id.
    void setConfigIds(QHash<QString, QString> configIds);
    // The run itself is still going: nothing is asked again until it ends.
    void setRunGoing(bool going);
    MLXInferenceService* mlxInference() const { return m_mlxInference; }
    void setMlxInference(MLXInferenceService* service);

    int revision() const { return m_revision; }
    QString notice() const { return m_notice; }
    bool judgeAgainOffered() const { return m_judgeAgainOffered; }
    bool canJudgeAgain() const;

    // Whether the card (by its strip key, "result:" and the entry's id) shows Run Again: a model's
    // answer whose configuration is still there.
    Q_INVOKABLE bool offers(const QString& cardId) const;
    // Why the card cannot run again now ("the comparison is still running"), or empty when it can.
    Q_INVOKABLE QString refusal(const QString& cardId) const;
    // Asks the card's model again; false, with the reason in `notice`, when refused. A second request
    // for the same card while it runs is refused, so two quick presses ask once.
    Q_INVOKABLE bool runAgain(const QString& cardId);
    Q_INVOKABLE bool judgeAgain();
    Q_INVOKABLE void dismissNotice();

    static QString entryIdOfCard(const QString& cardId);

signals:
    void revisionChanged();
    void noticeChanged();
    void judgeAgainChanged();
    void mlxInferenceChanged();
    // An answer asked again, or the judge's, has arrived (or failed) and is stored.
    void finished(const QString& entryId);

private:
    struct Lookup {
        std::optional<LLMConfig> config;
        QString reason; // why not, when there is no config to run
    };
    const LiveResult* entry(const QString& entryId) const;
    QString configIdOf(const LiveResult& entry) const;
    // The configuration as the settings hold it now, with its key; `fresh` reads the store again.
    Lookup lookUp(const QString& configId, bool fresh) const;
    bool anyModelRunning() const;
    std::shared_ptr<LLMService> service();
    void bump();
    void setNotice(const QString& notice);
    // Awaits an answer asked again: offers Judge Again after a model's, says when it could not be stored.
    static QCoro::Task<void> follow(QPointer<RunAgainController> self, QCoro::Task<QString> task,
                                    QString entryId, QString name, bool judge);

    QPointer<LiveResultModel> m_entries;
    QList<QMetaObject::Connection> m_connections;
    ComparisonRun m_run;
    std::weak_ptr<AppDatabase> m_database;
    std::shared_ptr<LLMService> m_service;
    QPointer<MLXInferenceService> m_mlxInference;
    std::optional<QString> m_judgeInstructions;
    QHash<QString, QString> m_configIds;
    bool m_runGoing = false;
    int m_revision = 0;
    QString m_notice;
    bool m_judgeAgainOffered = false;
    // The settings' configurations, read once per revision for what the cards offer.
    struct Catalogue;
    mutable std::shared_ptr<Catalogue> m_catalogue;
};
