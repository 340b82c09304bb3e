#include "app/settings/InlineSettingsModel.h"

#include <QVariantMap>

QString InlineSettingsModel::rawValue(Section section) {
    switch (section) {
    case Section::apiKeys:
        return QStringLiteral("API Keys");
    case Section::models:
        return QStringLiteral("Models");
    case Section::local:
        return QStringLiteral("Local Models");
    }
    return {};
}

QString InlineSettingsModel::icon(Section section) {
    switch (section) {
    case Section::apiKeys:
        return QStringLiteral("key");
    case Section::models:
        return QStringLiteral("cpu");
    case Section::local:
        return QStringLiteral("desktopcomputer");
    }
    return {};
}

const QList<InlineSettingsModel::Section>& InlineSettingsModel::allSections() {
    static const QList<Section> sections{Section::apiKeys, Section::models, Section::local};
    return sections;
}

InlineSettingsModel::InlineSettingsModel(QObject* parent) : QObject(parent) {}

void InlineSettingsModel::setSelectedSection(const QString& raw) {
    for (Section section : allSections()) {
        if (rawValue(section) == raw) {
            if (section != m_selected) {
                m_selected = section;
                emit selectedSectionChanged();
            }
            return;
        }
    }
    qWarning("InlineSettingsModel: unknown section \"%s\"", qPrintable(raw));
}

QVariantList InlineSettingsModel::sections() const {
    QVariantList list;
    for (Section section : allSections())
        list.append(QVariantMap{{QStringLiteral("title"), rawValue(section)},
                                {QStringLiteral("icon"), icon(section)}});
    return list;
}

void InlineSettingsModel::report() {
    emit configChanged();
}
