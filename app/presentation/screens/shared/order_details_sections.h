#pragma once

#include "data/models/order_model.h"
#include "data/models/payment_proof_model.h"

#include <QString>

#include <optional>

class AppLocalizations;
class OrderDetailsCard;
class QHBoxLayout;
class QLabel;
class QWidget;

// The order details' cards that only show the order: status, lines, payment and cancellation.
class OrderDetailsSections
{
public:
    OrderDetailsSections() = delete;

    // The payment mode's text, by the tests in order: partial, on credit, cash.
    static QString paymentMode(const OrderModel &order, const AppLocalizations &l10n);
    static bool isPartial(const OrderModel &order);
    // The bank's name, `separator`, then the account's phone, each isolated.
    static QString bankLine(const QString &bank, const QString &phone, const QString &separator);

    static OrderDetailsCard *status(const OrderModel &order);
    static OrderDetailsCard *lines(const OrderModel &order, const QString &documentLanguage,
                                   const AppLocalizations &l10n);
    static OrderDetailsCard *payment(const OrderModel &order, const std::optional<PaymentProofModel> &proof,
                                     const AppLocalizations &l10n, QWidget *screen);
    // None unless the order is cancelled or withdrawn with a reason.
    static OrderDetailsCard *cancellation(const OrderModel &order, const AppLocalizations &l10n);

    // A label in a text style, with an optional colour and weight.
    static QLabel *label(const QString &text, int pixelSize, int weight, const QColor &color);
    // An icon glyph of the Material font at `size` in `color`.
    static QLabel *icon(char16_t glyph, int size, const QColor &color);
};
