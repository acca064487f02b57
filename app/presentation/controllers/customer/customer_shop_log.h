#pragma once

#include "data/models/debt_model.h"
#include "data/models/order_model.h"
#include "data/models/payment_proof_model.h"

#include <QJsonObject>
#include <QList>

// The customer's whole history with one shop, each list newest first.
struct CustomerShopLog
{
    QList<DebtModel> debts;
    // Rows of "customer_logs" as they were read.
    QList<QJsonObject> logs;
    QList<OrderModel> orders;
    QList<PaymentProofModel> payments;
};
