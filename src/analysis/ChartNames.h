#pragma once

#include <QStringList>

// Labels of the models in the charts. A chart of many models has little room per name, and configurations
// often share a long beginning ("Mock Provider Model 1", "Mock Provider Model 2"): cut at the end, their
// labels would all read the same. These labels stay apart: what every name shares at its start and end is
// left out, and what is still too long loses its middle. The full names go in the tooltips.
namespace ChartNames {

// One label per name, in order: each name whole when every name fits within `limit` user-perceived
// characters; otherwise without the words all of them share at the start and at the end, then cut in the
// middle ("…") to `limit`. Different names get different labels (a repeated one is numbered); equal names
// keep equal labels.
QStringList distinct(const QStringList& names, qsizetype limit);

} // namespace ChartNames
