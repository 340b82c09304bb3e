// An answer split into Markdown blocks; the texts of the blocks then go through the inline parser, as the
// answer view does when it draws them.
#include "FuzzInput.h"
#include "analysis/InlineMarkdown.h"
#include "analysis/MarkdownBlocks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QList<Block> blocks = Markdown::parseBlocks(fuzzText(data, size));
    for (const Block& block : blocks) {
        FUZZ_CHECK(block.kind != Block::Kind::Heading || (block.level >= 1 && block.level <= 6));
        Markdown::inlineMarkdown(block.text);
        for (const QString& header : block.headers)
            Markdown::inlineMarkdown(header);
        for (const QStringList& row : block.rows) {
            for (const QString& cell : row)
                Markdown::inlineMarkdown(cell);
        }
    }
    return 0;
}
