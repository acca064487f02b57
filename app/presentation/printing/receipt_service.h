#pragma once

#include "data/models/order_model.h"

#include <QByteArray>
#include <QCoroTask>
#include <QImage>
#include <QString>

#include <optional>
#include <stdexcept>

// The three documents printed on an 80-mm roll (the order receipt, the shop's invitation label, a
// product's label), each one PDF page built in memory and handed to the platform print dialog.
class ReceiptService
{
public:
    // A label asked for without its code: there is nothing to print.
    class NothingToPrint : public std::runtime_error
    {
    public:
        NothingToPrint() : std::runtime_error("print: nothing to print") {}
    };

    // The optional texts of an order receipt; an empty text counts as none.
    struct Parties
    {
        std::optional<QString> customerName;
        std::optional<QString> customerPhone;
        std::optional<QString> storePhone;
    };

    static ReceiptService &instance();

    // Each completes when the print dialog is done; fails when an asset cannot be loaded, the page
    // cannot be laid out or no print dialog is available, and a label with NothingToPrint when its
    // code is blank.
    QCoro::Task<> printOrderReceipt(OrderModel order, QString language, QString shopName,
                                    Parties parties = {});
    QCoro::Task<> printStoreLabel(QString inviteCode);
    QCoro::Task<> printProductBarcode(QString barcode, Decimal price);

    // The documents as printed, stamped with the kit clock's time.
    QByteArray orderReceipt(const OrderModel &order, const QString &language, const QString &shopName,
                            const Parties &parties = {});
    QByteArray storeLabel(const QString &inviteCode);
    QByteArray productLabel(const QString &barcode, Decimal price);

    static QString receiptJobName(const OrderModel &order);

private:
    // Loads the logo, then the regular font, then the bold one, each only until it succeeded.
    void _ensureAssets();

    ReceiptService() = default;
    QFont font(double size, bool bold) const;
    static QCoro::Task<> print(QByteArray pdf, QString jobName);

    QImage m_logo;
    QString m_regularFamily;
    QString m_boldFamily;
};
