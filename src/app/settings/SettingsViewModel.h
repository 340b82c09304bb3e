#pragma once

#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

// State of the settings window: its tabs in order and the one shown.
class SettingsViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(Tab currentTab READ currentTab WRITE setCurrentTab NOTIFY currentTabChanged)
    Q_PROPERTY(int currentIndex READ currentIndex WRITE setCurrentIndex NOTIFY currentTabChanged)
    Q_PROPERTY(QString currentTitle READ currentTitle NOTIFY currentTabChanged)
    // The tabs in bar order, each {tab, title, icon}.
    Q_PROPERTY(QVariantList tabs READ tabs CONSTANT)

public:
    enum class Tab { APIKeys, Models, MLXLocal };
    Q_ENUM(Tab)
    static QString title(Tab tab);
    static QString icon(Tab tab);
    static const QList<Tab>& allTabs();

    explicit SettingsViewModel(QObject* parent = nullptr);

    Tab currentTab() const { return m_current; }
    void setCurrentTab(Tab tab);
    int currentIndex() const { return int(allTabs().indexOf(m_current)); }
    void setCurrentIndex(int index);
    QString currentTitle() const { return title(m_current); }
    QVariantList tabs() const;

signals:
    void currentTabChanged();

private:
    Tab m_current = Tab::APIKeys;
};
