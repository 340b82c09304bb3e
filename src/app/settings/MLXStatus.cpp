#include "app/settings/MLXStatus.h"

#include <cmath>

MLXStatus::MLXStatus(QObject* parent) : QObject(parent) {}

void MLXStatus::setService(MLXInferenceService* service) {
    if (m_service == service)
        return;
    if (m_service)
        disconnect(m_service, nullptr, this, nullptr);
    m_service = service;
    if (m_service) {
        connect(m_service, &MLXInferenceService::stateChanged, this, &MLXStatus::changed);
        connect(m_service, &MLXInferenceService::memoryUsageMBChanged, this, &MLXStatus::changed);
    }
    emit serviceChanged();
    emit changed();
}

QString MLXStatus::badgeText() const {
    switch (phase()) {
    case MLXInferenceService::Loading:
        return QStringLiteral("Loading");
    case MLXInferenceService::Ready:
        return QStringLiteral("Ready");
    case MLXInferenceService::Error:
        return QStringLiteral("Error");
    case MLXInferenceService::Idle:
        break;
    }
    return QStringLiteral("Idle");
}

QString MLXStatus::tint() const {
    switch (phase()) {
    case MLXInferenceService::Loading:
        return QStringLiteral("orange");
    case MLXInferenceService::Ready:
        return QStringLiteral("green");
    case MLXInferenceService::Error:
        return QStringLiteral("red");
    case MLXInferenceService::Idle:
        break;
    }
    return QStringLiteral("gray");
}

QString MLXStatus::progressText() const {
    return QString::number(qint64(std::trunc(progress() * 100))) + QLatin1Char('%');
}

QString MLXStatus::memoryText() const {
    const int megabytes = m_service ? m_service->memoryUsageMB() : 0;
    return megabytes >= 1 ? QString::number(megabytes) + QStringLiteral(" MB") : QString();
}

void MLXStatus::unload() {
    if (!m_service)
        return;
    m_service->setState(MLXInferenceService::State::idle());
    if (m_service->memoryUsageMB() != 0)
        m_service->setMemoryUsageMB(0);
}
