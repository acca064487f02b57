#pragma once

#include "core/utils/decimal.h"
#include "data/models/payment_request.h"
#include "presentation/controllers/customer/payment_submission.h"

#include "kit/router.h"

#include <QCoroTask>
#include <QMap>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QWidget>

#include <optional>

class AppButton;
class AppLocalizations;
class BackHeader;
class CustomerController;
class KvTextField;
class PaymentReceiptBox;
class QComboBox;
class QHBoxLayout;
class QLabel;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;
class ReadFailureNote;
class Session;

// "/customer/payment": the one form through which a customer hands a shop the proof of a bank
// transfer, for a new cash order (fully or partly on credit), an edited order, a debt repayment
// or the correction of a pending proof. It gathers the input and shows the outcome; the steps
// are PaymentSubmission's.
class PaymentScreen : public QWidget, public kit::ScreenState
{
    Q_OBJECT
public:
    explicit PaymentScreen(Session &session, PaymentRequest request = {}, QWidget *parent = nullptr);
    ~PaymentScreen() override;

    // The refusal of the first failing check, or none when the submission may go on.
    std::optional<QString> firstRefusal() const;

    // A language switch builds the form again: the order a failed receipt left, the credit part
    // it holds and the picked receipt stay with it, so sending again places nothing new.
    QVariant saveState() const override;
    void restoreState(const QVariant &state) override;

    bool isPartial() const { return m_partial; }
    bool isSubmitting() const { return m_submitting; }
    bool banksLoaded() const { return m_banksLoaded; }
    // The shop's numbers could not be read: the note with its button stands in the choice's place.
    bool banksFailed() const { return m_banksFailed; }
    ReadFailureNote *banksFailure() const { return m_banksFailure; }
    std::optional<QString> bank() const { return m_bank; }
    std::optional<QString> receipt() const { return m_receipt; }
    const std::optional<QString> &placedOrder() const { return m_submission->placedOrder(); }
    Decimal amountTyped() const;

    BackHeader *header() const { return m_header; }
    QLabel *summaryLabel() const { return m_summaryLabel; }
    QLabel *summaryAmount() const { return m_summaryAmount; }
    QPushButton *fullChip() const { return m_fullChip; }
    QPushButton *partialChip() const { return m_partialChip; }
    QComboBox *bankCombo() const { return m_bankCombo; }
    QWidget *numberPanel() const { return m_numberPanel; }
    QLabel *numberLabel() const { return m_number; }
    KvTextField *senderField() const { return m_sender; }
    KvTextField *amountField() const { return m_amountField; }
    QLabel *restLabel() const { return m_rest; }
    PaymentReceiptBox *receiptBox() const { return m_receiptBox; }
    AppButton *submitButton() const { return m_submit; }
    // What a failed receipt left: the order placed, waiting for it. Hidden until then.
    QLabel *waitingNotice() const { return m_waitingNotice; }
    QPushButton *cancelButton() const { return m_cancel; }

private:
    QCoro::Task<> _submit();
    QCoro::Task<> _pickImage();

    // What the screen keeps while its route is rebuilt.
    struct KeptState
    {
        std::optional<QString> placedOrder;
        Decimal recordedPart;
        std::optional<QString> receipt;
        std::optional<QString> bank;
    };

    bool isOrder() const { return m_request.isOrder(); }
    bool isEdit() const { return m_proofId.has_value(); }
    bool partialPayment() const { return isOrder() && m_creditAvailable && m_partial; }
    void choose(bool partial);
    void refreshBanks();
    void refreshAmount();
    void refreshRest();
    void copyNumber();
    void setSubmitting(bool submitting);
    // Fills in what the customer gave for this order's receipt before, when it has not gone yet.
    void offerReceiptGiven();
    QCoro::Task<> loadBanks();
    // Tells what a submission came to, leaving the form after a success.
    void showOutcome(const PaymentSubmission::Result &result);

    // The parts of the form, built once in order.
    QWidget *buildSummary(const AppLocalizations &l);
    QHBoxLayout *buildChips(const AppLocalizations &l);
    QWidget *buildBankChoice(const AppLocalizations &l);
    QWidget *buildNumberPanel(const AppLocalizations &l);
    void buildAmountFields(QVBoxLayout *column, const AppLocalizations &l);
    void buildActions(QVBoxLayout *column, const AppLocalizations &l);

    QPointer<Session> m_session;
    QPointer<CustomerController> m_controller;
    const PaymentRequest m_request;
    QString m_shopId;
    std::optional<QString> m_proofId;
    Decimal m_amount;
    bool m_creditAvailable = false;
    Decimal m_creditRemaining;
    // Keeps the cash order a draft placed and its credit part: a later attempt pays that order
    // again, never places another (the cart was emptied once it stood).
    PaymentSubmission *m_submission;
    bool m_editing = false;
    bool m_partial = false;
    std::optional<QString> m_bank;
    std::optional<QString> m_receipt;
    bool m_submitting = false;
    QMap<QString, QString> m_bankNumbers;
    bool m_banksLoaded = false;
    bool m_banksFailed = false;

    BackHeader *m_header;
    QLabel *m_summaryLabel;
    QLabel *m_summaryAmount;
    QPushButton *m_fullChip = nullptr;
    QPushButton *m_partialChip = nullptr;
    QStackedWidget *m_bankStack;
    QProgressBar *m_bankProgress;
    QLabel *m_noBank;
    ReadFailureNote *m_banksFailure;
    QComboBox *m_bankCombo;
    QWidget *m_numberPanel;
    QLabel *m_number;
    QToolButton *m_copy;
    KvTextField *m_sender;
    KvTextField *m_amountField;
    QLabel *m_rest;
    QLabel *m_waitingNotice;
    PaymentReceiptBox *m_receiptBox;
    AppButton *m_submit;
    QPushButton *m_cancel = nullptr;
};
