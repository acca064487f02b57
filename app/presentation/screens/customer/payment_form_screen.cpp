/*
 * Builds the form by which a customer reports a bank transfer for an order or a debt, or edits
 * such a report, and sends it. The PaymentRequest fills the members first, then the build methods
 * create the widgets, and the refresh methods derive what is shown from the members, so a change
 * sets its member before it calls the matching refresh. Sending runs from _submit() through
 * firstRefusal() and PaymentSubmission to showOutcome(). Reading the banks, picking a picture and
 * sending are coroutines that can outlast the form, which is why they test for it after a wait.
 */
#include "presentation/screens/customer/payment_form_screen.h"

#include "core/navigation/route_names.h"
#include "core/theme/app_style.h"
#include "core/theme/app_theme.h"
#include "core/utils/app_snackbar.h"
#include "core/utils/decimal.h"
#include "core/utils/fmt.h"
#include "data/models/banks.h"
#include "l10n/app_localizations.h"
#include "l10n/texts_common.h"
#include "l10n/texts_customer.h"
#include "l10n/texts_shop.h"
#include "presentation/controllers/customer/customer_controller.h"
#include "presentation/controllers/session/session.h"
#include "presentation/errors/friendly_error.h"
#include "presentation/screens/customer/payment_form_screen_receipt_box.h"
#include "presentation/screens/shared/photo_picker.h"
#include "presentation/widgets/common/app_button.h"
#include "presentation/widgets/common/back_header.h"
#include "presentation/widgets/common/chip_row.h"
#include "presentation/widgets/common/decimal_field.h"
#include "presentation/widgets/common/help_mark.h"
#include "presentation/widgets/common/icon_button.h"
#include "presentation/widgets/common/kv_text_field.h"
#include "presentation/widgets/common/material_icon.h"
#include "presentation/widgets/common/read_failure_note.h"

#include "kit/guard.h"
#include "kit/navigate.h"
#include "kit/router.h"
#include "kit/spawn.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

Q_LOGGING_CATEGORY(lcPaymentForm, "korvani.customer.payment")

namespace {

constexpr char16_t kCopy = 0xE14D;

// Plain text format keeps Qt from reading markup into the text it is given.
QLabel *sectionLabel(const QString &text)
{
    auto *label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    AppStyle::setText(label, TextSize::label, TextWeight::bold, TextTone::ink);
    return label;
}

// The object name is what finds this chip; its checked state is set later by refreshAmount(), not
// here.
QPushButton *chip(const QString &name, const QString &text)
{
    QPushButton *button = ChipRow::optionChip(text);
    button->setObjectName(name);
    return button;
}

} // namespace

