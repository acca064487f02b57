#pragma once

#include <QCoroTask>
#include <QString>

#include <optional>

// The small dialogs of the shop's profile, each answering through its task; a tap outside counts
// as cancelling. Texts follow the interface language.
class ShopProfileDialogs
{
public:
    ShopProfileDialogs() = delete;

    // "ar" or "fr", none when dismissed.
    static QCoro::Task<std::optional<QString>> chooseLanguage();

    enum class StaffPinAction { None, Disable, Set };
    // The staff code's explanation with its buttons; "Désactiver" only when a code exists.
    static QCoro::Task<StaffPinAction> manageStaffPin(bool hasStaffPin);

    // Six digits, or none when cancelled; anything else keeps the dialog open.
    static QCoro::Task<std::optional<QString>> askNewStaffPin();

    // A question with "Annuler" and a red confirming button; answers whether it was confirmed.
    static QCoro::Task<bool> confirm(QString title, QString text, QString confirmLabel);
};
