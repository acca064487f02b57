// The point of sale's two pickers: offline customers and the shop's products. Rows are list items,
// not widgets, so a shop with thousands of them opens the sheet at once.
#include "presentation/screens/shop/shop_sell_screen.h"

#include "core/theme/app_theme.h"
#include "core/utils/units.h"
#include "l10n/app_localizations.h"
#include "presentation/controllers/shop/shop_controller.h"
#include "presentation/widgets/common/material_icon.h"

#include "kit/overlay.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr char16_t kSearch = 0xE8B6;
constexpr char16_t kPerson = 0xE7FD;
constexpr int kRowHeight = 52;

QString language()
{
    return AppLocalizations::current().isFrench() ? QStringLiteral("fr") : QStringLiteral("ar");
}

QListWidget *makeList(const QString &name)
{
    auto *list = new QListWidget;
    list->setObjectName(name);
    list->setFrameShape(QFrame::NoFrame);
    list->setUniformItemSizes(true);
    list->setIconSize(QSize(22, 22));
    list->setStyleSheet(QStringLiteral("QListWidget { background: %1; font-size: 14px; }"
                                       "QListWidget::item { padding: 6px 4px; border-bottom: 1px solid %2; }")
                            .arg(AppTheme::white().name(), AppTheme::surface().name()));
    return list;
}

// As tall as the rows need, within the sheet's own limit.
void fitHeight(QListWidget *list, int rows)
{
    list->setMinimumHeight(std::clamp(rows, 1, 12) * kRowHeight);
}

} // namespace

QList<OfflineCustomerModel> ShopSellScreen::_offlineMatches(const QString &query) const
{
    QList<OfflineCustomerModel> matches;
    if (!m_ctrl)
        return matches;
    const QStringList tokens =
        _searchNorm(query).split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    for (const OfflineCustomerModel &customer : m_ctrl->offlineCustomers()) {
        const QString haystack =
            _searchNorm(customer.name()) + QLatin1Char(' ') + customer.phone().value_or(QString());
        if (std::all_of(tokens.cbegin(), tokens.cend(),
                        [&](const QString &t) { return haystack.contains(t); }))
            matches.append(customer);
    }
    std::stable_sort(matches.begin(), matches.end(),
                     [](const auto &a, const auto &b) { return a.name() < b.name(); });
    return matches;
}

QList<ProductModel> ShopSellScreen::_productMatches(const QString &query) const
{
    QList<ProductModel> matches;
    if (!m_ctrl)
        return matches;
    const QString q = query.trimmed().toLower();
    for (const ProductModel &product : m_ctrl->products()) {
        if (q.isEmpty() || product.nameAr().toLower().contains(q) || product.nameFr().toLower().contains(q))
            matches.append(product);
    }
    const QString lang = language();
    std::stable_sort(matches.begin(), matches.end(),
                     [&](const auto &a, const auto &b) { return a.localName(lang) < b.localName(lang); });
    return matches;
}

QWidget *ShopSellScreen::sheet(const QString &title, const QString &hint, QWidget *list, QWidget *footer)
{
    auto *card = new QFrame;
    card->setObjectName(QStringLiteral("posSheet"));
    card->setStyleSheet(QStringLiteral("#posSheet { background: %1; border-top-left-radius: 20px;"
                                       " border-top-right-radius: 20px; }")
                            .arg(AppTheme::white().name()));
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(10);
    auto *heading = new QLabel(title);
    heading->setStyleSheet(
        QStringLiteral("font-size: 17px; font-weight: 700; color: %1;").arg(AppTheme::ink().name()));
    column->addWidget(heading);
    auto *search = new QLineEdit;
    search->setObjectName(QStringLiteral("posSheetSearch"));
    search->setPlaceholderText(hint);
    search->addAction(MaterialIcon::icon(kSearch, 20, AppTheme::inkFaint(), AppTheme::inkFaint()),
                      QLineEdit::LeadingPosition);
    search->setStyleSheet(QStringLiteral("QLineEdit { background: %1; border: none; border-radius: %2px;"
                                         " padding: 8px; font-size: 14px; }")
                              .arg(AppTheme::fieldFill().name())
                              .arg(AppTheme::fieldRadius));
    column->addWidget(search);
    column->addWidget(list, 1);
    if (footer)
        column->addWidget(footer);
    return card;
}

