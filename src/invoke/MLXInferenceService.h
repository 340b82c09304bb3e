#pragma once

#include <QObject>
#include <QString>
#include <stdexcept>

// Local inference is a placeholder: invoking an "mlx" configuration fails with this error, its only case.
class MLXInferenceError : public std::runtime_error {
public:
    static MLXInferenceError notAvailable() { return MLXInferenceError(); }
    QString errorDescription() const;

private:
    MLXInferenceError();
};

// The application's one local-inference service. It never loads a model; its state exists so that screens
// can observe it and the MLX settings section can set it. Every change emits its NOTIFY signal.
class MLXInferenceService : public QObject {
    Q_OBJECT
    Q_PROPERTY(Phase phase READ phase NOTIFY stateChanged)
    // "idle", "loading", "ready" or "error"
    Q_PROPERTY(QString stateName READ stateName NOTIFY stateChanged)
    // Payloads of the current state; 0 or empty when the state has another case.
    Q_PROPERTY(double loadingProgress READ loadingProgress NOTIFY stateChanged)
    Q_PROPERTY(QString readyModelId READ readyModelId NOTIFY stateChanged)
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY stateChanged)
    Q_PROPERTY(int memoryUsageMB READ memoryUsageMB WRITE setMemoryUsageMB NOTIFY memoryUsageMBChanged)

public:
    // Which of its four cases the state is in; the payload fields belong to the case.
    enum Phase { Loading, Ready, Error, Idle };
    Q_ENUM(Phase)

    // A case with its payload; equal when the case and that case's payload are equal.
    struct State {
        Phase phase = Idle;
        double progress = 0; // loading
        QString modelId;     // ready
        QString message;     // error

        static State idle() { return {}; }
        static State loading(double progress) { return {Loading, progress, {}, {}}; }
        static State ready(const QString& modelId) { return {Ready, 0, modelId, {}}; }
        static State error(const QString& message) { return {Error, 0, {}, message}; }

        bool operator==(const State& other) const;
    };

    // The name of the library package that real local inference would need.
    static QString packageName();

    explicit MLXInferenceService(QObject* parent = nullptr);

    const State& state() const { return m_state; }
    void setState(const State& state);
    int memoryUsageMB() const { return m_memoryUsageMB; }
    void setMemoryUsageMB(int megabytes);

    Phase phase() const { return m_state.phase; }
    QString stateName() const;
    double loadingProgress() const { return m_state.phase == Loading ? m_state.progress : 0; }
    QString readyModelId() const { return m_state.phase == Ready ? m_state.modelId : QString(); }
    QString errorMessage() const { return m_state.phase == Error ? m_state.message : QString(); }

    Q_INVOKABLE void setIdle() { setState(State::idle()); }
    Q_INVOKABLE void setLoading(double progress) { setState(State::loading(progress)); }
    Q_INVOKABLE void setReady(const QString& modelId) { setState(State::ready(modelId)); }
    Q_INVOKABLE void setError(const QString& message) { setState(State::error(message)); }

signals:
    void stateChanged();
    void memoryUsageMBChanged();

private:
    State m_state;
    int m_memoryUsageMB = 0;
};
