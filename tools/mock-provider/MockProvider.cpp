#include "MockProvider.h"

#include <nlohmann/json.hpp>

using nlohmann::json;

namespace {

enum class Dialect { chat, anthropic, responses };

// How the answer ends: whole, cut at the token limit, or refused.
enum class Ending { complete, cut, refused };

const QString refusalText = QStringLiteral("I can't help with that request.");

struct Turn {
    QString model;
    QString system;
    QString prompt; // the last user message
    bool thinking = false;
};

QString stringAt(const json& object, const char* key) {
    if (!object.is_object())
        return {};
    const auto it = object.find(key);
    return it != object.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString();
}

Turn readTurn(const json& body, Dialect dialect) {
    Turn turn;
    turn.model = stringAt(body, "model");
    turn.system = stringAt(body, "system");
    const char* listKey = dialect == Dialect::responses ? "input" : "messages";
    if (body.is_object() && body.contains(listKey) && body[listKey].is_array()) {
        for (const json& message : body[listKey]) {
            const QString role = stringAt(message, "role");
            if (role == QLatin1String("user"))
                turn.prompt = stringAt(message, "content");
            else if (role == QLatin1String("system") || role == QLatin1String("developer"))
                turn.system = stringAt(message, "content");
        }
    }
    turn.thinking = body.is_object() && body.contains("thinking");
    return turn;
}

qint64 tokensIn(const QString& text) {
    return qMax<qint64>(1, text.size() / 4);
}

ScriptedResponse jsonResponse(int status, const json& body, int delayMs) {
    ScriptedResponse response = ScriptedResponse::json(status, QByteArray::fromStdString(body.dump()));
    response.delayMs = delayMs;
    return response;
}

json errorBody(const QString& message, const char* type) {
    return json{{"error", {{"message", message.toStdString()}, {"type", type}}}};
}

json answerBody(Dialect dialect, const Turn& turn, const std::optional<QString>& text, int serial,
                Ending ending) {
    const std::string model = turn.model.toStdString();
    const qint64 in = tokensIn(turn.system + turn.prompt);
    const qint64 out = text ? tokensIn(*text) : 0;
    const json content = text ? json(text->toStdString()) : json(nullptr);
    switch (dialect) {
    case Dialect::anthropic: {
        json blocks = json::array();
        if (turn.thinking)
            blocks.push_back(
                {{"type", "thinking"}, {"thinking", "Weighing the options first."}, {"signature", "mock"}});
        if (text)
            blocks.push_back({{"type", "text"}, {"text", content}});
        const char* stop = ending == Ending::cut       ? "max_tokens"
                           : ending == Ending::refused ? "refusal"
                                                       : "end_turn";
        return {{"id", "msg_mock_" + std::to_string(serial)},
                {"type", "message"},
                {"role", "assistant"},
                {"model", model},
                {"content", blocks},
                {"stop_reason", stop},
                {"usage", {{"input_tokens", in}, {"output_tokens", out}}}};
    }
    case Dialect::responses: {
        json output = json::array({{{"type", "reasoning"}, {"id", "rs_mock"}, {"summary", json::array()}}});
        const json part =
            ending == Ending::refused
                ? json{{"type", "refusal"}, {"refusal", content}}
                : json{{"type", "output_text"}, {"text", content}, {"annotations", json::array()}};
        if (text)
            output.push_back({{"type", "message"}, {"role", "assistant"}, {"content", {part}}});
        const bool cut = ending == Ending::cut;
        return {{"id", "resp_mock_" + std::to_string(serial)},
                {"object", "response"},
                {"model", model},
                {"status", cut ? "incomplete" : "completed"},
                {"incomplete_details", cut ? json{{"reason", "max_output_tokens"}} : json(nullptr)},
                {"output", output},
                {"usage", {{"input_tokens", in}, {"output_tokens", out}, {"total_tokens", in + out}}}};
    }
    case Dialect::chat:
        break;
    }
    const json message = ending == Ending::refused
                             ? json{{"role", "assistant"}, {"content", nullptr}, {"refusal", content}}
                             : json{{"role", "assistant"}, {"content", content}, {"refusal", nullptr}};
    return {{"id", "chatcmpl-mock-" + std::to_string(serial)},
            {"object", "chat.completion"},
            {"created", 1700000000},
            {"model", model},
            {"choices",
             {{{"index", 0},
               {"message", message},
               {"finish_reason", ending == Ending::cut ? "length" : "stop"}}}},
            {"usage", {{"prompt_tokens", in}, {"completion_tokens", out}, {"total_tokens", in + out}}}};
}

QByteArray longHtmlPage() {
    QByteArray page =
        "<!DOCTYPE html><html><head><title>500 Internal Server Error</title></head><body>"
        "<h1>Internal Server Error</h1><p>The mock upstream failed while handling the request.</p>";
    for (int i = 0; i < 40; ++i)
        page += "<p>Trace frame " + QByteArray::number(i) + ": mock_handler.c line " +
                QByteArray::number(100 + i) + "</p>";
    return page + "</body></html>";
}

} // namespace

