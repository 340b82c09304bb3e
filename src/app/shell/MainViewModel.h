#pragma once

#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

// State of the main screen: the selected tab and the configuration counter through which stored changes
// of keys, exclusions and configurations (from the Settings tab or the settings window) reach the
// compose screen. Lives exactly as long as the main screen.
class MainViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(Tab selectedTab READ selectedTab WRITE setSelectedTab NOTIFY selectedTabChanged)
    Q_PROPERTY(int configVersion READ configVersion NOTIFY configVersionChanged)
    // The tabs in sidebar order, each {tab, title, icon}.
    Q_PROPERTY(QVariantList tabs READ tabs CONSTANT)

public:
    // The key names are the tabs' titles, so a tab reads as its title wherever it is printed.
    enum class Tab { Compose, History, Settings };
    Q_ENUM(Tab)
    static QString rawValue(Tab tab);
    static QString icon(Tab tab);
    static const QList<Tab>& allTabs();

    explicit MainViewModel(QObject* parent = nullptr);

    Tab selectedTab() const { return m_selectedTab; }
    void setSelectedTab(Tab tab);
    int configVersion() const { return m_configVersion; }
    QVariantList tabs() const;

    // Steps the counter; runs on every configuration-change notification.
    Q_INVOKABLE void configChanged();

signals:
    void selectedTabChanged();
    void configVersionChanged();

private:
    Tab m_selectedTab = Tab::Compose;
    int m_configVersion = 0;
};
