/*
 * Lays out one credit-book request as a tinted row: the customer's avatar and name, what is asked,
 * and a chevron. Whether the request closes the book is read once into m_close, and both the
 * colour and the wording follow from it. Taps are reported by the base class; customerId tells the
 * receiver whose request it was.
 */
#include "presentation/screens/shop/clients_request_tile.h"

#include "core/theme/app_style.h"
#include "core/theme/app_theme.h"
#include "l10n/app_localizations.h"
#include "l10n/texts_shop.h"
#include "presentation/widgets/common/material_icon.h"
#include "presentation/widgets/common/user_avatar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

namespace {

constexpr char16_t kChevronRight = 0xE5CC;
constexpr char16_t kChevronLeft = 0xE5CB;

} // namespace

// m_close has to be set in the initialiser list, because the body already calls color() and
// kindText(), which read it.
PendingRequestTile::PendingRequestTile(const CreditRequestModel &request, QWidget *parent)
    : TapSurface(parent), m_request(request), m_close(request.isClosing())
{
    setObjectName(QStringLiteral("pendingRequestTile"));
    setCursor(Qt::PointingHandCursor);
    QColor tint = color();
    tint.setAlphaF(0.08f);
    // The faint 0.08 tint survives only because the colour is written with its alpha, as HexArgb.
    setStyleSheet(QStringLiteral("QFrame#pendingRequestTile { background: %1; border-radius: 12px; }")
                      .arg(tint.name(QColor::HexArgb)));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 8, 12, 8);
    row->setSpacing(12);
    row->addWidget(
        new UserAvatar(request.customerPhotoUrl().value_or(QString()), 36, MaterialIcon::personOutline));
    auto *texts = new QVBoxLayout;
    texts->setSpacing(0);
    auto *name = new QLabel(request.customerName().value_or(QString()));
    name->setTextFormat(Qt::PlainText);
    name->setObjectName(QStringLiteral("requestName"));
    AppStyle::setText(name, TextSize::body, TextWeight::bold, TextTone::ink);
    texts->addWidget(name);
    auto *kind = new QLabel(kindText());
    kind->setTextFormat(Qt::PlainText);
    kind->setObjectName(QStringLiteral("requestKind"));
    kind->setWordWrap(true);
    kind->setStyleSheet(AppStyle::text(TextSize::small, color()));
    texts->addWidget(kind);
    row->addLayout(texts, 1);
    auto *chevron = new QLabel;
    chevron->setTextFormat(Qt::PlainText);
    // Every language but French is taken as right-to-left here, so the chevron points left and
    // still faces the row's end.
    const bool rtl = !AppLocalizations::current().isFrench();
    chevron->setPixmap(MaterialIcon::pixmap(rtl ? kChevronLeft : kChevronRight, 22, color()));
    row->addWidget(chevron);
}

QString PendingRequestTile::customerId() const
{
    return m_request.customerId();
}

QColor PendingRequestTile::color() const
{
    return m_close ? AppTheme::error() : AppTheme::success();
}

QString PendingRequestTile::kindText() const
{
    const AppLocalizations &l = AppLocalizations::current();
    return m_close ? Texts::bookClosingRequest(l) : Texts::bookOpeningRequest(l);
}
