#pragma once

#include <QQuickWindow>
#include <QtGlobal>

// Called by QTEST_MAIN through each test class's initMain(), before the application object exists:
// offscreen unless the caller chose a platform, and the software renderer so that grabbed frames are the
// same on every machine.
inline void prepareOffscreenApplication() {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
}
