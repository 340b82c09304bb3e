#include "store/ConfigNotifier.h"

ConfigNotifier& ConfigNotifier::instance() {
    static ConfigNotifier notifier;
    return notifier;
}
