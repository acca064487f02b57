#pragma once

#include <QFrame>

#include <functional>

class QLabel;
class QToolButton;

// The light grey card of the shop's invitation code: its QR code, the code itself in green (a tap
// copies it), its Code 128 bars without a text line and the label's print button.
class ShopInviteCard : public QFrame
{
    Q_OBJECT
public:
    ShopInviteCard(std::function<void()> onCopy, std::function<void()> onPrint, QWidget *parent = nullptr);

    void setCode(const QString &code);
    QString code() const { return m_code; }

    QWidget *barcodeView() const { return m_barcode; }
    QLabel *codeLabel() const { return m_label; }
    QToolButton *printButton() const { return m_print; }

    static constexpr int barcodeWidth = 220;
    static constexpr int barcodeHeight = 64;
    static constexpr int qrSize = 150;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QString m_code;
    std::function<void()> m_onCopy;
    QWidget *m_qr;
    QLabel *m_label;
    QWidget *m_barcode;
    QToolButton *m_print;
};
