/*
 * Checks MLXInferenceService's state value and its notifications. A fresh service is idle with
 * zero memory. Two states are equal only with the same case and the same payload. stateChanged and
 * memoryUsageMBChanged fire once per real change, not when a setter repeats the current value.
 */
#include "invoke/MLXInferenceService.h"

#include <QSignalSpy>
#include <QTest>

using State = MLXInferenceService::State;
// Lets State be stored in a QTest data column.
Q_DECLARE_METATYPE(MLXInferenceService::State)

class MLXInferenceServiceTest : public QObject {
    Q_OBJECT

private slots:
    void startsIdle() {
        MLXInferenceService service;
        QCOMPARE(service.state(), State::idle());
        QCOMPARE(service.stateName(), QStringLiteral("idle"));
        QCOMPARE(service.memoryUsageMB(), 0);
    }

    void stateEquality_data() {
        QTest::addColumn<State>("a");
        QTest::addColumn<State>("b");
        QTest::addColumn<bool>("equal");
        QTest::newRow("idle") << State::idle() << State::idle() << true;
        QTest::newRow("same progress") << State::loading(0.5) << State::loading(0.5) << true;
        QTest::newRow("other progress") << State::loading(0.5) << State::loading(0.6) << false;
        QTest::newRow("same model") << State::ready("m") << State::ready("m") << true;
        QTest::newRow("other model") << State::ready("m") << State::ready("n") << false;
        QTest::newRow("other message") << State::error("x") << State::error("y") << false;
        // Different cases compare unequal even when the payload is empty or zero.
        QTest::newRow("other case") << State::error("") << State::idle() << false;
        QTest::newRow("ready vs loading") << State::ready("") << State::loading(0) << false;
    }

    void stateEquality() {
        QFETCH(State, a);
        QFETCH(State, b);
        QFETCH(bool, equal);
        QCOMPARE(a == b, equal);
        // Both orders are checked so that equality is symmetric.
        QCOMPARE(b == a, equal);
    }

    // Observers hear every change and nothing else.
    void announcesChanges() {
        MLXInferenceService service;
        QSignalSpy state(&service, &MLXInferenceService::stateChanged);
        QSignalSpy memory(&service, &MLXInferenceService::memoryUsageMBChanged);
        service.setError(QStringLiteral("MLX not available"));
        // The identical second error is not announced again.
        service.setError(QStringLiteral("MLX not available"));
        QCOMPARE(state.size(), 1);
        QCOMPARE(service.phase(), MLXInferenceService::Error);
        QCOMPARE(service.errorMessage(), QStringLiteral("MLX not available"));
        // In the error phase there is no ready model.
        QCOMPARE(service.readyModelId(), QString());
        service.setLoading(0.25);
        QCOMPARE(state.size(), 2);
        QCOMPARE(service.loadingProgress(), 0.25);
        QCOMPARE(service.property("stateName").toString(), QStringLiteral("loading"));
        service.setProperty("memoryUsageMB", 512);
        // The property write already set 512, so this call changes nothing and emits nothing. The
        // memory spy counting one shows that both paths share the same notification.
        service.setMemoryUsageMB(512);
        QCOMPARE(memory.size(), 1);
        QCOMPARE(service.memoryUsageMB(), 512);
        QCOMPARE(state.size(), 2);
    }
};

QTEST_GUILESS_MAIN(MLXInferenceServiceTest)

#include "MLXInferenceServiceTest.moc"
