/*
 * Builds one row of icon, message and refuse button, and passes the button's click on as
 * refuseAsked. The texts are read once, in the constructor.
 */
#include "presentation/screens/shop/client_close_banner.h"

#include "core/theme/app_style.h"
#include "core/theme/app_theme.h"
#include "l10n/app_localizations.h"
#include "l10n/texts_common.h"
#include "l10n/texts_shop.h"
#include "presentation/screens/shop/customer_book_parts.h"
#include "presentation/widgets/common/material_icon.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace {

constexpr char16_t kCloseBannerInfoGlyph = 0xE88E;

} // namespace

ClientCloseBanner::ClientCloseBanner(QWidget *parent) : QFrame(parent)
{
    const AppLocalizations &l = AppLocalizations::current();
    setObjectName(QStringLiteral("closeBanner"));
    AppStyle::setBox(this, BoxFill::closeRequest, 12);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 8, 12, 8);
    auto *icon = new QLabel;
    icon->setTextFormat(Qt::PlainText);
    icon->setPixmap(
        MaterialIcon::icon(kCloseBannerInfoGlyph, 20, AppTheme::error(), AppTheme::error()).pixmap(20, 20));
    row->addWidget(icon);
    // The stretch of 1 gives the message the spare width, which keeps the button at the far end of
    // the row.
    row->addWidget(CustomerBookParts::text(Texts::customerAsksToCloseBook(l), TextSize::note,
                                           TextWeight::medium, AppTheme::error()),
                   1);
    m_refuse = CustomerBookParts::outlined(Texts::refuse(l), QStringLiteral("bannerReject"),
                                           AppTheme::error(), false);
    m_refuse->setMinimumHeight(34);
    m_refuse->setMinimumWidth(84);
    connect(m_refuse, &QPushButton::clicked, this, &ClientCloseBanner::refuseAsked);
    row->addWidget(m_refuse);
    // An explicit hide is needed: a child widget is otherwise shown along with its parent. After
    // it, the banner stays hidden until something shows it directly.
    hide();
}
