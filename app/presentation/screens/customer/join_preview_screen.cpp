/*
 * Shows a shop found by its join code and lets the customer join it. The route argument is copied
 * into members first, buildIdentity() and buildDetails() lay out the preview, and retranslate()
 * fills in the translated texts, both at the end of the constructor and on a language change. A
 * click runs _joinNow(), which holds m_joining while it waits, reports a refusal through the
 * controller's error and otherwise moves on to the customer's shops.
 */
#include "presentation/screens/customer/join_preview_screen.h"

#include "core/navigation/route_names.h"
#include "core/theme/app_style.h"
#include "core/theme/app_theme.h"
#include "core/utils/app_snackbar.h"
#include "l10n/app_localizations.h"
#include "l10n/texts_common.h"
#include "l10n/texts_customer.h"
#include "presentation/controllers/customer/customer_controller.h"
#include "presentation/controllers/session/session.h"
#include "presentation/errors/friendly_error.h"
#include "presentation/screens/customer/icon_text_button.h"
#include "presentation/widgets/common/back_header.h"
#include "presentation/widgets/common/material_icon.h"
#include "presentation/widgets/common/star_row.h"
#include "presentation/widgets/common/user_avatar.h"
#include "routes/route_arguments.h"

#include "kit/guard.h"
#include "kit/navigate.h"
#include "kit/router.h"
#include "kit/spawn.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

constexpr char16_t kPhoneIcon = 0xE0CD;
constexpr char16_t kAddIcon = 0xE145;
// Shared by the photo and its placeholder, so the rows below start at the same height either way.
constexpr int kPhotoSize = 130;

} // namespace

JoinPreviewScreen::JoinPreviewScreen(Session &session, const QVariant &argument, QWidget *parent)
    : QWidget(parent), m_controller(session.customer())
{
    setObjectName(QStringLiteral("JoinPreviewScreen"));
    // An argument of another type gives default-constructed JoinPreviewArgs, not an error. The
    // members have to be set before the build methods run, as those read m_preview.
    const JoinPreviewArgs args = argument.value<JoinPreviewArgs>();
    m_code = args.code;
    m_preview = args.preview;
    m_isQr = args.isQr;

    m_header = new BackHeader(QString(), {}, this);

    auto *content = new QWidget;
    auto *card = new QVBoxLayout(content);
    card->setContentsMargins(24, 24, 24, 24);
    card->setSpacing(12);
    buildIdentity(card);
    buildDetails(card);
    card->addSpacing(12);

    m_join = new IconTextButton(QStringLiteral("joinNowButton"), kAddIcon, AppTheme::ink());
    m_join->setMinimumHeight(AppTheme::buttonHeight);
    connect(m_join, &QPushButton::clicked, this, [this] { kit::spawn(_joinNow(), "join now"); });
    card->addWidget(m_join);
    card->addStretch(1);

    auto *scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setWidget(content);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(m_header);
    column->addWidget(scroll, 1);
    // Comes last, since it writes to the header, labels and button made above.
    retranslate();
}

void JoinPreviewScreen::buildIdentity(QVBoxLayout *card)
{
    const QString photoUrl = m_preview.photoUrl().value_or(QString());
    // A missing and an empty photo address are treated alike, and just one of m_photo and
    // m_placeholder is created.
    if (!photoUrl.isEmpty()) {
        m_photo = new UserAvatar(photoUrl, kPhotoSize, MaterialIcon::storefront);
        m_photo->setObjectName(QStringLiteral("previewPhoto"));
        card->addWidget(m_photo, 0, Qt::AlignHCenter);
    } else {
        auto *square = new QLabel;
        square->setTextFormat(Qt::PlainText);
        square->setObjectName(QStringLiteral("previewPlaceholder"));
        square->setFixedSize(kPhotoSize, kPhotoSize);
        square->setAlignment(Qt::AlignCenter);
        square->setPixmap(MaterialIcon::pixmap(MaterialIcon::storefront, 56, AppTheme::inkFaint()));
        square->setStyleSheet(
            QStringLiteral("background: %1; border-radius: 12px;").arg(AppTheme::outline().name()));
        m_placeholder = square;
        card->addWidget(square, 0, Qt::AlignHCenter);
    }

    m_name = new QLabel(m_preview.shopName());
    // Without this QLabel guesses the format, and a shop name that looks like markup would be
    // rendered instead of shown as written.
    m_name->setTextFormat(Qt::PlainText);
    m_name->setObjectName(QStringLiteral("previewName"));
    m_name->setAlignment(Qt::AlignCenter);
    m_name->setWordWrap(true);
    AppStyle::setText(m_name, TextSize::titleLarge, TextWeight::bold, TextTone::ink);
    card->addWidget(m_name);

    m_open = new QLabel;
    m_open->setTextFormat(Qt::PlainText);
    m_open->setObjectName(QStringLiteral("previewOpen"));
    m_open->setAlignment(Qt::AlignCenter);
    const bool open = m_preview.isOpen();
    QColor pillFill = open ? AppTheme::success() : AppTheme::inkFaint();
    // 38 of 255 is about 15% opacity. textOnTint() gets the same alpha as about 0.149, and HexArgb
    // writes it into the style sheet as "#26" before the colour, where a plain name() would lose
    // it.
    pillFill.setAlpha(38);
    const QColor pillInk = open ? AppTheme::textOnTint(AppTheme::success(), pillFill.alphaF()) : AppTheme::inkMuted();
    m_open->setStyleSheet(
        QStringLiteral("color: %1; background: %2; border-radius: 12px; padding: 4px 16px; font-weight: 600;")
            .arg(pillInk.name(), pillFill.name(QColor::HexArgb)));
    card->addWidget(m_open, 0, Qt::AlignHCenter);
}