QCoro::Task<> ShopSellScreen::_pickOfflineCustomer()
{
    const AppLocalizations &l = AppLocalizations::current();
    QPointer<ShopSellScreen> self(this);
    auto *list = makeList(QStringLiteral("posOfflineList"));
    auto *empty = new QLabel(l.pick(QStringLiteral("لا نتائج"), QStringLiteral("Aucun résultat")));
    empty->setObjectName(QStringLiteral("posOfflineEmpty"));
    empty->setAlignment(Qt::AlignCenter);
    empty->setStyleSheet(
        QStringLiteral("color: %1; font-size: 14px; padding: 24px;").arg(AppTheme::inkFaint().name()));
    auto *body = new QWidget;
    auto *bodyColumn = new QVBoxLayout(body);
    bodyColumn->setContentsMargins(0, 0, 0, 0);
    bodyColumn->addWidget(list, 1);
    bodyColumn->addWidget(empty);
    QWidget *card = sheet(l.pick(QStringLiteral("زبناء اوفلاين"), QStringLiteral("Clients hors ligne")),
                          l.pick(QStringLiteral("بحث"), QStringLiteral("Rechercher")), body);
    card->setObjectName(QStringLiteral("posOfflineSheet"));
    auto fill = [self, list, empty](const QString &query) {
        if (!self)
            return;
        list->clear();
        const QList<OfflineCustomerModel> matches = self->_offlineMatches(query);
        const QIcon person = MaterialIcon::icon(kPerson, 22, AppTheme::inkMuted(), AppTheme::inkFaint());
        for (const OfflineCustomerModel &customer : matches) {
            const QString phone = customer.phone().value_or(QString());
            auto *item = new QListWidgetItem(
                person, phone.isEmpty() ? customer.name() : customer.name() + QLatin1Char('\n') + phone);
            item->setData(Qt::UserRole, customer.id());
            list->addItem(item);
        }
        list->setVisible(!matches.isEmpty());
        empty->setVisible(matches.isEmpty());
        fitHeight(list, int(matches.size()));
    };
    fill(QString());
    auto *search = card->findChild<QLineEdit *>(QStringLiteral("posSheetSearch"));
    connect(search, &QLineEdit::textChanged, list, fill);
    connect(list, &QListWidget::itemClicked, list,
            [list](QListWidgetItem *item) { kit::Overlay::close(list, item->data(Qt::UserRole)); });
    const QVariant chosen = co_await kit::Overlay::instance().bottomSheet(card);
    if (!self || !m_ctrl || !chosen.isValid())
        co_return;
    for (const OfflineCustomerModel &customer : m_ctrl->offlineCustomers()) {
        if (customer.id() == chosen.toString()) {
            _chooseOffline(customer);
            co_return;
        }
    }
}

QCoro::Task<> ShopSellScreen::_browseProducts()
{
    const AppLocalizations &l = AppLocalizations::current();
    QPointer<ShopSellScreen> self(this);
    auto *list = makeList(QStringLiteral("posProductList"));
    auto ticked = std::make_shared<QStringList>();
    const QString addLabel = l.pick(QStringLiteral("إضافة المحدد"), QStringLiteral("Ajouter la sélection"));
    auto *add = new QPushButton;
    add->setObjectName(QStringLiteral("posAddSelection"));
    add->setMinimumHeight(48);
    add->setCursor(Qt::PointingHandCursor);
    add->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; color: %2; border: none; border-radius: %3px;"
                       " font-size: 15px; font-weight: 700; }"
                       "QPushButton:disabled { background: %4; color: %5; }")
            .arg(AppTheme::accentStrong().name(), AppTheme::white().name())
            .arg(AppTheme::buttonRadius)
            .arg(AppTheme::outline().name(), AppTheme::inkFaint().name()));
    auto label = [add, addLabel, ticked] {
        add->setText(addLabel + QStringLiteral(" (") + QString::number(ticked->size()) + QLatin1Char(')'));
        add->setEnabled(!ticked->isEmpty());
    };
    label();
    QWidget *card =
        sheet(l.pick(QStringLiteral("تصفّح المنتجات"), QStringLiteral("Parcourir les produits")),
              l.pick(QStringLiteral("ابحث عن منتج"), QStringLiteral("Rechercher un produit")), list, add);
    card->setObjectName(QStringLiteral("posProductSheet"));
    const QString lang = language();
    auto fill = [self, list, ticked, lang](const QString &query) {
        if (!self)
            return;
        const AppLocalizations &l = AppLocalizations::current();
        const QSignalBlocker quiet(list);
        list->clear();
        const QList<ProductModel> matches = self->_productMatches(query);
        for (const ProductModel &product : matches) {
            auto *item = new QListWidgetItem(
                product.localName(lang) + QLatin1Char('\n') +
                QString::number(qRound64(product.effectivePrice())) + QStringLiteral(" UM · ") +
                l.pick(QStringLiteral("المخزون"), QStringLiteral("Stock")) + QStringLiteral(": ") +
                formatQty(product.unitType(), l, product.stock()));
            item->setData(Qt::UserRole, product.id());
            if (product.stock() > 0) {
                item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
                item->setCheckState(ticked->contains(product.id()) ? Qt::Checked : Qt::Unchecked);
            } else {
                item->setFlags(Qt::ItemIsUserCheckable);
                item->setCheckState(Qt::Unchecked);
                item->setForeground(AppTheme::inkFaint());
            }
            list->addItem(item);
        }
        fitHeight(list, int(matches.size()));
    };
    fill(QString());
    connect(list, &QListWidget::itemChanged, list, [ticked, label](QListWidgetItem *item) {
        const QString id = item->data(Qt::UserRole).toString();
        if (item->checkState() == Qt::Checked && !ticked->contains(id))
            ticked->append(id);
        else if (item->checkState() != Qt::Checked)
            ticked->removeAll(id);
        label();
    });
    auto *search = card->findChild<QLineEdit *>(QStringLiteral("posSheetSearch"));
    connect(search, &QLineEdit::textChanged, list, fill);
    connect(add, &QPushButton::clicked, list, [list, ticked] { kit::Overlay::close(list, *ticked); });
    const QVariant chosen = co_await kit::Overlay::instance().bottomSheet(card);
    if (!self || !m_ctrl || !chosen.isValid())
        co_return;
    for (const QString &id : chosen.toStringList()) {
        const QList<ProductModel> &products = m_ctrl->products();
        const auto found = std::find_if(products.cbegin(), products.cend(),
                                        [&](const ProductModel &p) { return p.id() == id; });
        if (found != products.cend())
            _addProduct(ProductModel(*found));
    }
}
