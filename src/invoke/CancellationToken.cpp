#include "invoke/CancellationToken.h"

void CancellationSignal::cancel() {
    if (m_cancelled)
        return;
    m_cancelled = true;
    emit cancelled();
}

void CancellationToken::throwIfCancelled() const {
    if (isCancelled())
        throw CancellationError();
}
