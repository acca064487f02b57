#pragma once

#include <QFrame>

class QPushButton;

// Shown while the client asks to close the book, with the button that refuses it. Starts hidden.
class ClientCloseBanner : public QFrame
{
    Q_OBJECT
public:
    explicit ClientCloseBanner(QWidget *parent = nullptr);

    QPushButton *refuseButton() const { return m_refuse; }

signals:
    void refuseAsked();

private:
    QPushButton *m_refuse = nullptr;
};