// The request is moved into m_request, so the body reads m_request and not the emptied parameter.
// The widgets are created from top to bottom in the order they appear, and the refresh calls come
// last because they touch widgets from several build methods.
PaymentScreen::PaymentScreen(Session &session, PaymentRequest request, QWidget *parent)
    : QWidget(parent), m_session(&session), m_controller(session.customer()), m_request(std::move(request))
{
    setObjectName(QStringLiteral("PaymentScreen"));
    setAttribute(Qt::WA_StyledBackground);
    AppStyle::setPage(this, PageFill::surface, PageParts::scrolled);
    m_shopId = m_request.shopId;
    m_proofId = m_request.proofId;
    m_amount = m_request.amount;
    m_creditAvailable = m_request.creditAvailable;
    m_creditRemaining = m_request.creditRemaining;
    m_submission = new PaymentSubmission(m_request, this);
    m_editing = m_request.editing;
    m_bank = m_request.bank;
    const AppLocalizations &l = AppLocalizations::current();

    m_header =
        new BackHeader(Texts::paymentMethodTitle(l), {new HelpMark(QStringLiteral("customer_pay"), 20)});

    auto *form = new QWidget;
    auto *column = new QVBoxLayout(form);
    column->setContentsMargins(16, 16, 16, 24);
    column->setSpacing(12);
    column->addWidget(buildSummary(l));
    // At the top, where it is seen at once after a failed receipt.
    m_waitingNotice = new QLabel(Texts::orderSavedReceiptNotSent(l));
    m_waitingNotice->setTextFormat(Qt::PlainText);
    m_waitingNotice->setObjectName(QStringLiteral("paymentOrderWaiting"));
    m_waitingNotice->setWordWrap(true);
    m_waitingNotice->setStyleSheet(
        AppStyle::text(TextSize::note, TextWeight::medium, AppTheme::warning()) +
        QStringLiteral(" background: %1; border-radius: 8px; padding: 10px;").arg(AppTheme::white().name()));
    m_waitingNotice->hide();
    column->addWidget(m_waitingNotice);
    // Paying in part is offered only for an order with credit available. In other cases the chips
    // are not built, and refreshAmount() tests for that.
    if (isOrder() && m_creditAvailable)
        column->addLayout(buildChips(l));
    column->addWidget(sectionLabel(Texts::chooseBank(l)));
    column->addWidget(buildBankChoice(l));
    column->addWidget(buildNumberPanel(l));
    buildAmountFields(column, l);
    column->addWidget(sectionLabel(Texts::uploadPaymentReceipt(l)));
    // Starts with the picture already stored for the request, if there is one. Until a new file is
    // picked this is display only: m_receipt is not set from it.
    m_receiptBox =
        new PaymentReceiptBox(m_request.imageUrl.value_or(QString()), Texts::transferReceiptPhoto(l),
                              [this] { kit::spawn(_pickImage(), "receipt pick"); });
    column->addWidget(m_receiptBox);
    buildActions(column, l);
    column->addStretch(1);

    auto *scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(form);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(m_header);
    outer->addWidget(scroll, 1);

    // Runs once the sender field and receipt box exist, since it writes to both, and before
    // refreshBanks(), which shows the bank it may have set.
    offerReceiptGiven();
    refreshAmount();
    refreshBanks();
    if (!m_shopId.isEmpty())
        kit::spawn(loadBanks(), "shop bank numbers");
    if (m_request.payDebtFirst) {
        // After the first frame, and only while the form is open (the context object).
        QMetaObject::invokeMethod(
            this, [] { AppSnackbar::info(Texts::payCurrentDebtToContinue(AppLocalizations::current())); },
            Qt::QueuedConnection);
    }
}

// Offers again what was given earlier for the same order, as the controller remembers it. It fills
// gaps only: a bank or sender number that came with the request is kept. Edits, debts and requests
// without an order id are left alone.
void PaymentScreen::offerReceiptGiven()
{
    if (isEdit() || !isOrder() || !m_request.orderId)
        return;
    const std::optional<CustomerController::ReceiptGiven> given =
        m_controller ? m_controller->receiptGiven(*m_request.orderId) : std::nullopt;
    if (!given)
        return;
    if (!m_bank && !given->bank.isEmpty())
        m_bank = given->bank;
    if (m_sender->text().isEmpty())
        m_sender->setText(given->sender);
    // A picture no longer on the disk is picked again.
    if (!given->receipt.isEmpty() && QFileInfo::exists(given->receipt)) {
        // The path goes to two places: m_receipt is what gets sent, the box is what the customer
        // sees.
        m_receipt = given->receipt;
        m_receiptBox->setFile(given->receipt);
    }
}

