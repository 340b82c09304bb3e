#include "invoke/MLXInferenceService.h"

#include <QtGlobal>

MLXInferenceError::MLXInferenceError()
    : std::runtime_error(
          QStringLiteral("MLX local inference is not available. Add %1 dependencies to enable.")
              .arg(MLXInferenceService::packageName())
              .toStdString()) {}

QString MLXInferenceError::errorDescription() const {
    return QString::fromUtf8(what());
}

bool MLXInferenceService::State::operator==(const State& other) const {
    if (phase != other.phase)
        return false;
    switch (phase) {
    case Loading:
        return progress == other.progress;
    case Ready:
        return modelId == other.modelId;
    case Error:
        return message == other.message;
    case Idle:
        return true;
    }
    return true;
}

QString MLXInferenceService::packageName() {
    return QStringLiteral("mlx-c");
}

MLXInferenceService::MLXInferenceService(QObject* parent) : QObject(parent) {}

void MLXInferenceService::setState(const State& state) {
    if (m_state == state)
        return;
    m_state = state;
    emit stateChanged();
}

void MLXInferenceService::setMemoryUsageMB(int megabytes) {
    if (m_memoryUsageMB == megabytes)
        return;
    m_memoryUsageMB = megabytes;
    emit memoryUsageMBChanged();
}

QString MLXInferenceService::stateName() const {
    switch (m_state.phase) {
    case Loading:
        return QStringLiteral("loading");
    case Ready:
        return QStringLiteral("ready");
    case Error:
        return QStringLiteral("error");
    case Idle:
        break;
    }
    return QStringLiteral("idle");
}
