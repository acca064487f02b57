/*
 * Lets a shop read, edit and save its bank numbers, one field per bank. The widget shows a
 * spinner, a failure note or the form according to its state, and `load()` moves it between them.
 * `m_filled` holds the numbers the fields were last matched to, and comparing it with the typed
 * text tells which ones the shop changed. A save asks for the owner's PIN, reads the stored
 * numbers afresh, merges the changes into them and sends the whole set. After every await the code
 * checks again that the objects it needs still exist.
 */
#include "presentation/screens/shop/shop_bank_numbers.h"

#include "core/theme/app_style.h"
#include "core/theme/app_theme.h"
#include "core/utils/app_snackbar.h"
#include "data/models/banks.h"
#include "l10n/texts_common.h"
#include "l10n/texts_shop.h"
#include "presentation/controllers/auth/auth_controller.h"
#include "presentation/controllers/shop/shop_controller.h"
#include "presentation/errors/friendly_error.h"
#include "presentation/widgets/common/app_button.h"
#include "presentation/widgets/common/kv_text_field.h"
#include "presentation/widgets/common/owner_pin_dialog.h"
#include "presentation/widgets/common/progress_spinner.h"
#include "presentation/widgets/common/read_failure_note.h"
#include "presentation/widgets/common/section_title.h"

#include "kit/guard.h"
#include "kit/spawn.h"

#include <QFrame>
#include <QLabel>
#include <QVBoxLayout>

