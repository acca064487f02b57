/*
 * Asks for a customer's name and phone and adds them through the shop controller. The static open
 * shows the dialog on the overlay and awaits the value it is closed with: false from Cancel or a
 * blank name, true after a successful save. While the request runs, m_saving is set and both
 * buttons are off; a failure turns them back on with the fields untouched.
 */
#include "presentation/screens/shop/clients_add_dialog.h"

#include "core/utils/app_snackbar.h"
#include "l10n/app_localizations.h"
#include "l10n/texts_common.h"
#include "l10n/texts_shop.h"
#include "presentation/controllers/shop/shop_controller.h"
#include "presentation/errors/friendly_error.h"
#include "presentation/widgets/common/dialog_card.h"
#include "presentation/widgets/common/kv_text_field.h"

#include "kit/guard.h"
#include "kit/overlay.h"
#include "kit/spawn.h"

#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

ClientsAddDialog::ClientsAddDialog(ShopController &controller, QWidget *parent)
    : QWidget(parent), m_controller(&controller)
{
    setObjectName(QStringLiteral("clientsAddDialog"));
    const AppLocalizations &l = AppLocalizations::current();
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    auto *card = new DialogCard(Texts::addCustomer(l));
    m_name = new KvTextField(Texts::customerName(l));
    m_name->setObjectName(QStringLiteral("addClientName"));
    card->addContent(m_name);
    KvTextFieldOptions phone;
    phone.keyboardType = KvKeyboardType::phone;
    phone.textDirection = Qt::LeftToRight;
    m_phone = new KvTextField(Texts::phoneNumberOptional(l), phone);
    m_phone->setObjectName(QStringLiteral("addClientPhone"));
    card->addContent(m_phone);
    m_cancel = card->addTextAction(Texts::cancel(l));
    m_cancel->setObjectName(QStringLiteral("addClientCancel"));
    connect(m_cancel, &QPushButton::clicked, this, [this] {
        if (!m_saving)
            kit::Overlay::close(this, false);
    });
    m_save = card->addRaisedAction(Texts::save(l));
    m_save->setObjectName(QStringLiteral("addClientSave"));
    connect(m_save, &QPushButton::clicked, this, [this] { kit::spawn(save(), "add offline customer"); });
    column->addWidget(card);
}

QCoro::Task<bool> ClientsAddDialog::open(ShopController &controller)
{
    // An answer that holds no value also reads as false, so only the close after a successful save
    // counts as added.
    const QVariant answer = co_await kit::Overlay::instance().dialog(new ClientsAddDialog(controller));
    co_return answer.toBool();
}

QCoro::Task<> ClientsAddDialog::save()
{
    // This method is public and can be called without the button, so the flag, not just the
    // disabled button, keeps a second call from adding the customer twice.
    if (m_saving)
        co_return;
    const QString name = m_name->text().trimmed();
    // Without a shop (its session ended) there is nowhere to add the customer.
    if (name.isEmpty() || !m_controller) {
        kit::Overlay::close(this, false);
        co_return;
    }
    const AppLocalizations &l = AppLocalizations::current();
    // The dialog may be destroyed during the await below; after it, members are touched only once
    // this guard has been asked.
    const kit::Guard self(this);
    m_saving = true;
    m_save->setEnabled(false);
    m_cancel->setEnabled(false);
    try {
        co_await m_controller->addOfflineCustomer(name, m_phone->text().trimmed());
    } catch (const std::exception &error) {
        // Shown before the guard is asked: the message needs nothing of the dialog, so a failure
        // is told even when the dialog is gone.
        AppSnackbar::error(friendlyError(error));
        if (!self)
            co_return;
        m_saving = false;
        m_save->setEnabled(true);
        m_cancel->setEnabled(true);
        co_return;
    }
    AppSnackbar::success(Texts::success(l));
    if (self)
        kit::Overlay::close(this, true);
}
