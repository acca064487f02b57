/*
 * Takes the buttons that CustomerBookParts builds for "client" and turns each one's click into a
 * signal of its own.
 */
#include "presentation/screens/shop/client_book_actions.h"

#include "presentation/screens/shop/customer_book_parts.h"
#include "presentation/screens/shop/small_button.h"

#include <QHBoxLayout>

ClientBookActions::ClientBookActions(QWidget *parent) : QWidget(parent)
{
    const CustomerBookParts::BookActions actions = CustomerBookParts::bookActions(QStringLiteral("client"));
    actions.row->setContentsMargins(0, 0, 0, 0);
    // Makes this widget the parent of the row's buttons, which are then destroyed with it; the
    // members only point to them.
    setLayout(actions.row);
    m_addDebt = actions.addDebt;
    m_deduct = actions.deduct;
    m_remove = actions.remove;
    connect(m_addDebt, &QToolButton::clicked, this, &ClientBookActions::addDebtAsked);
    connect(m_deduct, &QToolButton::clicked, this, &ClientBookActions::deductAsked);
    connect(m_remove, &QToolButton::clicked, this, &ClientBookActions::removeAsked);
}
