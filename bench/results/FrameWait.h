#pragma once

#include <QEventLoop>
#include <QObject>
#include <QQuickWindow>
#include <QTimer>

// Waits until the window has synchronised its scene with the current state and shown that frame (five
// seconds at most).
inline void waitForFrame(QQuickWindow* window) {
    QEventLoop loop;
    bool synced = false;
    const auto sync = QObject::connect(
        window, &QQuickWindow::afterSynchronizing, window, [&] { synced = true; }, Qt::DirectConnection);
    const auto swap = QObject::connect(window, &QQuickWindow::frameSwapped, &loop, [&] {
        if (synced)
            loop.quit();
    });
    window->update();
    QTimer::singleShot(5000, &loop, &QEventLoop::quit);
    loop.exec();
    QObject::disconnect(sync);
    QObject::disconnect(swap);
}
