#pragma once

#include <QString>

// One message of a conversation. The role word goes on the wire unchanged.
struct ChatMessage {
    QString role;
    QString content;

    bool operator==(const ChatMessage&) const = default;
};
