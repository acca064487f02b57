#pragma once

#include "data/models/expense_model.h"

#include <QCoroTask>
#include <QDate>
#include <QHash>
#include <QStringList>
#include <QWidget>

#include <optional>

class KvTextField;
class ProgressSpinner;
class QLabel;
class QPushButton;

// Adds an expense or edits one: category chips (with a free text under "other"), name, amount,
// date, description and a receipt picture. The checks and the save run while it is open, so a
// refused or failed save keeps everything typed; it closes with true once saved.
class ExpenseFormDialog : public QWidget
{
    Q_OBJECT
public:
    explicit ExpenseFormDialog(std::optional<ExpenseModel> existing, QWidget *parent = nullptr);

    // Opens the form; true when the expense was saved.
    static QCoro::Task<bool> open(std::optional<ExpenseModel> existing);

    // The category keys in the order the chips show them; the first is a new expense's.
    static const QStringList &categoryKeys();
    // A key's label, any other stored text unchanged; none or empty reads as "other".
    static QString categoryLabel(const std::optional<QString> &category);

    QString category() const { return m_category; }
    void selectCategory(const QString &key);
    QDate date() const { return m_date; }
    void setDate(const QDate &date);
    std::optional<QString> receiptFile() const { return m_receiptFile; }

    KvTextField *nameField() const { return m_name; }
    KvTextField *amountField() const { return m_amount; }
    KvTextField *otherField() const { return m_other; }
    KvTextField *descriptionField() const { return m_description; }
    QPushButton *chip(const QString &key) const { return m_chips.value(key); }
    QPushButton *dateButton() const { return m_dateButton; }
    QPushButton *receiptButton() const { return m_receiptButton; }
    QPushButton *saveButton() const { return m_save; }
    QPushButton *cancelButton() const { return m_cancel; }

    QCoro::Task<> pickDate();
    QCoro::Task<> pickReceipt();
    QCoro::Task<> save();

private:
    void showThumb();

    std::optional<ExpenseModel> m_existing;
    QString m_category;
    QDate m_date;
    std::optional<QString> m_receiptFile;
    bool m_saving = false;
    QHash<QString, QPushButton *> m_chips;
    KvTextField *m_other;
    KvTextField *m_name;
    KvTextField *m_amount;
    KvTextField *m_description;
    QPushButton *m_dateButton;
    QPushButton *m_receiptButton;
    QLabel *m_thumb;
    QWidget *m_remoteThumb = nullptr;
    ProgressSpinner *m_spinner;
    QPushButton *m_save;
    QPushButton *m_cancel;
};