// Shows m_amount, the whole sum of the request, and not what is typed below; with a part payment
// of 30 out of 100 it still reads 100.
QWidget *PaymentScreen::buildSummary(const AppLocalizations &l)
{
    auto *summary = new QFrame;
    summary->setObjectName(QStringLiteral("paymentSummary"));
    AppStyle::setBox(summary, BoxFill::white, 12, BoxBorder::outline);
    auto *summaryRow = new QHBoxLayout(summary);
    summaryRow->setContentsMargins(16, 14, 16, 14);
    m_summaryLabel = new QLabel(isOrder() ? Texts::totalSum(l) : Texts::pay(l));
    m_summaryLabel->setTextFormat(Qt::PlainText);
    AppStyle::setText(m_summaryLabel, TextSize::lead, TextTone::inkMuted);
    // The amount as it will be recorded, the same the amount field is filled with.
    m_summaryAmount = new QLabel(Fmt::exactMoney(m_amount));
    m_summaryAmount->setTextFormat(Qt::PlainText);
    m_summaryAmount->setObjectName(QStringLiteral("paymentSummaryAmount"));
    AppStyle::setText(m_summaryAmount, TextSize::title, TextWeight::bold, TextTone::success);
    summaryRow->addWidget(m_summaryLabel);
    summaryRow->addStretch(1);
    summaryRow->addWidget(m_summaryAmount);
    return summary;
}

// The clicks go through choose(), which sets the checked state of both chips together, so exactly
// one is marked after each click.
QHBoxLayout *PaymentScreen::buildChips(const AppLocalizations &l)
{
    auto *chips = new QHBoxLayout;
    chips->setSpacing(8);
    m_fullChip = chip(QStringLiteral("paymentFull"), Texts::fullPayment(l));
    m_partialChip = chip(QStringLiteral("paymentPartial"), Texts::partialPayment(l));
    connect(m_fullChip, &QPushButton::clicked, this, [this] { choose(false); });
    connect(m_partialChip, &QPushButton::clicked, this, [this] { choose(true); });
    chips->addWidget(m_fullChip);
    chips->addWidget(m_partialChip);
    chips->addStretch(1);
    return chips;
}

// The stack holds three pages: progress, "no account" and the list of banks. refreshBanks() picks
// the page and relies on progress being added first, at index 0. The failure note stands outside
// the stack and takes its place when reading fails.
QWidget *PaymentScreen::buildBankChoice(const AppLocalizations &l)
{
    m_bankStack = new QStackedWidget;
    m_bankProgress = new QProgressBar;
    m_bankProgress->setObjectName(QStringLiteral("paymentBankProgress"));
    // An equal minimum and maximum of 0 makes Qt show a busy bar without a percentage, as the
    // length of the read is unknown.
    m_bankProgress->setRange(0, 0);
    m_bankProgress->setTextVisible(false);
    m_bankProgress->setFixedHeight(3);
    auto *progressPage = new QWidget;
    auto *progressColumn = new QVBoxLayout(progressPage);
    progressColumn->setContentsMargins(0, 0, 0, 0);
    progressColumn->addWidget(m_bankProgress, 0, Qt::AlignTop);
    m_bankStack->addWidget(progressPage);
    m_noBank = new QLabel(Texts::shopHasNoBankAccount(l));
    m_noBank->setTextFormat(Qt::PlainText);
    m_noBank->setObjectName(QStringLiteral("paymentNoBank"));
    m_noBank->setWordWrap(true);
    m_noBank->setStyleSheet(
        AppStyle::text(TextSize::note, AppTheme::error()) +
        QStringLiteral(" background: %1; border-radius: 8px; padding: 10px;").arg(AppTheme::white().name()));
    m_bankStack->addWidget(m_noBank);
    m_bankCombo = new QComboBox;
    m_bankCombo->setObjectName(QStringLiteral("paymentBank"));
    m_bankCombo->setPlaceholderText(Texts::chooseBank(l));
    m_bankCombo->setMinimumHeight(44);
    // The activated signal comes from the user's choice and not from setCurrentIndex(), so
    // refreshBanks() can set the index without ending up here again.
    connect(m_bankCombo, &QComboBox::activated, this, [this](int index) {
        m_bank = m_bankCombo->itemData(index).toString();
        refreshBanks();
    });
    m_bankStack->addWidget(m_bankCombo);
    // A fixed height keeps the rows below in place when the page changes.
    m_bankStack->setFixedHeight(48);
    // In place of the choice while the numbers could not be read.
    m_banksFailure = new ReadFailureNote(Texts::bankNumbersUnavailable(l));
    connect(m_banksFailure, &ReadFailureNote::tryAgainAsked, this,
            [this] { kit::spawn(loadBanks(), "shop bank numbers"); });
    auto *choice = new QWidget;
    auto *choiceColumn = new QVBoxLayout(choice);
    choiceColumn->setContentsMargins(0, 0, 0, 0);
    choiceColumn->setSpacing(0);
    choiceColumn->addWidget(m_bankStack);
    choiceColumn->addWidget(m_banksFailure);
    return choice;
}

