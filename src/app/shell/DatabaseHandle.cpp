#include "app/shell/DatabaseHandle.h"

#include "app/shell/ConfigurationsModel.h"

ConfigurationsModel* DatabaseHandle::configurations() {
    if (!m_configurations)
        m_configurations = new ConfigurationsModel(this, this);
    return m_configurations;
}
