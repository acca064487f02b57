#pragma once

#include "data/models/shop_model.h"

#include <QString>

#include <optional>

// The shop's name as its loaded row has it; empty before the row is read.
inline QString shopNameOf(const std::optional<ShopModel> &shop)
{
    return shop ? shop->shopName() : QString();
}
