#pragma once

#include <QString>

#include <optional>

// How a sale or an order is paid ("p_payment_kind" of the sale and order procedures): all in
// cash, all on the buyer's credit book, or cash plus the rest on the book (sales only).
enum class SalePayment { Cash, Debt, Part };

// The procedures' spelling.
QString salePaymentName(SalePayment payment);
// None for any other text.
std::optional<SalePayment> parseSalePayment(const QString &text);
