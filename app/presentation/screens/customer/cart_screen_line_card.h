#pragma once

#include "presentation/controllers/customer/cart_item.h"

#include <QFrame>
#include <QString>

#include <functional>
#include <optional>

class AppLocalizations;
class QHBoxLayout;
class QLabel;
class QToolButton;
class QVBoxLayout;

// One line of the cart: photo, name, unit, amount, the quantity stepper, the remove button and
// the availability warning under them. It only shows; the screen acts on its signals.
class CartLineCard : public QFrame
{
    Q_OBJECT
public:
    // `warning` none: no warning row.
    CartLineCard(const CartItem &line, const QString &profileLanguage, const std::optional<QString> &warning,
                 QWidget *parent = nullptr);

    const CartItem &line() const { return m_line; }
    QToolButton *decButton() const { return m_dec; }
    QToolButton *incButton() const { return m_inc; }
    QToolButton *removeButton() const { return m_remove; }
    QLabel *quantityLabel() const { return m_quantity; }
    // Null when the line has no warning.
    QLabel *warningLabel() const { return m_warning; }

    static constexpr int photoSize = 52;
    static constexpr int stepSize = 28;

signals:
    void decRequested();
    void incRequested();
    void removeRequested();

private:
    QWidget *buildPhoto(const ProductModel &product);
    QVBoxLayout *buildTexts(const QString &profileLanguage, const AppLocalizations &l);
    // The quantity stepper and the remove button.
    void buildStepper(const AppLocalizations &l);
    QHBoxLayout *buildWarning(const QString &warning);

    CartItem m_line;
    QToolButton *m_dec;
    QToolButton *m_inc;
    QToolButton *m_remove;
    QLabel *m_quantity;
    QLabel *m_warning = nullptr;
};