// The whole panel is a button, so a tap anywhere on it copies the number. It is shown or hidden by
// refreshBanks().
QWidget *PaymentScreen::buildNumberPanel(const AppLocalizations &l)
{
    auto *panel = new QPushButton;
    panel->setObjectName(QStringLiteral("paymentNumberPanel"));
    panel->setCursor(Qt::PointingHandCursor);
    panel->setStyleSheet(
        QStringLiteral("QPushButton#paymentNumberPanel { background: %1; border: 1px solid %2;"
                       " border-radius: 10px; padding: 0; text-align: left; }")
            .arg(AppTheme::white().name(), AppTheme::accentStrong().name()));
    panel->setMinimumHeight(72);
    auto *panelRow = new QHBoxLayout(panel);
    panelRow->setContentsMargins(12, 8, 12, 8);
    auto *panelTexts = new QVBoxLayout;
    panelTexts->setSpacing(4);
    auto *panelCaption = new QLabel(Texts::shopNumberForBank(l));
    panelCaption->setTextFormat(Qt::PlainText);
    panelCaption->setWordWrap(true);
    AppStyle::setText(panelCaption, TextSize::small, TextTone::inkMuted);
    m_number = new QLabel;
    m_number->setTextFormat(Qt::PlainText);
    m_number->setObjectName(QStringLiteral("paymentNumber"));
    // The label's own direction is fixed for the digits, so the side it stands on has to come from
    // the application's direction. AlignAbsolute then keeps Qt from mirroring that choice.
    m_number->setLayoutDirection(Qt::LeftToRight);
    // Read left to right, yet under the caption on the start side.
    m_number->setAlignment((QGuiApplication::isRightToLeft() ? Qt::AlignRight : Qt::AlignLeft) |
                           Qt::AlignAbsolute | Qt::AlignVCenter);
    AppStyle::setText(m_number, TextSize::heading, TextWeight::bold, TextTone::ink);
    // Without this attribute the labels would be the target of the mouse and the panel under them
    // would not react as a button there.
    for (QLabel *label : {panelCaption, m_number}) {
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        panelTexts->addWidget(label);
    }
    panelRow->addLayout(panelTexts, 1);
    m_copy = new IconButton(kCopy, 22, AppTheme::inkMuted(), QStringLiteral("paymentCopy"));
    m_copy->setFixedSize(30, 29);
    m_copy->setToolTip(Texts::copyAction(l));
    panelRow->addWidget(m_copy);
    connect(panel, &QPushButton::clicked, this, [this] { copyNumber(); });
    // The icon is a button of its own and takes its clicks itself, so it needs its own connection
    // beside the panel's.
    connect(m_copy, &QToolButton::clicked, this, [this] { copyNumber(); });
    m_numberPanel = panel;
    return m_numberPanel;
}