QStringList MockProvider::modelNames() {
    return {"llama3.2:latest",
            "qwen2.5:7b",
            "mistral-nemo:latest",
            "phi4:14b",
            "rate-limit-once:latest",
            "always-429:latest",
            "server-error:latest",
            "not-json:latest",
            "null-content:latest",
            "slow:latest",
            "hang:latest",
            "cut-off:latest",
            "refuse:latest",
            "retry-after-once:latest"};
}

QList<QPair<QString, QString>> MockProvider::failureModes() {
    return {
        {"rate-limit-once", "every other request is answered 429, so a retry succeeds"},
        {"overloaded-once", "every other request is answered 529, so a retry succeeds"},
        {"always-429", "always 429 (all three attempts fail)"},
        {"retry-after-once", "every other request is answered 429 with \"Retry-After: 3\""},
        {"cut-off", "half an answer, ended as cut at the token limit"},
        {"refuse", "a refusal instead of an answer"},
        {"server-error", "500 with a long HTML page as body"},
        {"not-json", "200 with a body that is not JSON"},
        {"null-content", "200 whose answer text is JSON null (or missing)"},
        {"slow", "answers after ten times the delay"},
        {"hang", "accepts the request and never answers"},
    };
}

ScriptedResponse MockProvider::respond(const RecordedRequest& request) {
    const QByteArray path = request.path.split('?').first();
    if (request.method == "GET" && (path == "/api/tags" || path == "/v1/api/tags")) {
        json models = json::array();
        for (const QString& name : modelNames())
            models.push_back({{"name", name.toStdString()},
                              {"model", name.toStdString()},
                              {"modified_at", "2026-01-01T00:00:00Z"},
                              {"size", 4'000'000'000ll},
                              {"details", {{"format", "gguf"}, {"family", "mock"}}}});
        return jsonResponse(200, {{"models", models}}, 0);
    }
    if (request.method == "GET" && path == "/") {
        ScriptedResponse response;
        response.headers = {{"Content-Type", "text/plain"}};
        response.body = "Ollama is running (vorel mock provider)";
        return response;
    }

    Dialect dialect;
    if (request.method == "POST" && path.endsWith("/chat/completions"))
        dialect = Dialect::chat;
    else if (request.method == "POST" && path.endsWith("/messages"))
        dialect = Dialect::anthropic;
    else if (request.method == "POST" && path.endsWith("/responses"))
        dialect = Dialect::responses;
    else
        return jsonResponse(404, errorBody("Unknown path " + QString::fromUtf8(path), "not_found"), 0);

    json body;
    try {
        body = json::parse(request.body.begin(), request.body.end());
    } catch (const json::parse_error&) {
        return jsonResponse(400, errorBody("Request body is not JSON", "invalid_request_error"), 0);
    }
    const Turn turn = readTurn(body, dialect);
    if (turn.model.isEmpty())
        return jsonResponse(400, errorBody("Missing model", "invalid_request_error"), 0);

    const QString id = turn.model.toLower();
    const int serial = ++m_seen[turn.model];
    if (id.contains(QLatin1String("rate-limit-once")) && serial % 2 == 1)
        return jsonResponse(429, errorBody("Rate limit reached, retry shortly (mock)", "rate_limit_error"),
                            0);
    if (id.contains(QLatin1String("overloaded-once")) && serial % 2 == 1)
        return jsonResponse(529, errorBody("Overloaded (mock)", "overloaded_error"), 0);
    if (id.contains(QLatin1String("retry-after-once")) && serial % 2 == 1) {
        ScriptedResponse response =
            jsonResponse(429, errorBody("Rate limit reached, retry in 3 s (mock)", "rate_limit_error"), 0);
        response.headers.append(qMakePair(QByteArray("Retry-After"), QByteArray("3")));
        return response;
    }
    if (id.contains(QLatin1String("always-429")))
        return jsonResponse(429, errorBody("Rate limit reached (mock)", "rate_limit_error"), 0);
    if (id.contains(QLatin1String("server-error"))) {
        ScriptedResponse response;
        response.status = 500;
        response.headers = {{"Content-Type", "text/html"}};
        response.body = longHtmlPage();
        response.delayMs = m_delayMs;
        return response;
    }
    if (id.contains(QLatin1String("not-json"))) {
        ScriptedResponse response;
        response.headers = {{"Content-Type", "text/html"}};
        response.body = "<html><body>Gateway says hello</body></html>";
        response.delayMs = m_delayMs;
        return response;
    }
    if (id.contains(QLatin1String("hang")))
        return ScriptedResponse::withDelivery(ScriptedResponse::Delivery::hang);

    const Ending ending = id.contains(QLatin1String("cut-off"))  ? Ending::cut
                          : id.contains(QLatin1String("refuse")) ? Ending::refused
                                                                 : Ending::complete;
    std::optional<QString> text;
    if (ending == Ending::refused) {
        text = refusalText;
    } else if (!id.contains(QLatin1String("null-content"))) {
        const QString judge = judgeText(turn.model, turn.prompt);
        text = judge.isEmpty() ? answerText(turn.model, turn.prompt) : judge;
        // Stops mid-sentence, as a model does when it reaches the limit.
        if (ending == Ending::cut)
            text = text->left(text->size() / 2);
    }
    const int delay = id.contains(QLatin1String("slow")) ? m_delayMs * 10 : m_delayMs;
    return jsonResponse(200, answerBody(dialect, turn, text, serial, ending), delay);
}
