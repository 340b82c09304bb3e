#pragma once

#include <QString>

// An answer that uses every block kind, inline styles, links (one of them unsafe) and raw HTML.
QString markdownFixture();