void PaymentScreen::buildAmountFields(QVBoxLayout *column, const AppLocalizations &l)
{
    KvTextField::Options senderOptions;
    senderOptions.hint = Texts::transferSourceNumber(l);
    senderOptions.keyboardType = KvKeyboardType::phone;
    senderOptions.textDirection = Qt::LeftToRight;
    // Digits (and the blanks some write between groups) only: an edit bringing a letter is refused.
    senderOptions.inputFormatters = {[](const TextEditingValue &oldValue, const TextEditingValue &newValue) {
        // Returning the old value drops the whole edit, not just the wrong character: pasting
        // "34a" after "0612" leaves "0612". QChar::isDigit() also accepts the decimal digits of
        // other scripts, so senderNumber() has the last word on the text.
        for (const QChar c : newValue.text) {
            if (!c.isDigit() && c != u' ')
                return oldValue;
        }
        return newValue;
    }};
    // An empty result means accepted. The test is the same senderNumber() whose value _submit()
    // sends, so the field and the sending agree on what a number is.
    senderOptions.validator = [](const QString &text) {
        return PaymentSubmission::senderNumber(text)
                   ? QString()
                   : Texts::senderNumberDigitsOnly(AppLocalizations::current());
    };
    m_sender = new KvTextField(Texts::yourSenderBankNumber(l), senderOptions);
    m_sender->setObjectName(QStringLiteral("paymentSender"));
    // Filled in before offerReceiptGiven() runs, which is why the request's number wins over the
    // remembered one.
    if (m_request.bankPhone)
        m_sender->setText(*m_request.bankPhone);
    column->addWidget(m_sender);

    KvTextField::Options amountOptions = DecimalField::options();
    amountOptions.textDirection = Qt::LeftToRight;
    // The remainder follows each edit of the amount, not just the final value.
    amountOptions.onChanged = [this](const QString &) { refreshRest(); };
    m_amountField = new KvTextField(QString(), amountOptions);
    m_amountField->setObjectName(QStringLiteral("paymentAmount"));
    // Decimal digits, no sign.
    m_amountField->lineEdit()->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    // The exact amount: a due 12.5 is paid 12.5, never a rounded neighbour.
    m_amountField->setText(Fmt::exact(m_amount));
    column->addWidget(m_amountField);
    m_rest = new QLabel;
    m_rest->setTextFormat(Qt::PlainText);
    m_rest->setObjectName(QStringLiteral("paymentRest"));
    m_rest->setWordWrap(true);
    AppStyle::setText(m_rest, TextSize::note, TextTone::warning);
    column->addWidget(m_rest);
}

// Cancel exists only for an edit; for a new payment the method returns early, so code that uses
// m_cancel tests it first.
void PaymentScreen::buildActions(QVBoxLayout *column, const AppLocalizations &l)
{
    m_submit = new AppButton(Texts::sendPaymentReceipt(l), [this] {
        // A click while a payment is on its way starts no second coroutine.
        if (!m_submitting)
            kit::spawn(_submit(), "payment submit");
    });
    m_submit->setObjectName(QStringLiteral("paymentSubmit"));
    column->addWidget(m_submit);
    if (!m_editing)
        return;
    m_cancel = new QPushButton(Texts::cancel(l));
    m_cancel->setObjectName(QStringLiteral("paymentCancel"));
    m_cancel->setFlat(true);
    m_cancel->setCursor(Qt::PointingHandCursor);
    m_cancel->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: transparent; border: none;"
                                           " %2 padding: 8px; }")
                                .arg(AppTheme::inkMuted().name(), AppStyle::font(TextSize::body)));
    // Goes back without a value, whereas a saved edit goes back with true.
    connect(m_cancel, &QPushButton::clicked, this, [] { kit::Router::instance().back(); });
    column->addWidget(m_cancel);
}

PaymentScreen::~PaymentScreen() = default;

// Carries the submission's progress along with the receipt and the bank, so a rebuilt form knows
// about an order that was already placed. restoreState() is the counterpart and must read the same
// fields.
QVariant PaymentScreen::saveState() const
{
    return QVariant::fromValue(
        KeptState{m_submission->placedOrder(), m_submission->recordedPart(), m_receipt, m_bank});
}

