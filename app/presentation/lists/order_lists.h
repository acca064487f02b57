#pragma once

#include "core/utils/date_range.h"
#include "data/models/order_model.h"

#include <QList>

#include <optional>

// The parts of an order list every orders screen shows (the shop's and the customer's): the
// orders under way, and the finished ones of a period. Both keep the order they are given.
namespace OrderLists {

// Not yet completed, cancelled or withdrawn.
QList<OrderModel> active(const QList<OrderModel> &orders);
// Made within `period` (every order without one).
QList<OrderModel> inPeriod(const QList<OrderModel> &orders, const std::optional<DateRange> &period);

} // namespace OrderLists
