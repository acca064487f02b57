#pragma once

#include "presentation/screens/shop/ranking_screen.h"

// The payment chips both rankings show, and the customers' kind chips.
RankingScreen::Filter paymentFilter();
RankingScreen::Filter customerKindFilter();
