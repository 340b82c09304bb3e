#include "app/settings/SettingsViewModel.h"

#include <QVariantMap>

QString SettingsViewModel::title(Tab tab) {
    switch (tab) {
    case Tab::APIKeys:
        return QStringLiteral("API Keys");
    case Tab::Models:
        return QStringLiteral("Models");
    case Tab::MLXLocal:
        return QStringLiteral("MLX Local");
    }
    return {};
}

QString SettingsViewModel::icon(Tab tab) {
    switch (tab) {
    case Tab::APIKeys:
        return QStringLiteral("key");
    case Tab::Models:
        return QStringLiteral("cpu");
    case Tab::MLXLocal:
        return QStringLiteral("desktopcomputer");
    }
    return {};
}

const QList<SettingsViewModel::Tab>& SettingsViewModel::allTabs() {
    static const QList<Tab> tabs{Tab::APIKeys, Tab::Models, Tab::MLXLocal};
    return tabs;
}

SettingsViewModel::SettingsViewModel(QObject* parent) : QObject(parent) {}

void SettingsViewModel::setCurrentTab(Tab tab) {
    if (tab == m_current)
        return;
    m_current = tab;
    emit currentTabChanged();
}

void SettingsViewModel::setCurrentIndex(int index) {
    if (index >= 0 && index < allTabs().size())
        setCurrentTab(allTabs().at(index));
}

QVariantList SettingsViewModel::tabs() const {
    QVariantList list;
    for (Tab tab : allTabs())
        list.append(QVariantMap{{QStringLiteral("tab"), QVariant::fromValue(tab)},
                                {QStringLiteral("title"), title(tab)},
                                {QStringLiteral("icon"), icon(tab)}});
    return list;
}
