// The invocation tests run as one executable; each class keeps its own fixture.
// "tst_invoke ErrorTest [test functions and options]" runs one class only.
#include <QCoreApplication>
#include <QTest>
#include <memory>

QObject* makeRequestTest();
QObject* makeResponseTest();
QObject* makeErrorTest();
QObject* makeRetryTest();
QObject* makeMLXInferenceServiceTest();
QObject* makeMockProviderTest();
QObject* makeTransportTest();
QObject* makeReplyFramingTest();

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QByteArray only = argc > 1 ? QByteArray(argv[1]) : QByteArray();
    const auto makers = {
        makeMLXInferenceServiceTest, makeRequestTest,   makeResponseTest,    makeErrorTest, makeRetryTest,
        makeMockProviderTest,        makeTransportTest, makeReplyFramingTest};
    int failures = 0;
    bool matched = false;
    for (auto make : makers) {
        std::unique_ptr<QObject> test(make());
        if (only == test->metaObject()->className()) {
            matched = true;
            std::vector<char*> rest{argv[0]};
            rest.insert(rest.end(), argv + 2, argv + argc);
            failures += QTest::qExec(test.get(), int(rest.size()), rest.data());
        }
    }
    if (matched)
        return failures == 0 ? 0 : 1;
    for (auto make : makers) {
        std::unique_ptr<QObject> test(make());
        failures += QTest::qExec(test.get(), argc, argv);
    }
    return failures == 0 ? 0 : 1;
}
