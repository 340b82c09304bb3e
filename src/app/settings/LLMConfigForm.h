#pragma once

#include "app/shell/DatabaseHandle.h"
#include "store/Cost.h"
#include "store/LLMConfig.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

// The form behind the add and edit dialogs. The texts are kept exactly as typed; parsing and trimming
// happen on save, and a failed save keeps everything the user typed.
class LLMConfigForm : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(DatabaseHandle* database READ database WRITE setDatabase NOTIFY databaseChanged)
    Q_PROPERTY(bool editing READ editing NOTIFY formReset)
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY nameChanged)
    // Index into providerNames (catalogue order).
    Q_PROPERTY(int providerIndex READ providerIndex WRITE setProviderIndex NOTIFY providerChanged)
    Q_PROPERTY(QString modelId READ modelId WRITE setModelId NOTIFY modelIdChanged)
    Q_PROPERTY(QString apiKey MEMBER m_apiKey NOTIFY apiKeyChanged)
    Q_PROPERTY(QString baseUrl MEMBER m_baseUrl NOTIFY baseUrlChanged)
    Q_PROPERTY(double temperature MEMBER m_temperature NOTIFY temperatureChanged)
    Q_PROPERTY(QString maxTokens MEMBER m_maxTokens NOTIFY maxTokensChanged)
    Q_PROPERTY(QString tempMin MEMBER m_tempMin NOTIFY tempMinChanged)
    Q_PROPERTY(QString tempMax MEMBER m_tempMax NOTIFY tempMaxChanged)
    Q_PROPERTY(bool isEnabled MEMBER m_isEnabled NOTIFY isEnabledChanged)
    // Dollars per million input and output tokens, as typed; empty is unknown.
    Q_PROPERTY(QString inputPrice READ inputPrice WRITE setInputPrice NOTIFY inputPriceChanged)
    Q_PROPERTY(QString outputPrice READ outputPrice WRITE setOutputPrice NOTIFY outputPriceChanged)
    // Why a typed price cannot be taken ("A price cannot be negative."); empty while it can.
    Q_PROPERTY(QString inputPriceError READ inputPriceError NOTIFY inputPriceChanged)
    Q_PROPERTY(QString outputPriceError READ outputPriceError NOTIFY outputPriceChanged)
    // Local models cost nothing: their form asks for no prices.
    Q_PROPERTY(bool showsPrices READ showsPrices NOTIFY providerChanged)
    Q_PROPERTY(QStringList providerNames READ providerNames CONSTANT)
    Q_PROPERTY(QString modelIdHint READ modelIdHint NOTIFY providerChanged)
    Q_PROPERTY(bool showsApiKey READ showsApiKey NOTIFY providerChanged)
    Q_PROPERTY(bool showsBaseUrl READ showsBaseUrl NOTIFY providerChanged)
    Q_PROPERTY(bool canSave READ canSave NOTIFY canSaveChanged)
    // The provider needs a base URL and none is typed ("Custom").
    Q_PROPERTY(bool needsBaseUrl READ needsBaseUrl NOTIFY canSaveChanged)

public:
    explicit LLMConfigForm(QObject* parent = nullptr);

    // "+"/"-" and ASCII digits only, fitting 64 bits; anything else (empty text included) is no limit.
    static std::optional<qint64> parseMaxTokens(const QString& text);
    // A POSIX-locale number that is the whole text, with no leading blank; anything else is no bound.
    static std::optional<double> parseSweepBound(const QString& text);
    // Spaces and tabs only; line breaks stay.
    static QString trimSpacesAndTabs(const QString& text);
    static QString modelIdHint(LLMProvider provider);

    DatabaseHandle* database() const { return m_database; }
    void setDatabase(DatabaseHandle* database);
    bool editing() const { return m_original.has_value(); }
    QString name() const { return m_name; }
    void setName(const QString& name);
    int providerIndex() const { return m_providerIndex; }
    void setProviderIndex(int index);
    QString modelId() const { return m_modelId; }
    void setModelId(const QString& modelId);
    QStringList providerNames() const;
    QString modelIdHint() const { return modelIdHint(provider()); }
    bool showsApiKey() const { return provider().needsAPIKey(); }
    bool showsBaseUrl() const {
        return provider() == LLMProvider::custom || provider() == LLMProvider::ollama;
    }
    QString inputPrice() const { return m_inputPrice; }
    void setInputPrice(const QString& text);
    QString outputPrice() const { return m_outputPrice; }
    void setOutputPrice(const QString& text);
    QString inputPriceError() const {
        return showsPrices() ? Cost::parsePrice(m_inputPrice).error : QString();
    }
    QString outputPriceError() const {
        return showsPrices() ? Cost::parsePrice(m_outputPrice).error : QString();
    }
    bool showsPrices() const { return !Cost::isLocal(provider().rawValue()); }
    // A custom endpoint has no address of its own, so it cannot be saved without one; a price that cannot
    // be read is never saved as some other price.
    bool canSave() const {
        return !m_name.isEmpty() && !m_modelId.isEmpty() && !needsBaseUrl() && inputPriceError().isEmpty() &&
               outputPriceError().isEmpty();
    }
    bool needsBaseUrl() const { return provider() == LLMProvider::custom && m_baseUrl.trimmed().isEmpty(); }
    LLMProvider provider() const { return LLMProvider::allCases().at(m_providerIndex); }

    // A fresh add form.
    Q_INVOKABLE void startAdd();
    // An edit form filled from the configuration (an LLMConfig in a QVariant).
    Q_INVOKABLE void startEdit(const QVariant& config);
    // The user picked a provider: in the add form, the default base URL and an empty name follow it.
    Q_INVOKABLE void chooseProvider(int index);
    // Writes the new or edited configuration; emits saved() and returns true on success.
    Q_INVOKABLE bool save();

    // What save() would write, without writing.
    LLMConfig configToSave() const;

signals:
    void databaseChanged();
    void formReset();
    void nameChanged();
    void providerChanged();
    void modelIdChanged();
    void apiKeyChanged();
    void baseUrlChanged();
    void temperatureChanged();
    void maxTokensChanged();
    void tempMinChanged();
    void tempMaxChanged();
    void isEnabledChanged();
    void inputPriceChanged();
    void outputPriceChanged();
    void canSaveChanged();
    void saved();

private:
    void fill(const LLMConfig& config, std::optional<LLMConfig> original);

    QPointer<DatabaseHandle> m_database;
    std::optional<LLMConfig> m_original; // set while editing
    QString m_name;
    int m_providerIndex = 0;
    QString m_modelId;
    QString m_apiKey;
    QString m_baseUrl;
    double m_temperature = 0.7;
    QString m_maxTokens;
    QString m_tempMin;
    QString m_tempMax;
    bool m_isEnabled = true;
    QString m_inputPrice;
    QString m_outputPrice;
};
