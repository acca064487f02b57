#pragma once

#include "data/failure.h"
#include "presentation/controllers/customer/cart_item.h"

#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

class AppButton;
class AppLocalizations;
class BackHeader;
class CustomerController;
class Session;
class QLabel;
class QLineEdit;
class QStackedWidget;
class QVBoxLayout;

// "/customer/cart": the active shop's cart with its steppers and warnings, the note, the total
// and the checkout (or the save of the order being edited). Its state lives in the controller.
class CustomerCartScreen : public QWidget
{
    Q_OBJECT
public:
    explicit CustomerCartScreen(Session &session, QWidget *parent = nullptr);
    ~CustomerCartScreen() override;

    BackHeader *header() const { return m_header; }
    QLineEdit *noteField() const { return m_note; }
    AppButton *mainButton() const { return m_main; }
    QLabel *totalLabel() const { return m_total; }
    bool isShowingEmpty() const;

protected:
    void changeEvent(QEvent *event) override;

private:
    // The empty page, and the page with the lines over the note, total and main button.
    QWidget *buildEmpty(const AppLocalizations &l);
    QWidget *buildContent(const AppLocalizations &l);
    QWidget *buildPanel(const AppLocalizations &l);
    void rebuild();
    void refreshPanel();
    void pressMain();
    // The checkout or the save of the edited order, whose failure the error line then shows.
    QCoro::Task<> _attempt();
    QCoro::Task<> _checkout();
    QCoro::Task<> _showAddProduct();

    QPointer<CustomerController> m_controller;
    BackHeader *m_header;
    QStackedWidget *m_body;
    QWidget *m_empty;
    QWidget *m_content;
    QVBoxLayout *m_lines;
    QLineEdit *m_note;
    QLabel *m_total;
    AppButton *m_main;
    QLabel *m_error;
    // The failure of this screen's last attempt, while the cart is still the one it was about.
    std::optional<Failure> m_failure;
    bool m_attempting = false;
    bool m_checkingOut = false;
};
