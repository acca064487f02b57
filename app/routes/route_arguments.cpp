/*
 * Reads loosely typed JSON into the route argument structs, one fromData for each struct. Each
 * wraps the object in a DataKeys and reads its keys through it; a bad key is only noted there and
 * reading goes on with a default. The verdict is taken once, after the last read, through keptIf
 * or a direct ok() test, so a read added after that test would go unchecked.
 */
#include "routes/route_arguments.h"

#include <QJsonValue>

namespace {

// The data's keys as a route argument reads them: a key of the wrong type refuses the whole data.
class DataKeys
{
public:
    explicit DataKeys(const QJsonObject &data) : m_data(data) {}

    bool ok() const { return m_ok; }

    QString requiredText(const char *key) { return read(key, QJsonValue::String, true).toString(); }
    // An absent key and one of the wrong type both give nullopt; only ok() tells them apart. An
    // empty string counts as present.
    std::optional<QString> optText(const char *key)
    {
        const QJsonValue value = read(key, QJsonValue::String, false);
        return value.isString() ? std::optional(value.toString()) : std::nullopt;
    }
    QJsonObject requiredObject(const char *key) { return read(key, QJsonValue::Object, true).toObject(); }
    bool optBool(const char *key) { return read(key, QJsonValue::Bool, false).toBool(); }

private:
    QJsonValue read(const char *key, QJsonValue::Type type, bool required)
    {
        const QString name = QString::fromLatin1(key);
        // Only an absent optional key is forgiven. A required one goes on to value(), which gives
        // Undefined, matches no asked type and fails. An optional key holding JSON null is
        // present, so it fails too.
        if (!required && !m_data.contains(name))
            return {};
        const QJsonValue value = m_data.value(name);
        if (value.type() != type) {
            // Never set back to true, so one bad key outweighs any good ones read later.
            m_ok = false;
            return {};
        }
        return value;
    }

    // A reference, so the reader must not outlive the object it was given.
    const QJsonObject &m_data;
    bool m_ok = true;
};

template<typename Args> std::optional<Args> keptIf(const DataKeys &keys, Args args)
{
    if (!keys.ok())
        return std::nullopt;
    return args;
}

} // namespace

std::optional<RegisterProfileArgs> RegisterProfileArgs::fromData(const QJsonObject &data)
{
    DataKeys keys(data);
    RegisterProfileArgs args;
    // Anything but a shop registers a customer.
    args.role = parseUserRole(keys.optText("role").value_or(QString())).value_or(UserRole::Customer);
    return keptIf(keys, args);
}

std::optional<EmailVerifyArgs> EmailVerifyArgs::fromData(const QJsonObject &data)
{
    DataKeys keys(data);
    EmailVerifyArgs args;
    args.purpose = keys.optText("purpose").value_or(QString());
    args.ownerPin = keys.optText("ownerPin");
    // An empty PIN counts as none: {"ownerPin": ""} gives the same argument as no key at all.
    if (args.ownerPin && args.ownerPin->isEmpty())
        args.ownerPin.reset();
    return keptIf(keys, args);
}

std::optional<OrdersArgs> OrdersArgs::fromData(const QJsonObject &data)
{
    DataKeys keys(data);
    OrdersArgs args;
    args.openHistory = keys.optBool("openHistory");
    args.highlightOrderId = keys.optText("highlightOrderId");
    return keptIf(keys, args);
}

std::optional<ShopChatArgs> ShopChatArgs::fromData(const QJsonObject &data)
{
    DataKeys keys(data);
    ShopChatArgs args;
    args.customerId = keys.requiredText("customer_id");
    args.customerName = keys.optText("customer_name").value_or(QString());
    return keptIf(keys, args);
}

std::optional<CustomerChatArgs> CustomerChatArgs::fromData(const QJsonObject &data)
{
    DataKeys keys(data);
    CustomerChatArgs args;
    args.shopId = keys.requiredText("shop_id");
    args.shopName = keys.optText("shop_name").value_or(QString());
    return keptIf(keys, args);
}

std::optional<DebtsArgs> DebtsArgs::fromData(const QJsonObject &data)
{
    DataKeys keys(data);
    DebtsArgs args;
    const QString tab = keys.optText("tab").value_or(QString());
    // Any other text, such as "old", keeps the default Outstanding tab and does not refuse the
    // data.
    if (tab == QLatin1String("settled"))
        args.tab = Tab::Settled;
    else if (tab == QLatin1String("pending"))
        args.tab = Tab::Pending;
    return keptIf(keys, args);
}

std::optional<JoinPreviewArgs> JoinPreviewArgs::fromData(const QJsonObject &data)
{
    DataKeys keys(data);
    JoinPreviewArgs args;
    args.code = keys.requiredText("code");
    const QJsonObject preview = keys.requiredObject("preview");
    args.isQr = keys.optBool("isQr");
    // Tested before parsing, since a missing preview reads as an empty object that should not
    // reach fromMap.
    if (!keys.ok())
        return std::nullopt;
    // A preview that does not read as one refuses the data, as a key of another type does.
    try {
        args.preview = ShopPreviewModel::fromMap(preview);
    } catch (const ModelFormatError &) {
        return std::nullopt;
    }
    return args;
}