// A receipt or bank missing from the state leaves the constructor's value in place. A variant that
// holds another type gives a default KeptState, which changes neither of them.
void PaymentScreen::restoreState(const QVariant &state)
{
    const KeptState saved = state.value<KeptState>();
    m_submission->restore(saved.placedOrder, saved.recordedPart);
    if (saved.receipt) {
        m_receipt = saved.receipt;
        m_receiptBox->setFile(*m_receipt);
    }
    if (saved.bank) {
        m_bank = saved.bank;
        refreshBanks();
    }
    // A placed order in the kept state means that its receipt is still to be sent, so the notice
    // comes back with it.
    m_waitingNotice->setVisible(saved.placedOrder.has_value());
}

// Empty or unreadable text counts as zero, so callers get a number in every case.
Decimal PaymentScreen::amountTyped() const
{
    return DecimalField::value(m_amountField->text()).value_or(Decimal());
}

// Full payment puts the exact sum back; part payment empties the field, so that the customer types
// the part instead of sending the whole sum by mistake. The flag is set first because
// refreshAmount() reads it.
void PaymentScreen::choose(bool partial)
{
    m_partial = partial;
    m_amountField->setText(partial ? QString() : Fmt::exact(m_amount));
    refreshAmount();
}

void PaymentScreen::refreshAmount()
{
    const AppLocalizations &l = AppLocalizations::current();
    if (m_fullChip) {
        m_fullChip->setChecked(!m_partial);
        m_partialChip->setChecked(m_partial);
    }
    m_amountField->setLabel(partialPayment() ? Texts::cashAmount(l) : Texts::amountUm(l));
    // A full order payment has a fixed sum, so the field can be read but not typed in. Paying a
    // debt or a part of an order leaves it open.
    m_amountField->lineEdit()->setReadOnly(isOrder() && !m_partial);
    refreshRest();
}

// Shows what would remain as debt after a part payment. With a total of 100, typing 30 gives 70,
// an empty field gives 100, and typing 130 gives 0 instead of -30.
void PaymentScreen::refreshRest()
{
    m_rest->setVisible(partialPayment());
    if (!partialPayment())
        return;
    // A negative sum is raised to zero, because std::clamp below needs a lower bound that is not
    // above the upper one.
    const Decimal total = std::max(m_amount, Decimal());
    const Decimal typed = DecimalField::value(m_amountField->text()).value_or(Decimal());
    const Decimal rest = std::clamp(total - typed, Decimal(), total);
    m_rest->setText(Texts::remainderRecordedAsDebt(AppLocalizations::current()) + Fmt::exactMoney(rest));
}

// Derives the whole bank area from m_banksFailed, m_banksLoaded, m_bankNumbers and m_bank, so it
// can be called after any of them changes. A failure replaces the stack by the note; otherwise the
// page is progress until the numbers are loaded, then the list or the "no account" text.
void PaymentScreen::refreshBanks()
{
    m_bankStack->setVisible(!m_banksFailed);
    m_banksFailure->setVisible(m_banksFailed);
    if (!m_banksLoaded) {
        m_bankStack->setCurrentIndex(0);
    } else {
        QStringList offered;
        // Going through Banks::all() fixes the order of the list and leaves out numbers stored
        // under a key it does not contain. A number of blanks counts as none.
        for (const Bank &bank : Banks::all()) {
            if (!m_bankNumbers.value(bank.key).trimmed().isEmpty())
                offered.append(bank.key);
        }
        if (offered.isEmpty()) {
            m_bankStack->setCurrentWidget(m_noBank);
        } else {
            m_bankStack->setCurrentWidget(m_bankCombo);
            if (m_bankCombo->count() != offered.size()) {
                m_bankCombo->clear();
                for (const QString &key : offered)
                    m_bankCombo->addItem(Banks::label(key), key);
            }
            // A preset bank the shop no longer lists is kept, but not shown as chosen.
            m_bankCombo->setCurrentIndex(m_bank ? int(offered.indexOf(*m_bank)) : -1);
        }
    }
    // A chosen bank without a number gives an empty string here, and so does no choice at all; in
    // both cases the panel is hidden and leaves nothing to copy.
    const QString number = m_bank ? m_bankNumbers.value(*m_bank) : QString();
    m_numberPanel->setVisible(m_banksLoaded && !number.trimmed().isEmpty());
    m_number->setText(number);
}

