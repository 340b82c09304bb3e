// A reply body of a successful status as each of the three dialects reads it.
#include "FuzzInput.h"
#include "invoke/JSONCodingError.h"
#include "invoke/LLMError.h"
#include "invoke/ResponseReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    nlohmann::json root;
    try {
        root = ResponseReader::parse(fuzzBytes(data, size));
    } catch (const JSONCodingError&) {
        return 0;
    }
    for (auto read :
         {ResponseReader::chatCompletions, ResponseReader::anthropicMessages, ResponseReader::responses}) {
        try {
            const InvokeResult result = read(root);
            FUZZ_CHECK(!result.inputTokens || *result.inputTokens >= 0);
            FUZZ_CHECK(!result.outputTokens || *result.outputTokens >= 0);
        } catch (const LLMError& error) {
            FUZZ_CHECK(error.kind() == LLMError::Kind::invalidResponse);
        }
    }
    return 0;
}
