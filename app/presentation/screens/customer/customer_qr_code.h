#pragma once

#include <QImage>
#include <QString>
#include <QWidget>

// The code a customer shows at the till: "KVCUST:" and the user id, as a QR symbol (error
// correction L, smallest version) of 160 x 160 in black on white with a white margin of 10. It
// holds no secret and no expiry: it only names the account.
class CustomerQrCode : public QWidget
{
    Q_OBJECT
public:
    explicit CustomerQrCode(const QString &userId, QWidget *parent = nullptr);

    QString payload() const { return m_payload; }
    // The symbol as drawn, at `scale` times its size.
    QImage render(int scale = 1) const;

    static constexpr int side = 160;
    static constexpr int margin = 10;

    QSize sizeHint() const override { return {side, side}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_payload;
};
