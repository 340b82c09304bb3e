#pragma once

#include <QQuickWindow>
#include <cstdio>
#include <functional>

// Prints "first-frame" on standard output once the window has shown a frame for which `ready` holds;
// the benchmark times the process from its start to that line.
inline void announceFirstFrame(QQuickWindow* window, std::function<bool()> ready) {
    auto done = std::make_shared<bool>(false);
    QObject::connect(window, &QQuickWindow::frameSwapped, window, [done, ready = std::move(ready)] {
        if (*done || !ready())
            return;
        *done = true;
        std::puts("first-frame");
        std::fflush(stdout);
    });
}
