/*
 * Awaits a print task and turns what it throws into an error bar, so a caller awaiting this one
 * sees no std::exception from the print.
 */
#include "presentation/printing/print_report.h"

#include "core/utils/app_snackbar.h"
#include "l10n/texts_common.h"
#include "presentation/errors/friendly_error.h"
#include "presentation/printing/receipt_service.h"

QCoro::Task<> printReporting(QCoro::Task<> print)
{
    try {
        co_await std::move(print);
    } catch (const ReceiptService::NothingToPrint &) {
        AppSnackbar::error(Texts::nothingToPrint());
    } catch (const std::exception &error) {
        AppSnackbar::error(friendlyError(error));
    }
}
