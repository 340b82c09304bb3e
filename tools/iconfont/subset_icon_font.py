#!/usr/bin/env python3
"""Cuts the icon font down to the glyphs the screens use.

    subset_icon_font.py FONT ICONFONT_CPP OUT

FONT is the packaged Material Icons font, ICONFONT_CPP the source that maps symbol names to code points
(src/ui/IconFont.cpp); OUT gets a font with those code points only, without the ligature tables (the
screens name glyphs by code point), its names and licence kept. Run by the build.
"""
import re
import sys

from fontTools import subset


def main():
    font_in, table_source, font_out = sys.argv[1:4]
    with open(table_source, encoding="utf-8") as f:
        text = f.read()
    codes = sorted({int(c, 16) for c in re.findall(r'QStringLiteral\("[^"]+"\),\s*(0x[0-9a-fA-F]+)', text)})
    if not codes:
        sys.exit(f"no code points found in {table_source}")
    options = subset.Options()
    options.layout_features = []
    options.hinting = False
    options.name_IDs = ["*"]
    options.name_languages = ["*"]
    options.notdef_outline = True
    font = subset.load_font(font_in, options)
    subsetter = subset.Subsetter(options)
    subsetter.populate(unicodes=codes)
    subsetter.subset(font)
    subset.save_font(font, font_out, options)


if __name__ == "__main__":
    main()
