/*
 * Checks a payment form and sends it through the customer controller. A request that names an
 * existing proof only updates that proof. Any other goes through fixed steps: place the draft's
 * order if there is one, record the part left on credit, remember the order and empty the cart,
 * then send the receipt. The placed order, the recorded part and the request key outlive a failed
 * attempt, so pressing again continues from there instead of ordering twice. The form or the
 * controller can go away during any wait, so both are checked before they are used again.
 */
#include "presentation/controllers/customer/payment_submission.h"

#include "presentation/controllers/customer/customer_controller.h"

#include "data/models/json_reader.h"
#include "data/models/payment_kind.h"

#include "kit/guard.h"

#include <QJsonArray>
#include <QLoggingCategory>
#include <QPointer>

Q_LOGGING_CATEGORY(lcPaymentSubmission, "korvani.customer.payment")

PaymentSubmission::PaymentSubmission(PaymentRequest request, QObject *parent)
    : QObject(parent), m_request(std::move(request))
{}

// Outer spaces are trimmed and inner ones kept; a plus sign, a dash or a letter refuses the whole
// text. Empty text gives an empty number and not a refusal, so firstRefusal tests for it
// beforehand.
std::optional<QString> PaymentSubmission::senderNumber(const QString &text)
{
    // Arabic-Indic digits are sent as the same digits in ASCII.
    QString number;
    for (const QChar c : text.trimmed()) {
        if (c == u' ')
            number.append(c);
        else if (c.isDigit() && c.digitValue() >= 0)
            number.append(QChar(u'0' + c.digitValue()));
        else
            return std::nullopt;
    }
    return number;
}

// The order of the checks decides which refusal the customer sees, and later checks rely on
// earlier ones: a part payment is already known to be above 0 when it is compared with the total.
std::optional<PaymentRefusal> PaymentSubmission::firstRefusal(const PaymentRequest &request,
                                                              const PaymentFormValues &values)
{
    if (!values.bank)
        return PaymentRefusal::NoBank;
    if (values.sender.trimmed().isEmpty())
        return PaymentRefusal::NoSender;
    if (!senderNumber(values.sender))
        return PaymentRefusal::SenderNotDigits;
    if (!request.isCorrection() && !values.receipt)
        return PaymentRefusal::NoReceipt;
    if (values.amount <= 0)
        return PaymentRefusal::NoAmount;
    if (!request.isOrder() && values.amount > request.amount)
        return PaymentRefusal::AboveDebt;
    if (values.partial && !(values.amount < request.amount))
        return PaymentRefusal::PartNotBelowTotal;
    // What is not paid now must fit in the credit left. For a total of 100 with 30 of credit left,
    // paying 80 leaves 20 and passes, while paying 60 leaves 40 and is refused.
    if (values.partial && request.amount - values.amount > request.creditRemaining)
        return PaymentRefusal::AboveCredit;
    return std::nullopt;
}

// Has to run before submit to take effect: the order given here is then paid instead of a new one
// being placed, and the part is what the next credit part is compared with.
void PaymentSubmission::restore(std::optional<QString> placedOrder, Decimal recordedPart)
{
    m_placedOrder = std::move(placedOrder);
    m_recordedPart = recordedPart;
}

QCoro::Task<PaymentSubmission::Result> PaymentSubmission::submit(CustomerController *controller,
                                                                 PaymentInput input)
{
    if (!m_request.proofId)
        co_return co_await sendProof(controller, std::move(input));
    const kit::Guard self(this);
    try {
        co_await controller->updatePendingPayment(input.bank, input.sender, input.receipt, *m_request.proofId,
                                                  input.amount);
    } catch (const std::exception &e) {
        // The form may have been destroyed during the wait, so no member may be touched before
        // this check.
        if (!self)
            co_return {};
        qCWarning(lcPaymentSubmission, "payment submission failed: %s", e.what());
        co_return {Outcome::Failed, Failure::of(e)};
    }
    co_return {self ? Outcome::Edited : Outcome::Gone, {}};
}

QCoro::Task<PaymentSubmission::Result> PaymentSubmission::sendProof(CustomerController *controller,
                                                                    PaymentInput input)
{
    const QPointer<CustomerController> c(controller);
    // Each step answers Gone once the form or the controller went: nothing of it is touched after.
    const PaidOrder order = co_await placeDraftOrder(c);
    if (order.stop)
        co_return *order.stop;
    if (std::optional<Result> stop = co_await recordCreditPart(c, order, creditPartOf(input), input.partial))
        co_return *stop;
    // Comes after the credit part is settled, because a refusal there cancels the new order and
    // counts on the cart still being full.
    keepPlacedOrder(c, order);
    const std::optional<QString> proofOrder = m_request.isOrder() ? order.id : m_request.orderId;
    co_return co_await submitProof(c, std::move(input), proofOrder);
}

