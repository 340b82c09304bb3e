#pragma once

#include <QByteArray>
#include <QList>
#include <QTemporaryFile>
#include <cstdio>
#include <unistd.h>

// Sends the process's standard output to a temporary file while it lives, so a test can read the lines a
// screen printed. Qt's own messages go to standard error and are not caught.
class StdoutCapture {
public:
    StdoutCapture() {
        std::fflush(stdout);
        m_file.open();
        m_saved = ::dup(STDOUT_FILENO);
        ::dup2(m_file.handle(), STDOUT_FILENO);
    }
    ~StdoutCapture() { restore(); }

    // The lines printed since the capture began that start with `prefix`; ends the capture. The prefix
    // leaves out the test runner's own lines, which also go to standard output when it is verbose.
    QList<QByteArray> take(const QByteArray& prefix) {
        restore();
        m_file.seek(0);
        QList<QByteArray> lines;
        for (const QByteArray& line : m_file.readAll().split('\n'))
            if (line.startsWith(prefix))
                lines << line;
        return lines;
    }

private:
    void restore() {
        if (m_saved < 0)
            return;
        std::fflush(stdout);
        ::dup2(m_saved, STDOUT_FILENO);
        ::close(m_saved);
        m_saved = -1;
    }

    QTemporaryFile m_file;
    int m_saved = -1;
};
