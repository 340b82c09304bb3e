#pragma once

#include <QObject>

// The process-wide "configurations, keys or exclusions changed" notification, posted by the store after
// each committed write that changed one of them (DatabaseQueue::setConfigurationListener).
class ConfigNotifier : public QObject {
    Q_OBJECT
public:
    static ConfigNotifier& instance();
    // Posts the notification to every listener.
    static void post() { emit instance().vorelConfigChanged(); }

signals:
    void vorelConfigChanged();

private:
    ConfigNotifier() = default;
};
