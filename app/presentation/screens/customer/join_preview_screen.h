#pragma once

#include "data/models/shop_preview_model.h"

#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QWidget>

class BackHeader;
class IconTextButton;
class CustomerController;
class QLabel;
class QPushButton;
class QVBoxLayout;
class Session;
class StarRow;

// "/customer/join/preview" {"code", "preview", "isQr"}: the shop's card before joining, and the
// button that joins it. A join that finds an active membership counts as a success.
class JoinPreviewScreen : public QWidget
{
    Q_OBJECT
public:
    JoinPreviewScreen(Session &session, const QVariant &argument, QWidget *parent = nullptr);

    const QString &code() const { return m_code; }
    bool isQr() const { return m_isQr; }
    IconTextButton *joinButton() const { return m_join; }
    // Null when the preview has no photo (the placeholder is shown instead), and the reverse.
    QWidget *photo() const { return m_photo; }
    QWidget *placeholder() const { return m_placeholder; }
    QLabel *nameLabel() const { return m_name; }
    QLabel *openPill() const { return m_open; }
    // Null without a phone.
    QLabel *phoneLabel() const { return m_phone; }
    QLabel *customersLabel() const { return m_customers; }
    StarRow *stars() const { return m_stars; }

protected:
    void changeEvent(QEvent *event) override;

private:
    QCoro::Task<> _joinNow();

    // The photo (or its placeholder), the name and the open-state pill.
    void buildIdentity(QVBoxLayout *card);
    // The phone, the number of customers and the rating.
    void buildDetails(QVBoxLayout *card);
    void retranslate();
    void refreshButton();

    QString m_code;
    ShopPreviewModel m_preview;
    bool m_isQr = false;
    bool m_joining = false;
    QPointer<CustomerController> m_controller;
    BackHeader *m_header;
    QWidget *m_photo = nullptr;
    QWidget *m_placeholder = nullptr;
    QLabel *m_name;
    QLabel *m_open;
    QLabel *m_phone = nullptr;
    QLabel *m_customers;
    StarRow *m_stars;
    IconTextButton *m_join;
};
