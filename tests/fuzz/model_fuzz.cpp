// Fuzz target for the row models: arbitrary bytes, parsed as JSON, go to every fromMap. A row may
// be refused with ModelFormatError; anything else (a crash, another exception, undefined
// behaviour under the sanitizers) is a fault.

#include "data/models/debt_model.h"
#include "data/models/debt_request_model.h"
#include "data/models/expense_model.h"
#include "data/models/json_reader.h"
#include "data/models/loss_model.h"
#include "data/models/message_model.h"
#include "data/models/notification_model.h"
#include "data/models/offline_customer_model.h"
#include "data/models/order_model.h"
#include "data/models/payment_proof_model.h"
#include "data/models/product_model.h"
#include "data/models/shop_customer_model.h"
#include "data/models/shop_model.h"
#include "data/models/top_customer_stat.h"
#include "data/models/top_product_stat.h"
#include "data/models/user_model.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>

#include <cstddef>
#include <cstdint>

namespace {

// Reading the derived values makes the fuzzer reach the arithmetic and time rules too.
const QDateTime &fixedNow()
{
    static const QDateTime now(QDate(2024, 6, 1), QTime(12, 0), Qt::UTC);
    return now;
}

void touch(const UserModel &m)
{
    (void)m.isShop(), (void)m.needsEmailVerification(), (void)m.isActivelyBanned(fixedNow());
    (void)m.nextUsernameChangeAt(fixedNow());
}

void touch(const ShopModel &m)
{
    (void)m.copyWith(!m.isOpen());
}

void touch(const ShopCustomerModel &m)
{
    (void)m.creditRemaining(), (void)m.creditExpired(fixedNow()), (void)m.isOnline(fixedNow());
    (void)m.withBalance(m.creditLimit()).creditRemaining();
}

void touch(const OfflineCustomerModel &m)
{
    (void)m.copyWith(m.creditLimit() * 2_dec, true, m.creditLimit()).creditRemaining();
    (void)m.creditExpired(fixedNow());
}

void touch(const ProductModel &m)
{
    (void)QJsonDocument(m.toMap()).toJson();
    (void)m.qtyStep(), (void)m.effectivePrice(), (void)m.isExpired(fixedNow()), (void)m.localName("ar");
}

void touch(const OrderModel &m)
{
    (void)m.isHistory(), (void)m.paidAmount(), (void)m.displayCustomerName();
    (void)OrderModel::statusLabel(m.status(), m.isCredit(), true);
    for (const OrderItemModel &item : m.orderItems())
        (void)item.localName("fr");
}

void touch(const PaymentProofModel &m)
{
    (void)m.isOrder(), (void)m.isPending(), (void)m.isRejected();
}

void touch(const NotificationModel &m)
{
    (void)m.copyWith(!m.isRead());
}

void touch(const TopProductStat &m)
{
    (void)m.nameFor("ar"), (void)m.nameFor("fr");
}

template<class T>
void touch(const T &)
{
}

template<class Model>
void feed(const QJsonObject &row)
{
    try {
        touch(Model::fromMap(row));
    } catch (const ModelFormatError &) {
        // A refused row is a normal outcome.
    }
}

void feedAll(const QJsonObject &row)
{
    feed<UserModel>(row);
    feed<ShopModel>(row);
    feed<ShopCustomerModel>(row);
    feed<OfflineCustomerModel>(row);
    feed<ProductModel>(row);
    feed<OrderItemModel>(row);
    feed<OrderModel>(row);
    feed<PaymentProofModel>(row);
    feed<DebtModel>(row);
    feed<DebtRequestModel>(row);
    feed<MessageModel>(row);
    feed<NotificationModel>(row);
    feed<ExpenseModel>(row);
    feed<LossModel>(row);
    feed<TopCustomerStat>(row);
    feed<TopProductStat>(row);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QJsonDocument doc =
        QJsonDocument::fromJson(QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size)));
    if (doc.isObject()) {
        feedAll(doc.object());
    } else if (doc.isArray()) {
        for (const QJsonValue &v : doc.array()) {
            if (v.isObject())
                feedAll(v.toObject());
        }
    }
    // Also every timestamp form the readers might meet, straight from the raw text.
    if (size < 64)
        (void)parseIsoTimestamp(QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size)));
    return 0;
}
