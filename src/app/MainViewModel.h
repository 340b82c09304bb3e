#pragma once

#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

// State of the main screen: the selected tab and the configuration counter through which changes made
// in the Settings tab reach the compose screen. Lives exactly as long as the main screen.
class MainViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // Raw value of the selected tab: "Compose", "History" or "Settings".
    Q_PROPERTY(QString selectedTab READ selectedTab WRITE setSelectedTab NOTIFY selectedTabChanged)
    Q_PROPERTY(int configVersion READ configVersion NOTIFY configVersionChanged)
    // The tabs in sidebar order, each {title, icon}.
    Q_PROPERTY(QVariantList tabs READ tabs CONSTANT)

public:
    enum class Tab { compose, history, settings };
    static QString rawValue(Tab tab);
    static QString icon(Tab tab);
    static const QList<Tab>& allTabs();

    explicit MainViewModel(QObject* parent = nullptr);

    QString selectedTab() const { return rawValue(m_selectedTab); }
    void setSelectedTab(const QString& raw);
    int configVersion() const { return m_configVersion; }
    QVariantList tabs() const;

    // The settings container's change callback.
    Q_INVOKABLE void configChanged();

signals:
    void selectedTabChanged();
    void configVersionChanged();

private:
    Tab m_selectedTab = Tab::compose;
    int m_configVersion = 0;
};
