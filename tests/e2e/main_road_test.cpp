// A shop and a customer who have never met go the whole way through the real screens against
// one backend, switching users by the app's own logout and sign-in; once in each language.
#include "main_road.h"

namespace e2e {
namespace {

struct Step
{
    const char *what;
    void (MainRoad::*run)();
};

TEST_P(MainRoad, AShopAndACustomerGoTheWholeWay)
{
    const Step steps[] = {
        {"the shop registers, opens, stocks its shelves and reads its code",
         &MainRoad::shopRegistersAndStocks},
        {"the customer registers, joins by the code and asks for a credit book",
         &MainRoad::customerJoinsAndAsksCredit},
        {"the shop grants the book with a limit; the customer finds it", &MainRoad::shopGrantsCredit},
        {"the customer orders, part by transfer and part on credit; the shop finds it",
         &MainRoad::customerOrdersHalfOnCredit},
        {"the shop prepares against the clock and prints; the customer confirms and rates",
         &MainRoad::shopPreparesAndCustomerRates},
        {"the shop sells at the counter on credit and to a walk-in buyer", &MainRoad::shopSellsAtTheCounter},
        {"the customer repays part by transfer; the shop confirms; the books agree",
         &MainRoad::customerRepaysAndBooksAgree},
        {"a chat with a picture, a loss, an expense and a suspended conversation",
         &MainRoad::chatLossAndExpense},
        {"a weighed sale priced with a decimal comma, part cash part credit, repaid to exactly zero",
         &MainRoad::weighedSaleRepaidToZero},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.what);
        (this->*step.run)();
        if (HasFatalFailure())
            return;
    }
}

INSTANTIATE_TEST_SUITE_P(Languages, MainRoad, ::testing::Values("fr", "ar"),
                         [](const ::testing::TestParamInfo<const char *> &info) {
                             return std::string(info.param);
                         });

} // namespace
} // namespace e2e
