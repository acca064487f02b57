#include "presentation/controllers/shop/shop_stock.h"

#include "core/services/notification_catalogue.h"
#include "data/repositories/live_channel.h"
#include "data/repositories/stock_repository.h"
#include "presentation/controllers/common/await_all.h"
#include "presentation/controllers/common/role_controller_support.h"
#include "presentation/controllers/notifications/notification_controller.h"
#include "presentation/controllers/shop/shop_controller.h"
#include "presentation/controllers/shop/shop_name.h"

#include "kit/guard.h"
#include "kit/spawn.h"

#include <algorithm>
#include <exception>

ShopStock::ShopStock(ShopController &shop) : QObject(&shop), m_shop(shop), m_stockRepo(shop.backendOrNull())
{
    const kit::Guard self(this);
    m_reload = roles::coalescedReload(
        [self]() -> QCoro::Task<> { return self ? self->reloadHeld() : roles::nothing(); },
        QStringLiteral("live products reload"));
}

QCoro::Task<> ShopStock::loadProducts()
{
    const QString shopId = m_shop.shopId();
    const quint64 ticket = m_load.start();
    const kit::Guard self(this);
    loadingProducts = true;
    try {
        QList<ProductModel> list = co_await m_stockRepo()->shopProducts(shopId);
        if (!self)
            co_return;
        if (self->m_load.isLatest(ticket)) {
            self->m_shop.markRead(ShopList::Products);
            self->products = std::move(list);
        }
        self->loadingProducts = false;
    } catch (...) {
        if (self)
            self->loadingProducts = false;
        throw;
    }
}

void ShopStock::openChannels(supabase::Client &client, const QString &shopId)
{
    const kit::Guard self(this);
    const LiveTable feed = StockRepository::shopLive(shopId);
    m_channels.open(client,
                    {{feed.topic, [&client, feed, self] {
                          // A sale moves the stock of a few products: those rows are read and merged.
                          return openDecodedChannel<ProductChange>(
                              client, feed, &StockRepository::decodeChange,
                              [self](const std::optional<ProductChange> &change) {
                                  if (self)
                                      self->productChanged(change);
                              });
                      }}});
}

QCoro::Task<> ShopStock::reloadHeld()
{
    return m_shop.wants(ShopList::Products) ? loadProducts() : roles::nothing();
}

void ShopStock::productChanged(const std::optional<ProductChange> &change)
{
    // The stock's value and what expires soon are counted by the backend.
    m_shop.countersChanged();
    if (!m_shop.wants(ShopList::Products))
        return;
    // A change during the first read may be older than its answer: read again after it.
    if (!change || !m_shop.hasRead(ShopList::Products)) {
        m_reload();
        return;
    }
    const QString &productId = change->id;
    if (change->deleted) {
        m_changed.ids.remove(productId);
        products.update([&productId](QList<ProductModel> &rows) {
            rows.removeIf([&productId](const ProductModel &row) { return row.id() == productId; });
        });
        return;
    }
    if (m_changed.add({productId}))
        kit::spawn(
            readChangedRows(this, &m_changed, [this](QStringList ids) { return refreshProducts(ids); }),
            "live product changes");
}

void ShopStock::mergeProducts(const QStringList &ids, const QList<ProductModel> &found)
{
    products.update([&](QList<ProductModel> &rows) {
        for (const QString &id : ids) {
            // Changed again while it was read: the next read brings it.
            if (m_changed.ids.contains(id))
                continue;
            const auto read = std::find_if(found.cbegin(), found.cend(),
                                           [&id](const ProductModel &p) { return p.id() == id; });
            const auto held =
                std::find_if(rows.begin(), rows.end(), [&id](const ProductModel &p) { return p.id() == id; });
            if (read == found.cend()) {
                // Gone from the shop's products (deleted, or no longer the shop's).
                if (held != rows.end())
                    rows.erase(held);
            } else if (held != rows.end()) {
                *held = *read;
            } else {
                // A new product takes its place among the newest created first.
                const auto at = std::find_if(rows.begin(), rows.end(), [&read](const ProductModel &p) {
                    return p.createdAt() < read->createdAt();
                });
                rows.insert(at, *read);
            }
        }
    });
}

