#pragma once

#include "data/failure.h"

#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

class AppButton;
class BackHeader;
class CustomerController;
class KvTextField;
class QLabel;
class QPushButton;
class Session;

// "/customer/join": the invitation code, typed or scanned, checked against the backend before
// the shop's preview opens; a bad or already used code is reported under the button.
class JoinShopScreen : public QWidget
{
    Q_OBJECT
public:
    explicit JoinShopScreen(Session &session, QWidget *parent = nullptr);

    // Trimmed and upper-cased; nothing else is changed.
    static QString normalizeCode(const QString &code);
    // The message for the controller's error ("" when none).
    static QString messageFor(const std::optional<Failure> &error, bool french);

    KvTextField *codeField() const { return m_code; }
    AppButton *joinButton() const { return m_join; }
    QPushButton *scanButton() const { return m_scan; }
    QLabel *messageLabel() const { return m_message; }

protected:
    void changeEvent(QEvent *event) override;

private:
    QCoro::Task<> _openPreview(QString code, bool isQr);
    // Opens the scanner and, with a text back, previews it as a scanned code.
    QCoro::Task<> _scan();

    void retranslate();
    void refresh();

    QPointer<CustomerController> m_controller;
    BackHeader *m_header;
    QPushButton *m_scan;
    KvTextField *m_code;
    AppButton *m_join;
    QLabel *m_message;
};
