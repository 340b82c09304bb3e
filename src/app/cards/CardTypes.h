#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

// What a card of the strip is, how its model's call stands and what its body shows, as the card roles give
// them and QML reads them: `CardKind.Result`, `CardStatus.Running`, `CardBody.Response`.

namespace CardKind {
Q_NAMESPACE
QML_ELEMENT
enum Value { Radar, Metrics, Divergence, Result };
Q_ENUM_NS(Value)
} // namespace CardKind

namespace CardStatus {
Q_NAMESPACE
QML_ELEMENT
// Stopped: the user stopped the run before this call ended.
enum Value { Pending, Running, Completed, Failed, Stopped };
Q_ENUM_NS(Value)
} // namespace CardStatus

namespace CardBody {
Q_NAMESPACE
QML_ELEMENT
// None: the call ended without an answer or an error to show.
enum Value { Stopped, Error, Response, Running, Waiting, None };
Q_ENUM_NS(Value)
} // namespace CardBody
