#include "MainViewModel.h"

#include <QVariantMap>

QString MainViewModel::rawValue(Tab tab) {
    switch (tab) {
    case Tab::compose:
        return QStringLiteral("Compose");
    case Tab::history:
        return QStringLiteral("History");
    case Tab::settings:
        return QStringLiteral("Settings");
    }
    return {};
}

QString MainViewModel::icon(Tab tab) {
    switch (tab) {
    case Tab::compose:
        return QStringLiteral("text.bubble");
    case Tab::history:
        return QStringLiteral("clock");
    case Tab::settings:
        return QStringLiteral("gearshape");
    }
    return {};
}

const QList<MainViewModel::Tab>& MainViewModel::allTabs() {
    static const QList<Tab> tabs{Tab::compose, Tab::history, Tab::settings};
    return tabs;
}

MainViewModel::MainViewModel(QObject* parent) : QObject(parent) {}

void MainViewModel::setSelectedTab(const QString& raw) {
    for (Tab tab : allTabs()) {
        if (rawValue(tab) == raw) {
            if (tab != m_selectedTab) {
                m_selectedTab = tab;
                emit selectedTabChanged();
            }
            return;
        }
    }
    qWarning("MainViewModel: unknown tab \"%s\"", qPrintable(raw));
}

QVariantList MainViewModel::tabs() const {
    QVariantList list;
    for (Tab tab : allTabs())
        list.append(
            QVariantMap{{QStringLiteral("title"), rawValue(tab)}, {QStringLiteral("icon"), icon(tab)}});
    return list;
}

void MainViewModel::configChanged() {
    ++m_configVersion;
    emit configVersionChanged();
}