QCoro::Task<PaymentSubmission::PaidOrder> PaymentSubmission::placeDraftOrder(QPointer<CustomerController> c)
{
    // Nothing to place: the payment goes to the order the request already names, if it names one.
    if (!m_request.draft || !m_request.isOrder())
        co_return {m_request.orderId, false, std::nullopt};
    // A retry pays the order placed earlier. It is not marked as placed now, so a later refusal
    // neither cancels it nor clears the cart again.
    if (m_placedOrder)
        co_return {m_placedOrder, false, std::nullopt};
    const kit::Guard self(this);
    const std::optional<QString> placed = co_await c->placeCashOrderForPayment();
    if (!self || !c)
        co_return {std::nullopt, false, Result{}};
    if (!placed)
        co_return {std::nullopt, false, Result{Outcome::Refused, c->error().value_or(Failure())}};
    co_return {placed, true, std::nullopt};
}

Decimal PaymentSubmission::creditPartOf(const PaymentInput &input) const
{
    // With 20 already held on credit, a total of 100 and 70 paid now, the part is 20 + 30 = 50. A
    // full payment gives 0.
    return input.partial ? m_request.creditHeld + (m_request.amount - input.amount) : Decimal();
}

QCoro::Task<std::optional<PaymentSubmission::Result>>
PaymentSubmission::recordCreditPart(QPointer<CustomerController> c, PaidOrder order, Decimal creditPart,
                                    bool partial)
{
    // A draft's order carries the part an earlier attempt recorded: set it to this one's.
    const bool recordPart = m_request.draft ? creditPart != m_recordedPart : partial;
    if (!recordPart)
        co_return std::nullopt;
    const kit::Guard self(this);
    const bool recorded = co_await c->recordPurchaseDebt(order.id.value_or(QString()), creditPart);
    if (!self || !c)
        co_return Result{};
    if (recorded) {
        // Updated only after success, so a retry still compares with what was last recorded.
        m_recordedPart = creditPart;
        co_return std::nullopt;
    }
    // Copied before the cancellation below, which waits on the same controller and could outlast
    // it or change its error.
    const Failure failure = c->error().value_or(Failure());
    // Only an order placed by this very attempt is taken back: the cart still holds it. One placed
    // before stays, with its earlier part, among the customer's orders.
    if (order.placedNow) {
        try {
            co_await c->cancelOrder(*order.id);
        } catch (const std::exception &e) {
            // The refusal is what the customer hears; the order stays among theirs.
            qCWarning(lcPaymentSubmission, "the draft order could not be cancelled: %s", e.what());
        }
        if (!self)
            co_return Result{};
    }
    co_return Result{Outcome::Refused, failure};
}

void PaymentSubmission::keepPlacedOrder(CustomerController *c, const PaidOrder &order)
{
    if (!order.placedNow)
        return;
    // A failed upload then leaves one order waiting for its receipt, and no cart to place a second
    // time.
    m_placedOrder = order.id;
    c->clearCart();
}

QCoro::Task<PaymentSubmission::Result> PaymentSubmission::submitProof(QPointer<CustomerController> c,
                                                                      PaymentInput input,
                                                                      std::optional<QString> proofOrder)
{
    const kit::Guard self(this);
    // Copied so that it can be read after the wait even if the form, and the request with it, has
    // gone.
    const bool isOrder = m_request.isOrder();
    const QString receipt = input.receipt.value_or(QString());
    // The key is asked for with every value that is sent, so an unchanged retry can be recognised
    // as the same payment while a changed amount or receipt counts as another.
    const QUuid key =
        m_proofKey.forDraft(QJsonArray{input.bank, input.sender, proofOrder.value_or(QString()), receipt,
                                       m_request.shopId, JsonReader::toJson(input.amount),
                                       paymentKindName(m_request.kind)});
    // Until it has gone, what was given for the order's receipt is offered again, wherever the
    // form is opened for that order next.
    if (proofOrder && isOrder)
        c->keepReceiptGiven(*proofOrder, {input.bank, input.sender, receipt});
    try {
        co_await c->submitPaymentProof(input.bank, input.sender, proofOrder, receipt, m_request.shopId,
                                       input.amount, m_request.kind, key);
        // Done before the form is checked: the receipt has arrived even if the form was closed
        // meanwhile, so it must not be offered again.
        if (c && proofOrder && isOrder)
            c->forgetReceiptGiven(*proofOrder);
    } catch (const std::exception &e) {
        if (!self)
            co_return {};
        // Without a placed order the whole payment failed. With one, only the receipt is missing,
        // and the caller is told so by a different outcome.
        if (!m_placedOrder) {
            qCWarning(lcPaymentSubmission, "payment submission failed: %s", e.what());
            co_return {Outcome::Failed, Failure::of(e)};
        }
        // The cart is an order now, waiting for this receipt.
        qCWarning(lcPaymentSubmission, "the receipt of a placed order was not sent: %s", e.what());
        co_return {Outcome::ReceiptNotSent, Failure::of(e)};
    }
    if (!self || !c)
        co_return {};
    // Reached only on success; after a failure the key is kept for the next try.
    m_proofKey.done();
    co_return {Outcome::Sent, {}};
}
