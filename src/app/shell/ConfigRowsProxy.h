#pragma once

#include "app/shell/ConfigurationsModel.h"

#include <QAbstractListModel>
#include <QPointer>

// A list of some of the stored configurations in an order of its own, drawn from the one
// ConfigurationsModel: a subclass says which rows it shows (accepts), in what order (before) and what
// its rows say (data, roleNames). A change of the source that keeps the same rows in the same order (and
// the same sections) changes just those rows here; anything else resets the list.
class ConfigRowsProxy : public QAbstractListModel {
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    explicit ConfigRowsProxy(QObject* parent = nullptr) : QAbstractListModel(parent) {}

    ConfigurationsModel* source() const { return m_source; }
    void setSource(ConfigurationsModel* source);

    int count() const { return int(m_rows.size()); }
    int rowCount(const QModelIndex& parent = {}) const override;
    // The configuration shown at `row` (0 <= row < count()).
    const LLMConfig& config(int row) const { return m_source->at(m_rows.at(row)); }
    // The row of the configuration with this id, or -1.
    int rowOf(const QString& configId) const;
    QList<LLMConfig> configs() const;

signals:
    void countChanged();
    // After the rows were rebuilt or changed in place.
    void rowsRefreshed();

protected:
    virtual bool accepts(const LLMConfig& config) const = 0;
    // Whether a goes before b; by default the source's order.
    virtual bool before(const LLMConfig& a, int sourceA, const LLMConfig& b, int sourceB) const;
    // Rows whose section differs from the row above start a new one; a change of sections resets the list,
    // since a row's neighbour may then read differently.
    virtual QString sectionOf(const LLMConfig&) const { return {}; }
    // Grouped by provider in catalogue order, the stored order inside a provider; both configurations
    // must be of a known provider.
    static bool inCatalogueOrder(const LLMConfig& a, int sourceA, const LLMConfig& b, int sourceB);
    // Whether the row starts a section: the first row, or its section differs from the row above.
    bool startsSection(int row) const;
    // Builds the rows again after what accepts() or before() read has changed.
    void refresh();

private:
    QList<int> buildRows() const;
    void sourceChanged(const QModelIndex& from, const QModelIndex& to);

    QPointer<ConfigurationsModel> m_source;
    QList<int> m_rows; // source rows
    QList<QString> m_sections;
};
