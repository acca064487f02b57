#pragma once

#include <QString>

// Every status the backend stores on an order; Unknown is anything else (a newer backend's
// status), which views show as its raw text.
enum class OrderStatus { Pending, Accepted, Preparing, Ready, Completed, Cancelled, Withdrawn, Unknown };

OrderStatus parseOrderStatus(const QString &text);
// The backend's spelling; empty for Unknown.
QString orderStatusName(OrderStatus status);
