#pragma once

#include "core/utils/decimal.h"
#include "data/models/product_model.h"
#include "data/models/row_changes.h"
#include "data/models/stock_change.h"
#include "data/repositories/stock_repository.h"
#include "presentation/controllers/common/owned_repository.h"
#include "presentation/controllers/shop/area_channels.h"
#include "presentation/controllers/shop/changed_rows.h"

#include "kit/latest_load.h"
#include "kit/rx.h"

#include <QCoroTask>
#include <QDate>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class ShopController;
struct ProductChange;
namespace supabase {
class Client;
}

// The shop's products: their list kept live, their writes and restocking. Writes name the shop as
// well as the product, so a foreign id changes nothing.
class ShopStock : public QObject
{
    Q_OBJECT
public:
    explicit ShopStock(ShopController &shop);

    kit::Rx<QList<ProductModel>> products;
    kit::Rx<bool> loadingProducts{false};

    QCoro::Task<> loadProducts();
    // The products read again, when a screen holds them.
    QCoro::Task<> reloadHeld();
    QCoro::Task<> addProduct(ProductModel product);
    // With a stock change the stock is written first, and only over the stock the form showed: a
    // refused change (Refusal::StockChanged) writes nothing and still reloads the products.
    QCoro::Task<> updateProduct(QString productId, ProductChanges changes,
                                std::optional<StockChange> stock = std::nullopt);
    // The product's stock as stored now.
    QCoro::Task<Decimal> productStock(QString productId);
    QCoro::Task<> deleteProduct(QString productId);
    // "p_expiry" is sent only with a new expiry date.
    QCoro::Task<> restoreStock(QString productId, std::optional<QDate> expiry, Decimal qty);
    // Every membership, active or not, is told; the sends run together and are all awaited.
    QCoro::Task<> notifyCustomersNewProduct(QString nameAr, QString nameFr, QString productId);
    // The first product whose barcode is exactly `code`.
    std::optional<ProductModel> productByBarcode(const QString &code) const;

    // Reads the products `ids` again after the shop's own write moved them.
    QCoro::Task<> refreshProducts(QStringList ids);

    // One product changed: that row is read and merged, the rows of a burst together; the list is
    // not read again.
    void openChannels(supabase::Client &client, const QString &shopId);
    void closeChannels() { m_channels.close("closing a shop channel"); }
    int channelCount(bool joinedOnly = false) const { return m_channels.count(joinedOnly); }

private:
    // A live change of one product (none: the change did not say which; the list is read again).
    void productChanged(const std::optional<ProductChange> &change);
    // Puts the rows read for `ids` in place of those held; an id not read leaves the list.
    void mergeProducts(const QStringList &ids, const QList<ProductModel> &found);

    ShopController &m_shop;
    // Built once over the controller's client.
    OwnedRepository<StockRepository> m_stockRepo;
    kit::LatestLoad m_load;
    ChangedRows m_changed;
    std::function<void()> m_reload;
    AreaChannels m_channels;
};