// Copies the text on display, so the clipboard matches what the customer sees apart from outer
// blanks. With no number the clipboard keeps its content and no message is shown.
void PaymentScreen::copyNumber()
{
    const QString number = m_number->text().trimmed();
    if (number.isEmpty())
        return;
    QApplication::clipboard()->setText(number);
    AppSnackbar::success(Texts::copied(AppLocalizations::current()));
}

// Reads the shop's bank numbers, both when the form opens and when the failure note asks for
// another try. The result reaches the members only at the end, followed by one refreshBanks().
QCoro::Task<> PaymentScreen::loadBanks()
{
    QPointer<CustomerController> controller = m_controller;
    if (!controller)
        co_return;
    // Cleared before the read, so that a new try takes the failure note away and shows the stack
    // again.
    m_banksFailed = false;
    refreshBanks();
    QMap<QString, QString> numbers;
    // Never "the shop has no account": said, with a way to read them again; what was typed stays.
    const std::optional<bool> done =
        co_await ReadFailureNote::attempt(this, [&numbers, controller, shopId = m_shopId]() -> QCoro::Task<> {
            // Writes to the local map, which stays alive because loadBanks() waits for this
            // lambda. The shop id is a copy taken before the wait.
            numbers = co_await controller->shopBankNumbers(shopId);
        });
    // No value at all is a third result beside success and failure, and it ends here before any
    // member is touched.
    if (!done)
        co_return;
    // The numbers are taken over on success only, so a failed try does not wipe out what an
    // earlier one read.
    if (*done) {
        m_bankNumbers = numbers;
        m_banksLoaded = true;
    }
    m_banksFailed = !*done;
    refreshBanks();
}

// The flag blocks further clicks and the button shows the progress. Cancel is disabled for the
// same time, so an edit is not left by that button while it is being sent.
void PaymentScreen::setSubmitting(bool submitting)
{
    m_submitting = submitting;
    m_submit->setLoading(submitting);
    if (m_cancel)
        m_cancel->setEnabled(!submitting);
}

// PaymentSubmission decides whether the input is acceptable and in which order the rules apply;
// this method only gathers the current input and turns the answer into text. No value means that
// the form may be sent.
std::optional<QString> PaymentScreen::firstRefusal() const
{
    const std::optional<PaymentRefusal> refusal = PaymentSubmission::firstRefusal(
        m_request, {m_bank, m_sender->text(), m_receipt, amountTyped(), partialPayment()});
    if (!refusal)
        return std::nullopt;
    const AppLocalizations &l = AppLocalizations::current();
    // Without a default branch, a compiler that warns about enum values can point out a new
    // refusal that has no text yet.
    switch (*refusal) {
    case PaymentRefusal::NoBank:
        return Texts::chooseBank(l);
    case PaymentRefusal::NoSender:
        return Texts::transferSourceNumber(l);
    case PaymentRefusal::SenderNotDigits:
        return Texts::senderNumberDigitsOnly(l);
    case PaymentRefusal::NoReceipt:
        return Texts::uploadPaymentReceipt(l);
    case PaymentRefusal::NoAmount:
        return Texts::amountUm(l);
    case PaymentRefusal::AboveDebt:
        return Texts::amountExceedsDebt(l);
    case PaymentRefusal::PartNotBelowTotal:
        return Texts::partialAmountBelowTotal(l);
    case PaymentRefusal::AboveCredit:
        return Texts::creditLimitExceeded(l);
    }
    return std::nullopt;
}

