#pragma once

#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

// State of the Settings tab: the selected section, and the one way its sections' changes reach the
// rest of the application.
class InlineSettingsModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // Title of the selected section: "API Keys", "Models" or "Local Models".
    Q_PROPERTY(
        QString selectedSection READ selectedSection WRITE setSelectedSection NOTIFY selectedSectionChanged)
    Q_PROPERTY(QString selectedIcon READ selectedIcon NOTIFY selectedSectionChanged)
    // The sections in sidebar order, each {title, icon}.
    Q_PROPERTY(QVariantList sections READ sections CONSTANT)

public:
    enum class Section { apiKeys, models, local };
    static QString rawValue(Section section);
    static QString icon(Section section);
    static const QList<Section>& allSections();

    explicit InlineSettingsModel(QObject* parent = nullptr);

    QString selectedSection() const { return rawValue(m_selected); }
    void setSelectedSection(const QString& raw);
    QString selectedIcon() const { return icon(m_selected); }
    QVariantList sections() const;

    // A section saved something: the owner's callback (configChanged). Every list of configurations
    // follows the store's own notification.
    Q_INVOKABLE void report();

signals:
    void selectedSectionChanged();
    void configChanged();

private:
    Section m_selected = Section::apiKeys;
};
