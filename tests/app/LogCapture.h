#pragma once

#include <QByteArray>
#include <QList>
#include <QtGlobal>

// Catches what is logged under one category (the store's failures by default) while it lives, so a test can
// read what a screen reported. Caught messages are not passed on: a test that fails on any warning does not
// fail on the one it expects. Everything else goes to the handler installed before.
class LogCapture {
public:
    explicit LogCapture(const char* category = "vorel.store") : m_category(category) {
        current() = this;
        m_previous = qInstallMessageHandler(&LogCapture::handle);
    }
    ~LogCapture() { restore(); }

    // The messages caught since the capture began; ends the capture.
    QList<QByteArray> take() {
        restore();
        return m_lines;
    }

private:
    static LogCapture*& current() {
        static LogCapture* capture = nullptr;
        return capture;
    }
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& message) {
        LogCapture* capture = current();
        if (capture && context.category && QByteArray(context.category) == capture->m_category) {
            capture->m_lines << message.toUtf8();
            return;
        }
        if (capture && capture->m_previous)
            capture->m_previous(type, context, message);
    }
    void restore() {
        if (current() != this)
            return;
        qInstallMessageHandler(m_previous);
        current() = nullptr;
    }

    QByteArray m_category;
    QtMessageHandler m_previous = nullptr;
    QList<QByteArray> m_lines;
};