QCoro::Task<> PaymentScreen::_submit()
{
    if (m_submitting)
        co_return;
    // Each unreadable field says so under itself; the first refusal is still told in the bar.
    m_sender->validate();
    m_amountField->validate();
    if (const std::optional<QString> refusal = firstRefusal()) {
        AppSnackbar::error(*refusal);
        co_return;
    }
    // Taken before the wait, so that afterwards it can tell whether the form still exists.
    const kit::Guard self(this);
    QPointer<CustomerController> controller = m_controller;
    if (!controller)
        co_return;
    // Both dereferences rely on firstRefusal() having turned away a missing bank and an unreadable
    // sender number, so this must stay below that check. The input is gathered before the wait,
    // and later changes in the fields do not alter what is sent.
    PaymentInput input{*m_bank, *PaymentSubmission::senderNumber(m_sender->text()), amountTyped(),
                       partialPayment(), m_receipt};
    setSubmitting(true);
    const PaymentSubmission::Result result = co_await m_submission->submit(controller, std::move(input));
    // Gone mid-way: nothing more is told, the form stays as it was.
    if (!self || result.outcome == PaymentSubmission::Outcome::Gone)
        co_return;
    // May leave this screen and so destroy the form, which is why self is tested once more before
    // the button is released.
    showOutcome(result);
    if (self)
        setSubmitting(false);
}

// Two outcomes leave the form, an edit by going back and a new payment by opening the shops or the
// debts. The others keep it open with its input, so that the customer can try again.
void PaymentScreen::showOutcome(const PaymentSubmission::Result &result)
{
    const AppLocalizations &l = AppLocalizations::current();
    switch (result.outcome) {
    case PaymentSubmission::Outcome::Edited:
        // The value true goes back with the route, which tells a saved edit from a cancelled one.
        kit::Router::instance().back(true);
        AppSnackbar::success(Texts::paymentEdited(l));
        return;
    case PaymentSubmission::Outcome::Sent:
        kit::navigate(
            kit::Router::instance().offNamed(isOrder() ? Routes::customerShops : Routes::customerDebts),
            "leaving the payment form");
        AppSnackbar::success(Texts::receiptSentAwaitingConfirmation(l));
        return;
    case PaymentSubmission::Outcome::Refused:
        AppSnackbar::error(orderRefusalText(result.failure));
        return;
    case PaymentSubmission::Outcome::ReceiptNotSent:
        // A bare "error" over an empty cart reads as a lost order.
        m_waitingNotice->show();
        // The send button is near the end of a long form and the notice at its top, so the view is
        // scrolled to it.
        if (auto *scroll = findChild<QScrollArea *>())
            scroll->ensureWidgetVisible(m_waitingNotice);
        AppSnackbar::error(Texts::orderSavedReceiptNotSent(l));
        return;
    // Failed gets its text below the switch. _submit() returns before this call when the outcome
    // is Gone, so that case just completes the list.
    case PaymentSubmission::Outcome::Failed:
    case PaymentSubmission::Outcome::Gone:
        break;
    }
    // An edit of a payment that was already resolved gets its specific reason, since trying again
    // would not help; other failures get the general error text.
    const bool decided = isEdit() && result.failure.is(Refusal::AlreadyResolved);
    AppSnackbar::error(decided ? friendlyError(result.failure) : Texts::error(l));
}

// Waits twice, for the source and then for the picture, and tests the form after each. Giving up
// at either step keeps the receipt chosen before.
QCoro::Task<> PaymentScreen::_pickImage()
{
    const kit::Guard self(this);
    const std::optional<bool> fromCamera = co_await PhotoPicker::chooseSource();
    if (!self || !fromCamera)
        co_return;
    try {
        const std::optional<QString> file = co_await Session::pickImage(m_session, *fromCamera);
        if (!self || !file)
            co_return;
        // m_receipt is what _submit() sends, and the box only displays it, so the two are set
        // together.
        m_receipt = file;
        m_receiptBox->setFile(*file);
    } catch (const std::exception &e) {
        qCWarning(lcPaymentForm, "the receipt could not be picked: %s", e.what());
        // The failure can arrive after the form has closed: it is logged in any case, but shown
        // only while the form is there.
        if (self)
            AppSnackbar::error(Texts::error(AppLocalizations::current()));
    }
}