void JoinPreviewScreen::buildDetails(QVBoxLayout *card)
{
    const QString phone = m_preview.phone().value_or(QString());
    // Without a phone number the whole row is left out, icon included. The stretches at both ends
    // keep icon and number centred as a pair.
    if (!phone.isEmpty()) {
        auto *row = new QHBoxLayout;
        row->setSpacing(6);
        row->addStretch(1);
        auto *icon = new QLabel;
        icon->setTextFormat(Qt::PlainText);
        icon->setPixmap(MaterialIcon::pixmap(kPhoneIcon, 18, AppTheme::inkMuted()));
        row->addWidget(icon);
        m_phone = new QLabel(phone);
        m_phone->setTextFormat(Qt::PlainText);
        m_phone->setObjectName(QStringLiteral("previewPhone"));
        m_phone->setStyleSheet(QStringLiteral("font-family: monospace; ") +
                               AppStyle::text(TextSize::label, AppTheme::ink()));
        row->addWidget(m_phone);
        row->addStretch(1);
        card->addLayout(row);
    }

    // Left empty here because the count is followed by a translated word; retranslate() writes
    // both.
    m_customers = new QLabel;
    m_customers->setTextFormat(Qt::PlainText);
    m_customers->setObjectName(QStringLiteral("previewCustomers"));
    m_customers->setAlignment(Qt::AlignCenter);
    AppStyle::setText(m_customers, TextSize::label, TextTone::inkMuted);
    card->addWidget(m_customers);

    m_stars = new StarRow(m_preview.rating().toDouble(), 22, m_preview.ratingCount(), true);
    m_stars->setObjectName(QStringLiteral("previewStars"));
    card->addWidget(m_stars, 0, Qt::AlignHCenter);
}

QCoro::Task<> JoinPreviewScreen::_joinNow()
{
    if (m_joining || !m_controller)
        co_return;
    const kit::Guard self(this);
    QPointer<CustomerController> controller = m_controller;
    m_joining = true;
    refreshButton();
    // An error left from an earlier attempt would be read below as the result of this one.
    controller->error = std::nullopt;
    co_await controller->joinByCode(m_code, m_isQr);
    // The screen and the controller can each go away during the wait, so both are checked before
    // either is used again.
    if (!self || !controller)
        co_return;
    // Released before the error is looked at, so a refused join leaves the button ready for
    // another try.
    m_joining = false;
    refreshButton();
    const AppLocalizations &l = AppLocalizations::of(this);
    const std::optional<Failure> error = controller->error();
    // Having joined already counts as success, since the customer ends up at the same list of
    // shops. An invalid code gets its own text and other failures go through friendlyError().
    if (error && !error->is(Refusal::AlreadyJoined)) {
        AppSnackbar::error(error->is(Refusal::InvalidCode) ? Texts::invalidCodeOrShopNotFound(l)
                                                           : friendlyError(*error));
        co_return;
    }
    AppSnackbar::success(Texts::success(l));
    kit::navigate(kit::Router::instance().offNamedUntil(Routes::customerShops, Routes::customerShops),
                  "joined shop route");
}

void JoinPreviewScreen::refreshButton()
{
    m_join->setEnabled(!m_joining);
    m_join->setBusy(m_joining);
}

void JoinPreviewScreen::retranslate()
{
    const AppLocalizations &l = AppLocalizations::of(this);
    m_header->setTitle(Texts::joinShop(l));
    const bool open = m_preview.isOpen();
    m_open->setText(open ? Texts::open(l) : Texts::closed(l));
    m_customers->setText(QString::number(m_preview.customerCount()) + u' ' + Texts::myCustomers(l));
    m_join->setText(Texts::joinNow(l));
    // The setBusy() call in there also places the spinner again, as a label of another width
    // shifts the icon.
    refreshButton();
}

void JoinPreviewScreen::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // One switch of language may bring both events; retranslate() only rewrites texts from current
    // state, so a second run gives the same result.
    if (event->type() == QEvent::LanguageChange || event->type() == QEvent::LocaleChange)
        retranslate();
}
