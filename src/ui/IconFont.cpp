#include "ui/IconFont.h"

#include <QDebug>
#include <QFontDatabase>
#include <QResource>

IconFont::IconFont(QObject* parent) : QObject(parent) {}

QString IconFont::family() {
    static const QString loaded = [] {
        // Stored uncompressed in the executable (see CMakeLists.txt), the font is handed to the font
        // database where it lies: read through a file name it would be copied onto the heap (half a
        // megabyte) for the whole session.
        const QResource resource(fontResourcePath());
        const QByteArray data =
            resource.compressionAlgorithm() == QResource::NoCompression
                ? QByteArray::fromRawData(reinterpret_cast<const char*>(resource.data()), resource.size())
                : resource.uncompressedData();
        const int id = data.isEmpty() ? -1 : QFontDatabase::addApplicationFontFromData(data);
        const QStringList families = id < 0 ? QStringList() : QFontDatabase::applicationFontFamilies(id);
        if (families.isEmpty()) {
            qWarning("IconFont: cannot load %s", qPrintable(fontResourcePath()));
            return QString();
        }
        return families.first();
    }();
    return loaded;
}

const QHash<QString, char16_t>& IconFont::table() {
    // Code points from the font's own codepoint list. Where the vocabulary has a filled and an outlined
    // variant, the Material glyph chosen keeps that difference visible.
    static const QHash<QString, char16_t> glyphs = {
        // navigation and tabs
        {QStringLiteral("text.bubble"), 0xe0cb}, // chat_bubble_outline
        {QStringLiteral("clock"), 0xe8b5},       // schedule
        {QStringLiteral("gearshape"), 0xe8b8},   // settings
        {QStringLiteral("key"), 0xe0da},         // vpn_key
        {QStringLiteral("cpu"), 0xe322},         // memory
        {QStringLiteral("desktopcomputer"), 0xe30c},
        {QStringLiteral("server.rack"), 0xe875}, // dns
        {QStringLiteral("apple.logo"), 0xe320},  // laptop_mac
        {QStringLiteral("chevron.left"), 0xe5cb},
        {QStringLiteral("chevron.right"), 0xe5cc},
        {QStringLiteral("chevron.down"), 0xe5cf}, // expand_more
        // status
        {QStringLiteral("checkmark"), 0xe5ca},
        {QStringLiteral("checkmark.circle.fill"), 0xe86c},         // check_circle
        {QStringLiteral("circle"), 0xe836},                        // radio_button_unchecked
        {QStringLiteral("circle.fill"), 0xe061},                   // fiber_manual_record
        {QStringLiteral("exclamationmark.circle"), 0xe001},        // error_outline
        {QStringLiteral("exclamationmark.triangle"), 0xf083},      // warning_amber
        {QStringLiteral("exclamationmark.triangle.fill"), 0xe002}, // warning
        {QStringLiteral("nosign"), 0xe14b},                        // block
        {QStringLiteral("xmark"), 0xe5cd},                         // close
        {QStringLiteral("xmark.circle.fill"), 0xe5c9},             // cancel
        {QStringLiteral("info.circle"), 0xe88f},                   // info_outline
        // actions
        {QStringLiteral("plus"), 0xe145},
        {QStringLiteral("trash"), 0xe872},
        {QStringLiteral("pencil.circle"), 0xe3c9},         // edit
        {QStringLiteral("eye.fill"), 0xe8f4},              // visibility
        {QStringLiteral("eye.slash"), 0xe8f5},             // visibility_off
        {QStringLiteral("doc.text"), 0xe873},              // description
        {QStringLiteral("doc.on.doc"), 0xe14d},            // content_copy
        {QStringLiteral("arrow.up.right.square"), 0xe89e}, // open_in_new
        {QStringLiteral("arrow.clockwise"), 0xe5d5},       // refresh
        {QStringLiteral("play.fill"), 0xe037},             // play_arrow
        {QStringLiteral("stop.fill"), 0xe047},             // stop
        {QStringLiteral("folder"), 0xe2c7},
        {QStringLiteral("square.and.arrow.up"), 0xe2c6},                // file_upload
        {QStringLiteral("paperclip"), 0xe226},                          // attach_file
        {QStringLiteral("magnifyingglass"), 0xe8b6},                    // search
        {QStringLiteral("arrow.up.left.and.arrow.down.right"), 0xe5d0}, // fullscreen
        {QStringLiteral("rectangle.split.2x1"), 0xe949},                // vertical_split
        // content
        {QStringLiteral("brain"), 0xea4a},              // psychology
        {QStringLiteral("sparkles"), 0xe65f},           // auto_awesome
        {QStringLiteral("chart.bar"), 0xe26b},          // bar_chart
        {QStringLiteral("chart.pie"), 0xe6c4},          // pie_chart
        {QStringLiteral("square.grid.3x3"), 0xe9b0},    // grid_view
        {QStringLiteral("thermometer.medium"), 0xf076}, // thermostat
    };
    return glyphs;
}

QString IconFont::glyph(const QString& symbolName) {
    if (symbolName.isEmpty())
        return QString();
    const auto it = table().constFind(symbolName);
    if (it == table().constEnd()) {
        qWarning("IconFont: no glyph for symbol \"%s\"", qPrintable(symbolName));
        return QString();
    }
    return QString(QChar(it.value()));
}

QStringList IconFont::symbolNames() {
    return table().keys();
}