QCoro::Task<> ShopStock::refreshProducts(QStringList ids)
{
    if (!m_shop.wants(ShopList::Products))
        co_return;
    ids.removeDuplicates();
    ids.removeAll(QString());
    if (ids.isEmpty())
        co_return;
    const kit::Guard self(this);
    const QList<ProductModel> found = co_await m_stockRepo()->shopProductsByIds(m_shop.shopId(), ids);
    if (self)
        self->mergeProducts(ids, found);
}

std::optional<ProductModel> ShopStock::productByBarcode(const QString &code) const
{
    for (const ProductModel &product : products()) {
        if (product.barcode() && *product.barcode() == code)
            return product;
    }
    return std::nullopt;
}

QCoro::Task<> ShopStock::addProduct(ProductModel product)
{
    m_shop.shopId();
    const kit::Guard self(this);
    co_await m_stockRepo()->add(product);
    if (self)
        co_await self->reloadHeld();
}

QCoro::Task<> ShopStock::updateProduct(QString productId, ProductChanges changes,
                                       std::optional<StockChange> stock)
{
    const QString shopId = m_shop.shopId();
    const kit::Guard self(this);
    // Taken now: the controller may be gone by the second write.
    const StockRepository repository(m_shop.backend());
    std::exception_ptr refused;
    if (stock) {
        // First, so a refused stock leaves the other columns as they were too.
        try {
            co_await repository.setStock(productId, *stock);
        } catch (...) {
            refused = std::current_exception();
        }
    }
    if (!refused)
        co_await repository.update(shopId, productId, changes);
    if (!self)
        co_return;
    if (!refused) {
        co_await self->reloadHeld();
        co_return;
    }
    // The lists show the stock that moved; the refusal is what the caller hears.
    try {
        co_await self->reloadHeld();
    } catch (const std::exception &) {
        // The refusal below is what the caller hears.
    }
    std::rethrow_exception(refused);
}

QCoro::Task<Decimal> ShopStock::productStock(QString productId)
{
    co_return co_await m_stockRepo()->stockOf(m_shop.shopId(), productId);
}

QCoro::Task<> ShopStock::deleteProduct(QString productId)
{
    const QString shopId = m_shop.shopId();
    const kit::Guard self(this);
    co_await m_stockRepo()->remove(shopId, productId);
    if (!self)
        co_return;
    self->products.update([&](QList<ProductModel> &list) {
        list.removeIf([&](const ProductModel &product) { return product.id() == productId; });
    });
}

QCoro::Task<> ShopStock::restoreStock(QString productId, std::optional<QDate> expiry, Decimal qty)
{
    m_shop.shopId();
    const kit::Guard self(this);
    co_await m_stockRepo()->restore(productId, expiry, qty);
    if (self)
        co_await self->reloadHeld();
}

QCoro::Task<> ShopStock::notifyCustomersNewProduct(QString nameAr, QString nameFr, QString productId)
{
    // Read before any wait: the notice still goes out when the area is gone by then.
    const QPointer<supabase::Client> sender = m_shop.backendOrNull();
    const QString shopId = m_shop.shopId();
    const QString name = shopNameOf(m_shop.shop());
    // Former members are told too: the membership's state is not filtered.
    const QStringList customerIds = co_await m_stockRepo()->newProductAudience(shopId);
    std::vector<QCoro::Task<>> sends;
    for (const QString &customerId : customerIds) {
        sends.push_back(NotificationController::send(
            sender, notification_catalogue::newProduct(customerId, shopId, productId, name, nameAr, nameFr)));
    }
    co_await roles::awaitAllSettled(std::move(sends));
}
