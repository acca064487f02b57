#pragma once

#include "presentation/widgets/common/text_input_formatter.h"

#include <QList>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QPlainTextEdit;

enum class KvKeyboardType { text, email, phone, number, multiline };

// How a KvTextField is set up.
struct KvTextFieldOptions
{
    QString hint;
    KvKeyboardType keyboardType = KvKeyboardType::text;
    QList<TextInputFormatter> inputFormatters;
    // The message to show under the field, or an empty text when the value is fine.
    std::function<QString(const QString &text)> validator;
    int maxLines = 1;
    // Forced direction of the text (usernames, e-mail addresses, phone numbers, codes: left
    // to right); none follows the interface, except that a phone keyboard is left to right.
    std::optional<Qt::LayoutDirection> textDirection;
    // Leading text inside a one-line field (a telephone country code), 12 on its left and
    // 4 on its right in both directions.
    QString prefix;
    // Trailing button inside a one-line field (owned).
    QWidget *suffix = nullptr;
    bool readOnly = false;
    int maxLength = 1000;
    // After every user edit that changed the text.
    std::function<void(const QString &text)> onChanged;
};

// A labelled text field: the label in the large label style, a gap of 6, then the filled field.
// Every user edit (typing, pasting, dropping) passes SanitizingFormatter first, then the
// caller's formatters in order, then the length limit (1000 unless told), and no character
// counter is shown. Validation runs only when the form asks (validate()).
class KvTextField : public QWidget
{
    Q_OBJECT
public:
    using KeyboardType = KvKeyboardType;
    using Options = KvTextFieldOptions;

    KvTextField(const QString &label, const Options &options = {}, QWidget *parent = nullptr);

    QString text() const;
    // Sets the text as is (no formatter runs on the program's own changes).
    void setText(const QString &text);
    void setLabel(const QString &label);
    void setHint(const QString &hint);

    // Runs the validator: shows its message under the field and answers whether there was none.
    bool validate();
    QString errorText() const;
    void clearError();

    // The editor: a QLineEdit for one line, a QPlainTextEdit for more.
    QLineEdit *lineEdit() const { return m_line; }
    QPlainTextEdit *plainTextEdit() const { return m_plain; }
    QWidget *editor() const;
    QLabel *prefixLabel() const { return m_prefix; }

    static constexpr int labelGap = 6;
    static constexpr int prefixStartPadding = 12; // on the prefix's left
    static constexpr int prefixEndPadding = 4;    // on the prefix's right

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void userEdited(const QString &text, int cursor);
    void placeInsideField();
    void followDirection();
    void showError(const QString &message);

    Options m_options;
    QLabel *m_label;
    QLineEdit *m_line = nullptr;
    QPlainTextEdit *m_plain = nullptr;
    QLabel *m_prefix = nullptr;
    QLabel *m_error;
    TextEditingValue m_value;
    bool m_applying = false;
};