ShopBankNumbers::ShopBankNumbers(QPointer<ShopController> shop, QPointer<AuthController> auth,
                                 QWidget *parent)
    : QWidget(parent), m_shop(std::move(shop)), m_auth(std::move(auth))
{
    setObjectName(QStringLiteral("bankSection"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    auto *divider = new QFrame;
    divider->setFixedHeight(1);
    divider->setProperty("variant", QStringLiteral("divider"));
    column->addWidget(divider);
    column->addWidget(
        new SectionTitle(Texts::bankAccountNumbers(), QStringLiteral("shop_bank_numbers"), TextSize::lead));
    auto *hint = new QLabel(Texts::enterBankNumbersHint());
    hint->setTextFormat(Qt::PlainText);
    hint->setWordWrap(true);
    AppStyle::setText(hint, TextSize::note, TextTone::inkMuted);
    column->addWidget(hint);

    m_reading = new QWidget;
    m_reading->setObjectName(QStringLiteral("bankNumbersReading"));
    auto *reading = new QVBoxLayout(m_reading);
    reading->setContentsMargins(0, 8, 0, 8);
    reading->addWidget(new ProgressSpinner(28, 3, AppTheme::accentStrong()), 0, Qt::AlignCenter);
    column->addWidget(m_reading);

    m_failure = new ReadFailureNote(Texts::bankNumbersUnavailable());
    // The callbacks below copy this guard instead of capturing `this`, so one that runs after the
    // section is destroyed does nothing.
    const kit::Guard self(this);
    connect(m_failure, &ReadFailureNote::tryAgainAsked, this, [self] {
        if (self)
            kit::spawn(self->load(), "profile bank numbers");
    });
    column->addWidget(m_failure);

    m_form = new QWidget;
    auto *form = new QVBoxLayout(m_form);
    form->setContentsMargins(0, 0, 0, 0);
    form->setSpacing(10);
    // Each key in `Banks::keys()` needs a field from this loop, because filling, comparing and
    // saving dereference the looked-up field without a null check.
    for (const Bank &bank : Banks::all()) {
        KvTextFieldOptions options;
        options.hint = Texts::transferSourceNumber();
        options.keyboardType = KvKeyboardType::phone;
        // Keeps the digits in left-to-right order when the interface runs right to left.
        options.textDirection = Qt::LeftToRight;
        auto *field = new KvTextField(bank.label, options);
        field->setObjectName(QStringLiteral("bank_") + bank.key);
        m_fields.insert(bank.key, field);
        form->addWidget(field);
    }
    m_save = new AppButton(Texts::saveNumbers(), [self] {
        if (self)
            kit::spawn(self->save(), "profile bank save");
    });
    m_save->setObjectName(QStringLiteral("saveBanksButton"));
    form->addWidget(m_save);
    column->addWidget(m_form);
    // Nothing is read yet: the spinner stays until someone calls `load()`.
    setState(State::reading);
}

// Exactly one of the three parts is visible in any state.
void ShopBankNumbers::setState(State state)
{
    m_state = state;
    m_reading->setVisible(state == State::reading);
    m_failure->setVisible(state == State::failed);
    m_form->setVisible(state == State::read);
}

void ShopBankNumbers::setSaving(bool saving)
{
    m_saving = saving;
    m_save->setLoading(saving);
}

QCoro::Task<> ShopBankNumbers::load()
{
    QPointer<ShopController> shop = m_shop;
    // A reload during a save would overwrite the typed text and the baseline that the save still
    // compares against.
    if (!shop || m_saving)
        co_return;
    const kit::Guard self(this);
    setState(State::reading);
    try {
        co_await shop->loadBankNumbers();
    } catch (...) {
        // Said by the note, whose button reads again.
        if (self)
            setState(State::failed);
        co_return;
    }
    // Either object may have gone during the read, and `shop` is dereferenced next.
    if (!self || !shop)
        co_return;
    fill(shop->bankNumbers());
    setState(State::read);
}

// Resets both the fields and the baseline, so right after it no number counts as changed. A bank
// missing from `numbers` gets an empty field.
void ShopBankNumbers::fill(const QMap<QString, QString> &numbers)
{
    m_filled.clear();
    for (const QString &key : Banks::keys()) {
        m_filled.insert(key, numbers.value(key).trimmed());
        m_fields.value(key)->setText(numbers.value(key));
    }
}

bool ShopBankNumbers::changedByShop(const QString &key) const
{
    // Both sides are trimmed, so stray spaces are no change: "123 " against a baseline of "123"
    // counts as untouched. Clearing a field does count.
    return m_fields.value(key)->text().trimmed() != m_filled.value(key);
}

// Suppose the form was filled with A=11 and B=22, the shop typed A=15, and B has since been stored
// as 30. The result is A=15 and B=30; sending the field's 22 would undo the newer number.
QMap<QString, QString> ShopBankNumbers::toSend(const QMap<QString, QString> &stored) const
{
    QMap<QString, QString> accounts;
    for (const QString &key : Banks::keys())
        accounts.insert(key, changedByShop(key) ? m_fields.value(key)->text().trimmed()
                                                : stored.value(key).trimmed());
    return accounts;
}

// Text typed while the save ran differs from the old baseline, so it is kept. An untouched field
// showing 22 switches to 30 if 30 was sent.
void ShopBankNumbers::saved(const QMap<QString, QString> &sent)
{
    for (const QString &key : Banks::keys()) {
        if (!changedByShop(key))
            m_fields.value(key)->setText(sent.value(key));
    }
    // Must come after the loop, which still needs the old baseline to tell changed fields from
    // untouched ones.
    m_filled = sent;
}

QCoro::Task<> ShopBankNumbers::save()
{
    // Only a form that was filled from a successful read may be saved; its baseline means nothing
    // before that.
    if (m_saving || m_state != State::read || !m_auth || !m_shop)
        co_return;
    const kit::Guard self(this);
    const std::optional<QString> pin = co_await askOwnerPin(this);
    QPointer<ShopController> shop = m_shop;
    QPointer<AuthController> auth = m_auth;
    // `m_saving` is tested a second time because it is not set while the PIN is being asked, so
    // another save could have begun meanwhile. No PIN means nothing is sent.
    if (!pin || !self || !shop || !auth || m_saving)
        co_return;
    setSaving(true);
    // Read again at the last moment: what is stored now is sent for the numbers the shop left alone.
    QMap<QString, QString> stored;
    try {
        co_await shop->loadBankNumbers();
        if (shop)
            stored = shop->bankNumbers();
    } catch (...) {
        // Nothing is sent from numbers that could not be read; the typed text stays for another try.
        if (self) {
            setSaving(false);
            AppSnackbar::error(friendlyError(std::current_exception()));
        }
        co_return;
    }
    if (!self || !shop || !auth)
        co_return;
    // The fields are read here, after the fresh read, so edits made up to this moment are
    // included.
    const QMap<QString, QString> accounts = toSend(stored);
    const std::optional<Failure> error = co_await auth->setBankAccounts(accounts, *pin);
    if (!self)
        co_return;
    // This call hands back its failure as a value, while the reads above throw. On failure the
    // fields and baseline stay untouched, so the next save sends the same changes.
    if (error) {
        AppSnackbar::error(friendlyError(*error));
    } else {
        saved(accounts);
        bool reloaded = true;
        try {
            if (shop)
                co_await shop->loadBankNumbers();
        } catch (...) {
            // The numbers are saved; the controller's copy catches up on its next read.
            reloaded = false;
        }
        if (!self)
            co_return;
        if (reloaded)
            AppSnackbar::success(Texts::success());
    }
    setSaving(false);
}
