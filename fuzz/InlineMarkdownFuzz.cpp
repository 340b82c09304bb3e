// Emphasis, code spans, links and strikethrough of one block's text.
#include "FuzzInput.h"
#include "analysis/InlineMarkdown.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString text = fuzzText(data, size);
    const InlineText styled = Markdown::inlineMarkdown(text);
    if (!styled.parsed)
        FUZZ_CHECK(styled.plainText() == text);
    return 0;
}
