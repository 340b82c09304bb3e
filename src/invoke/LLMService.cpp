#include "LLMService.h"

#include "MLXInferenceService.h"

#include <stdexcept>

class HttpClient {};

LLMService::LLMService(MLXInferenceService* mlxInference) : LLMService(mlxInference, Options{}) {}

LLMService::LLMService(MLXInferenceService* mlxInference, Options options)
    : m_mlxInference(mlxInference), m_options(options), m_client(std::make_shared<HttpClient>()) {}

LLMService::~LLMService() = default;

double LLMService::temperatureCeiling(const QString& provider) {
    return provider == QLatin1String("anthropic") ? 1.0 : 2.0;
}

double LLMService::clampedTemperature(double temperature, const QString& provider) {
    const double ceiling = temperatureCeiling(provider);
    // Written so that NaN lands on 0 instead of travelling on as a JSON null.
    if (!(temperature >= 0))
        return 0;
    return temperature > ceiling ? ceiling : temperature;
}

QCoro::Task<InvokeResult> LLMService::invoke(QList<ChatMessage>, std::optional<QString>, LLMConfig,
                                             CancellationToken) const {
    throw std::logic_error("LLMService::invoke is being written");
    co_return {};
}
