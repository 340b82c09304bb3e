#pragma once

#include "invoke/MLXInferenceService.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

// What the settings sections show of the local inference service: its state as texts and a tint, and
// the one change they offer besides "Load", unloading. Follows every change of the service.
class MLXStatus : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(MLXInferenceService* service READ service WRITE setService NOTIFY serviceChanged)
    Q_PROPERTY(Phase phase READ shownPhase NOTIFY changed)
    // The badge: "Idle", "Loading", "Ready" or "Error", and the name of its Theme colour.
    Q_PROPERTY(QString badgeText READ badgeText NOTIFY changed)
    Q_PROPERTY(QString tint READ tint NOTIFY changed)
    Q_PROPERTY(double progress READ progress NOTIFY changed)
    // The progress as a whole percentage, fraction dropped: "42%".
    Q_PROPERTY(QString progressText READ progressText NOTIFY changed)
    Q_PROPERTY(QString modelId READ modelId NOTIFY changed)
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY changed)
    // "512 MB" when at least one megabyte is in use, otherwise empty.
    Q_PROPERTY(QString memoryText READ memoryText NOTIFY changed)

public:
    // The service's phases, value for value.
    enum Phase { Loading, Ready, Error, Idle };
    Q_ENUM(Phase)
    static_assert(int(MLXInferenceService::Loading) == Loading && int(MLXInferenceService::Ready) == Ready &&
                  int(MLXInferenceService::Error) == Error && int(MLXInferenceService::Idle) == Idle);

    explicit MLXStatus(QObject* parent = nullptr);

    MLXInferenceService* service() const { return m_service; }
    void setService(MLXInferenceService* service);

    MLXInferenceService::Phase phase() const {
        return m_service ? m_service->phase() : MLXInferenceService::Idle;
    }
    // The service's phase as the sections compare it (MLXStatus.Ready).
    Phase shownPhase() const { return Phase(phase()); }
    QString badgeText() const;
    QString tint() const;
    double progress() const { return m_service ? m_service->loadingProgress() : 0; }
    QString progressText() const;
    QString modelId() const { return m_service ? m_service->readyModelId() : QString(); }
    QString errorMessage() const { return m_service ? m_service->errorMessage() : QString(); }
    QString memoryText() const;

    // Back to idle, with the memory figure cleared.
    Q_INVOKABLE void unload();

signals:
    void serviceChanged();
    void changed();

private:
    QPointer<MLXInferenceService> m_service;
};
