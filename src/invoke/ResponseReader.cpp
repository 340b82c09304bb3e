#include "invoke/ResponseReader.h"

#include "invoke/JSONCodingError.h"
#include "invoke/LLMError.h"

#include <initializer_list>
#include <limits>
#include <utility>

using nlohmann::json;

namespace {

const json* member(const json& object, const char* key) {
    if (!object.is_object())
        return nullptr;
    const auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

const json* typedMember(const json& object, const char* key, json::value_t type) {
    const json* value = member(object, key);
    return value && value->type() == type ? value : nullptr;
}

const json* stringMember(const json& object, const char* key) {
    return typedMember(object, key, json::value_t::string);
}

// Only JSON integers count; 12.0 or "12" are no token counts.
std::optional<qint64> integerMember(const json& object, const char* key) {
    const json* value = member(object, key);
    if (!value)
        return std::nullopt;
    if (value->is_number_unsigned()) {
        const auto number = value->get<std::uint64_t>();
        if (number > std::uint64_t(std::numeric_limits<qint64>::max()))
            return std::nullopt;
        return qint64(number);
    }
    if (value->is_number_integer())
        return value->get<std::int64_t>();
    return std::nullopt;
}

std::optional<qint64> firstInteger(const json* usage, const char* key, const char* fallback = nullptr) {
    if (!usage)
        return std::nullopt;
    if (auto value = integerMember(*usage, key))
        return value;
    return fallback ? integerMember(*usage, fallback) : std::nullopt;
}

// An array whose every element is an object, as the dialects require of their block lists.
const json* arrayOfObjects(const json& object, const char* key) {
    const json* value = typedMember(object, key, json::value_t::array);
    if (!value)
        return nullptr;
    for (const json& element : *value) {
        if (!element.is_object())
            return nullptr;
    }
    return value;
}

QString text(const json& value) {
    return QString::fromStdString(value.get_ref<const std::string&>());
}

const json* usageOf(const json& root) {
    return typedMember(root, "usage", json::value_t::object);
}

// Builds the document as json::parse does, but every failure ends the same way: a number too large for a
// double ("1e400", in a member nobody reads) is reported through this route too instead of as the
// library's own out-of-range exception, and its position is kept for the error text.
class JSONReader : public nlohmann::detail::json_sax_dom_parser<json> {
public:
    explicit JSONReader(json& root) : json_sax_dom_parser(root, false) {}

    template <class Exception> bool parse_error(std::size_t position, const std::string&, const Exception&) {
        failedAt = position;
        return false;
    }

    std::size_t failedAt = 0;
};

std::optional<QString> named(const json* value) {
    if (!value)
        return std::nullopt;
    return text(*value);
}

// Each dialect's names for the same few outcomes, mapped onto one vocabulary; names not listed are kept.
std::optional<QString> normalized(std::optional<QString> reason,
                                  std::initializer_list<std::pair<const char*, const char*>> names) {
    if (!reason || reason->isEmpty())
        return std::nullopt;
    for (const auto& [from, to] : names) {
        if (*reason == QLatin1String(from))
            return QString::fromLatin1(to);
    }
    return reason;
}

} // namespace

namespace ResponseReader {

json parse(const QByteArray& body) {
    json root;
    JSONReader reader(root);
    if (!json::sax_parse(body.begin(), body.end(), &reader))
        throw JSONCodingError(QStringLiteral("The response is not valid JSON (error at byte %1).")
                                  .arg(qulonglong(reader.failedAt)));
    return root;
}

InvokeResult chatCompletions(const json& root) {
    const json* choices = typedMember(root, "choices", json::value_t::array);
    const json* choice = choices && !choices->empty() ? &choices->front() : nullptr;
    const json* message = choice ? typedMember(*choice, "message", json::value_t::object) : nullptr;
    const json* content = message ? stringMember(*message, "content") : nullptr;
    std::optional<QString> reason =
        normalized(choice ? named(stringMember(*choice, "finish_reason")) : std::nullopt,
                   {{"stop", "stop"}, {"length", "length"}, {"content_filter", "content_filter"}});
    // A refusal comes in its own member with the content null: the refusal is what the model said.
    const json* refusal = message ? stringMember(*message, "refusal") : nullptr;
    if (refusal && !refusal->get_ref<const std::string&>().empty() &&
        (!content || content->get_ref<const std::string&>().empty())) {
        content = refusal;
        reason = QStringLiteral("refusal");
    }
    if (!content)
        throw LLMError::invalidResponse(QStringLiteral("Missing choices[0].message.content"));
    const json* usage = usageOf(root);
    return {text(*content), firstInteger(usage, "prompt_tokens", "input_tokens"),
            firstInteger(usage, "completion_tokens", "output_tokens"), reason};
}

InvokeResult anthropicMessages(const json& root) {
    const json* content = arrayOfObjects(root, "content");
    if (!content)
        throw LLMError::invalidResponse(QStringLiteral("Missing content array in Anthropic response"));
    const json* answer = nullptr;
    for (const json& block : *content) {
        const json* type = stringMember(block, "type");
        if (type && type->get_ref<const std::string&>() == "text") {
            answer = stringMember(block, "text");
            break;
        }
    }
    if (!answer)
        throw LLMError::invalidResponse(QStringLiteral("No text block in Anthropic response"));
    const json* usage = usageOf(root);
    // "model_context_window_exceeded" is a cut too, but at another limit: it keeps its name.
    return {text(*answer), firstInteger(usage, "input_tokens"), firstInteger(usage, "output_tokens"),
            normalized(named(stringMember(root, "stop_reason")), {{"end_turn", "stop"},
                                                                  {"stop_sequence", "stop"},
                                                                  {"max_tokens", "length"},
                                                                  {"refusal", "refusal"}})};
}

// The status of a responses reply: "completed" is a whole answer; "incomplete" says why in
// incomplete_details.reason; any other status is kept as it is named.
std::optional<QString> responsesFinishReason(const json& root) {
    const std::optional<QString> status = named(stringMember(root, "status"));
    if (!status || *status != QLatin1String("incomplete"))
        return normalized(status, {{"completed", "stop"}});
    const json* details = typedMember(root, "incomplete_details", json::value_t::object);
    const std::optional<QString> reason = details ? named(stringMember(*details, "reason")) : std::nullopt;
    if (!reason)
        return status;
    return normalized(reason, {{"max_output_tokens", "length"}, {"content_filter", "content_filter"}});
}

InvokeResult responses(const json& root) {
    const json* output = arrayOfObjects(root, "output");
    if (!output)
        throw LLMError::invalidResponse(QStringLiteral("Missing output array in Responses API response"));
    // Only the output_text parts of message items are the answer: reasoning items carry summaries and
    // reasoning text in parts of their own, which are never part of it.
    std::string collected;
    bool refused = false;
    for (const json& item : *output) {
        const json* type = stringMember(item, "type");
        if (!type || type->get_ref<const std::string&>() != "message")
            continue;
        const json* content = arrayOfObjects(item, "content");
        if (!content)
            continue;
        for (const json& part : *content) {
            const json* partType = stringMember(part, "type");
            const std::string kind = partType ? partType->get_ref<const std::string&>() : std::string();
            if (kind == "output_text") {
                if (const json* piece = stringMember(part, "text"))
                    collected += piece->get_ref<const std::string&>();
            } else if (kind == "refusal" && collected.empty()) {
                if (const json* piece = stringMember(part, "refusal")) {
                    collected = piece->get_ref<const std::string&>();
                    refused = true;
                }
            }
        }
    }
    if (collected.empty()) {
        if (const json* outputText = stringMember(root, "output_text"))
            collected = outputText->get_ref<const std::string&>();
    }
    if (collected.empty())
        throw LLMError::invalidResponse(QStringLiteral("No text in Responses API output"));
    const json* usage = usageOf(root);
    return {QString::fromStdString(collected), firstInteger(usage, "input_tokens"),
            firstInteger(usage, "output_tokens"),
            refused ? std::optional<QString>(QStringLiteral("refusal")) : responsesFinishReason(root)};
}

} // namespace ResponseReader
