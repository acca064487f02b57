#pragma once

#include <QString>

class AppLocalizations;
class ProductModel;

// The "only so much left" words of the lines of a sale or of a cart, built here only: the quantity
// is the product's stock in its own unit, the name an isolated run.
namespace StockLeftText {

// A line refused for want of stock (the point of sale, the cart, the catalogue's add button):
// "Il ne reste que 0.5 kg de Sucre". The name in `nameLanguage` ("ar" or "fr").
QString of(const ProductModel &product, const QString &nameLanguage, const AppLocalizations &l);

// A cart line holding more than the stock: "Il ne reste que 0.5 kg — ajustez la quantité".
QString adjust(const ProductModel &product, const AppLocalizations &l);

} // namespace StockLeftText
