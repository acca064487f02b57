#pragma once

#include "core/utils/decimal.h"
#include "core/utils/request_key.h"
#include "data/failure.h"
#include "data/models/payment_request.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>

#include <optional>

class CustomerController;

// What the payment form hands over once its checks passed.
struct PaymentInput
{
    QString bank;
    // ASCII digits and blanks.
    QString sender;
    Decimal amount;
    // An order paid in part now, the rest on credit.
    bool partial = false;
    // The picked receipt; none keeps a corrected proof's own.
    std::optional<QString> receipt;
};

// What the payment form holds when it is sent, as its checks read it.
struct PaymentFormValues
{
    std::optional<QString> bank;
    // As typed.
    QString sender;
    // The picked receipt.
    std::optional<QString> receipt;
    // The amount typed; 0 when none can be read.
    Decimal amount;
    // An order paid in part now, the rest on credit (offered and chosen).
    bool partial = false;
};

// Why the payment form is not sent yet, in the order the checks run.
enum class PaymentRefusal {
    NoBank,
    NoSender,
    // The sender's number holds something else than digits and blanks.
    SenderNotDigits,
    // A new proof needs its receipt; a corrected one keeps its own.
    NoReceipt,
    NoAmount,
    // A repayment above what is owed.
    AboveDebt,
    // A part payment that leaves nothing on credit.
    PartNotBelowTotal,
    // A part payment that leaves more on credit than remains of it.
    AboveCredit,
};

// The submission of the payment form: a pending proof corrected, or a new proof after the cash
// order and the credit part a draft needs. Owned by the form: once the form is gone, an attempt
// under way stops after its current step and applies nothing more. Between attempts it keeps the
// order a draft placed and the part recorded on it, so sending again pays that order.
class PaymentSubmission : public QObject
{
public:
    enum class Outcome {
        // The new proof went.
        Sent,
        // The pending proof was corrected.
        Edited,
        // The order or its credit part was refused (`failure`); an order placed by this very
        // attempt was cancelled, and the cart still holds it.
        Refused,
        // The order stands, waiting for its receipt, which did not go (`failure`).
        ReceiptNotSent,
        // Anything else failed (`failure`).
        Failed,
        // The owner or the controller went away mid-way.
        Gone,
    };
    struct Result
    {
        Outcome outcome = Outcome::Gone;
        Failure failure;
    };

    PaymentSubmission(PaymentRequest request, QObject *parent);

    // The sender's bank number as sent (ASCII digits and blanks), or none when it holds anything else.
    static std::optional<QString> senderNumber(const QString &text);
    // The first check the form fails for `request`, or none when the submission may go on.
    static std::optional<PaymentRefusal> firstRefusal(const PaymentRequest &request,
                                                      const PaymentFormValues &values);

    QCoro::Task<Result> submit(CustomerController *controller, PaymentInput input);

    // The cash order this draft placed, and the credit part recorded on it.
    const std::optional<QString> &placedOrder() const { return m_placedOrder; }
    Decimal recordedPart() const { return m_recordedPart; }
    // What an earlier form of the same payment had reached (a language switch rebuilds it).
    void restore(std::optional<QString> placedOrder, Decimal recordedPart);

private:
    // The order a new proof pays, once a draft's is placed.
    struct PaidOrder
    {
        std::optional<QString> id;
        // Placed by this very attempt: taken back when its credit part is refused.
        bool placedNow = false;
        // Why the attempt stops here (the order refused, or the owner gone).
        std::optional<Result> stop;
    };

    // A new proof, in steps; each step that waits answers why the attempt stops, if it does.
    QCoro::Task<Result> sendProof(CustomerController *controller, PaymentInput input);
    // A draft's order: the one an earlier attempt placed, else a cash order placed from the cart.
    QCoro::Task<PaidOrder> placeDraftOrder(QPointer<CustomerController> c);
    // What goes on credit: the credit an edited order already holds, plus the rest of a part paid now.
    Decimal creditPartOf(const PaymentInput &input) const;
    // The credit part recorded on the order when it changed (a draft) or is asked for; when refused,
    // an order placed by this attempt is cancelled.
    QCoro::Task<std::optional<Result>> recordCreditPart(QPointer<CustomerController> c, PaidOrder order,
                                                        Decimal creditPart, bool partial);
    // The order placed now holds the lines: the cart goes before the receipt does.
    void keepPlacedOrder(CustomerController *c, const PaidOrder &order);
    // The proof itself, under the key of what it says; what was given for an order's receipt stays
    // on offer until it went.
    QCoro::Task<Result> submitProof(QPointer<CustomerController> c, PaymentInput input,
                                    std::optional<QString> proofOrder);

    const PaymentRequest m_request;
    std::optional<QString> m_placedOrder;
    Decimal m_recordedPart;
    // The proof sent again unchanged after a failure keeps its key.
    RequestKey m_proofKey;
};
