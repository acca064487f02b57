#pragma once

#include <QString>

#include <optional>

// The code a customer shows at the till: "KVCUST:" immediately followed by the account's id. It
// holds no secret and no expiry: it only names the account. Every reader of a scanned or typed
// code goes through customerIdFrom, so a text that is not a customer code is refused alike.
class CustomerCode
{
public:
    CustomerCode() = delete;

    static QString payloadFor(const QString &userId);
    // The customer id of a scanned or typed text: the text after the last colon, trimmed, when the
    // text starts with the prefix (case-sensitive) and that id is not empty; none otherwise.
    static std::optional<QString> customerIdFrom(const QString &text);
};
