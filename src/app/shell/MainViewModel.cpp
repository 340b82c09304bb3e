#include "app/shell/MainViewModel.h"

#include "store/ConfigNotifier.h"

#include <QVariantMap>

QString MainViewModel::rawValue(Tab tab) {
    switch (tab) {
    case Tab::Compose:
        return QStringLiteral("Compose");
    case Tab::History:
        return QStringLiteral("History");
    case Tab::Settings:
        return QStringLiteral("Settings");
    }
    return {};
}

QString MainViewModel::icon(Tab tab) {
    switch (tab) {
    case Tab::Compose:
        return QStringLiteral("text.bubble");
    case Tab::History:
        return QStringLiteral("clock");
    case Tab::Settings:
        return QStringLiteral("gearshape");
    }
    return {};
}

const QList<MainViewModel::Tab>& MainViewModel::allTabs() {
    static const QList<Tab> tabs{Tab::Compose, Tab::History, Tab::Settings};
    return tabs;
}

MainViewModel::MainViewModel(QObject* parent) : QObject(parent) {
    connect(&ConfigNotifier::instance(), &ConfigNotifier::vorelConfigChanged, this,
            &MainViewModel::configChanged);
}

void MainViewModel::setSelectedTab(Tab tab) {
    if (tab == m_selectedTab)
        return;
    m_selectedTab = tab;
    emit selectedTabChanged();
}

QVariantList MainViewModel::tabs() const {
    QVariantList list;
    for (Tab tab : allTabs())
        list.append(QVariantMap{{QStringLiteral("tab"), QVariant::fromValue(tab)},
                                {QStringLiteral("title"), rawValue(tab)},
                                {QStringLiteral("icon"), icon(tab)}});
    return list;
}

void MainViewModel::configChanged() {
    ++m_configVersion;
    emit configVersionChanged();
}
