#pragma once

#include "data/models/book_event_model.h"
#include "data/models/debt_model.h"
#include "data/models/order_model.h"
#include "data/models/payment_proof_model.h"

#include <QList>

// The customer's whole history with one shop, each list newest first.
struct CustomerShopLog
{
    QList<DebtModel> debts;
    // The book's events as they were read.
    QList<BookEventModel> logs;
    QList<OrderModel> orders;
    QList<PaymentProofModel> payments;
};
