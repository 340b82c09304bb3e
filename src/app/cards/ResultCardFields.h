#pragma once

#include "app/cards/CardTypes.h"
#include "engine/FinishReason.h"
#include "engine/LiveResult.h"
#include "store/Cost.h"

#include <QColor>
#include <QString>
#include <QVariantMap>

// What a result card shows of its entry: the badge, the figures, which body and the provider's dot. Kept
// apart from the QML so every form of every figure is decided (and tested) in one place.
namespace ResultCardFields {

// "Pending", "Running", "Done", "Failed".
QString statusBadgeText(LiveResult::Status status);
// The same, and "Stopped" for an entry the user stopped.
QString statusBadgeText(const LiveResult& entry);
// The card's status: the entry's, or Stopped for an entry the user stopped.
CardStatus::Value status(const LiveResult& entry);

// "1.2s" / "850ms", or empty while there is no latency.
QString latencyText(const LiveResult& entry);

struct TokenFigure {
    QString text;            // empty when there is nothing to show
    bool isEstimate = false; // the "~N in tok" guess of a failed call, shown in the secondary colour
    QString description;     // what the figure says in words, for its tooltip and screen readers
};
// "120/480 tok" ("120 input, 480 output tokens") with both counts; "~120 in tok" ("About 120 input
// tokens, estimated") for a failed call that only has the input estimate.
TokenFigure tokenFigure(const LiveResult& entry);

// The figures of a streamed answer: "thinking 1.10s · first token 0.24s · 52 tok/s", the parts that are
// known; empty for an unstreamed answer, a failure or an older run.
QString speedText(const LiveResult& entry);
// What the answer cost: "$0.0123", "~$0.0123" (estimated tokens), "free" (a local model), or empty when
// it is not known; and the same in words.
Cost::Figure costFigure(const LiveResult& entry);
QString costText(const LiveResult& entry);
QString costDescription(const LiveResult& entry);
// The running line: "Running...", or "Thinking… (1,234 characters)" while a model's thinking streams in.
QString runningText(const LiveResult& entry);

// The first of: "Stopped" (an entry the user stopped), the error text, the answer, the running line, the
// waiting line, "No response".
using Body = CardBody::Value;
Body body(const LiveResult& entry);

// The badge and tooltip of an answer that did not end normally (cut off, refused, filtered, or another
// reason by its name); both empty for a complete answer, a failure or an entry still waiting.
FinishReason::Flag finishFlag(const LiveResult& entry);

// What the judge card says about its verdict, for QML: {warning, agreement, note, titles, dimensions,
// rows: [{name, cells}]}; the texts empty and the lists empty when there is nothing to say.
QVariantMap judgeFindings(const LiveResult& entry);

// The catalogue colour of the provider, or mid grey for a string that names no provider.
QColor providerColor(const QString& provider);

} // namespace ResultCardFields
