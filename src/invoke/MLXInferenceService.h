#pragma once

#include <QObject>
#include <QString>
#include <stdexcept>

// Local inference is a placeholder: invoking an "mlx" configuration fails with this error.
class MLXInferenceError : public std::runtime_error {
public:
    enum class Kind { notAvailable };

    static MLXInferenceError notAvailable() { return MLXInferenceError(Kind::notAvailable); }
    Kind kind() const { return m_kind; }
    QString errorDescription() const;

private:
    explicit MLXInferenceError(Kind kind);
    Kind m_kind;
};

// The application's one local-inference service. It never loads a model; its state exists so that screens
// can observe it and the MLX settings section can set it. Every change emits its NOTIFY signal.
class MLXInferenceService : public QObject {
    Q_OBJECT
    Q_PROPERTY(Kind stateKind READ stateKind NOTIFY stateChanged)
    // "idle", "loading", "ready" or "error"
    Q_PROPERTY(QString stateName READ stateName NOTIFY stateChanged)
    // Payloads of the current state; 0 or empty when the state has another case.
    Q_PROPERTY(double loadingProgress READ loadingProgress NOTIFY stateChanged)
    Q_PROPERTY(QString readyModelId READ readyModelId NOTIFY stateChanged)
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY stateChanged)
    Q_PROPERTY(int memoryUsageMB READ memoryUsageMB WRITE setMemoryUsageMB NOTIFY memoryUsageMBChanged)

public:
    enum Kind { Loading, Ready, Error, Idle };
    Q_ENUM(Kind)

    // A case with its payload; equal when the case and that case's payload are equal.
    struct State {
        Kind kind = Idle;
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

    Kind stateKind() const { return m_state.kind; }
    QString stateName() const;
    double loadingProgress() const { return m_state.kind == Loading ? m_state.progress : 0; }
    QString readyModelId() const { return m_state.kind == Ready ? m_state.modelId : QString(); }
    QString errorMessage() const { return m_state.kind == Error ? m_state.message : QString(); }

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
