#pragma once

#include "data/models/expense_model.h"
#include "presentation/screens/shop/money_form_dialog.h"

#include <QPointer>

#include <optional>

class AppLocalizations;
class Session;

// Adds an expense or edits one: category chips (with a free text under "other"), name, amount,
// date, description and a receipt picture.
class ExpenseFormDialog : public MoneyFormDialog
{
    Q_OBJECT
public:
    ExpenseFormDialog(Session &session, std::optional<ExpenseModel> existing, QWidget *parent = nullptr);

    // Opens the form; true when the expense was saved.
    static QCoro::Task<bool> open(Session &session, std::optional<ExpenseModel> existing);

    // The category keys in the order the chips show them; the first is a new expense's.
    static const QStringList &categoryKeys();
    // A key's label, any other stored text unchanged; none or empty reads as "other".
    static QString categoryLabel(const std::optional<QString> &category);

    QString category() const { return m_category; }
    void selectCategory(const QString &key);
    std::optional<QString> receiptFile() const { return m_receiptFile; }

    KvTextField *nameField() const { return m_name; }
    KvTextField *amountField() const { return m_amount; }
    KvTextField *descriptionField() const { return m_description; }
    QPushButton *receiptButton() const { return m_receiptButton; }

    QCoro::Task<> pickReceipt();
    QCoro::Task<> save() override;

private:
    // Sets the category from the stored expense; returns what was typed under "other".
    QString readStoredCategory();
    QWidget *buildReceiptRow(const AppLocalizations &l);
    void showThumb();

    // The shop's: the receipt's upload and the write.
    QPointer<Session> m_session;
    std::optional<ExpenseModel> m_existing;
    QString m_category;
    std::optional<QString> m_receiptFile;
    KvTextField *m_name;
    KvTextField *m_amount;
    KvTextField *m_description;
    QPushButton *m_receiptButton;
    QLabel *m_thumb;
    QWidget *m_remoteThumb = nullptr;
};
