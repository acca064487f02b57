/*
 * Builds four equal buttons and turns each click into a signal of its own. The widget keeps no
 * state and does not remember which button was pressed, so the receiver decides what follows. All
 * four share one builder that differs only in glyph, label and object name.
 */
#include "presentation/screens/shop/pos_buyer_buttons.h"

#include "core/theme/app_style.h"
#include "core/theme/app_theme.h"
#include "l10n/app_localizations.h"
#include "l10n/texts_common.h"
#include "l10n/texts_shop.h"
#include "presentation/widgets/common/material_icon.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Private use code points, drawn by MaterialIcon as glyphs; they mean nothing in an ordinary text
// font. The fourth button takes its glyph from MaterialIcon itself.
constexpr char16_t kBuyerScanGlyph = 0xF206;
constexpr char16_t kBuyerPersonGlyph = 0xE7FD;
constexpr char16_t kBuyerSearchGlyph = 0xF106;

// An outlined button with the icon above a small centred label.
QPushButton *buyerButton(char16_t glyph, const QString &label, const QString &name)
{
    auto *button = new QPushButton;
    button->setObjectName(name);
    button->setCursor(Qt::PointingHandCursor);
    // Four side by side: a French label takes up to three lines. In the sheet: the theme's own
    // minimum would win over a minimum set here.
    button->setStyleSheet(QStringLiteral("QPushButton { background: %1; border: 1.5px solid %2;"
                                         " border-radius: %3px; padding: 6px 4px; min-height: 88px; }")
                              .arg(AppTheme::white().name(), AppTheme::outline().name())
                              .arg(AppTheme::buttonRadius));
    // A QPushButton sizes itself by its own text and icon, not by a layout placed inside it, so
    // the sheet's minimum height is what makes room for these two labels.
    auto *column = new QVBoxLayout(button);
    column->setContentsMargins(4, 8, 4, 8);
    column->setSpacing(4);
    auto *icon = new QLabel;
    icon->setTextFormat(Qt::PlainText);
    icon->setPixmap(MaterialIcon::pixmap(glyph, 26, AppTheme::accentStrong()));
    icon->setAlignment(Qt::AlignCenter);
    // Lets the press fall through to the button, as it does for the text below, so the whole
    // surface is clickable.
    icon->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto *text = new QLabel(label);
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    text->setAlignment(Qt::AlignCenter);
    text->setAttribute(Qt::WA_TransparentForMouseEvents);
    AppStyle::setText(text, TextSize::small, TextTone::ink);
    column->addWidget(icon);
    column->addWidget(text);
    return button;
}

} // namespace

PosBuyerButtons::PosBuyerButtons(QWidget *parent) : QWidget(parent)
{
    const AppLocalizations &l = AppLocalizations::current();
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    auto *scan = buyerButton(kBuyerScanGlyph, Texts::scanCustomerCode(l), QStringLiteral("posScanClient"));
    // Connected signal to signal: the click is passed on without a slot in between.
    connect(scan, &QPushButton::clicked, this, &PosBuyerButtons::scanAsked);
    auto *clients = buyerButton(kBuyerPersonGlyph, Texts::appCustomers(l), QStringLiteral("posPickClient"));
    connect(clients, &QPushButton::clicked, this, &PosBuyerButtons::clientsAsked);
    auto *offline = buyerButton(kBuyerSearchGlyph, Texts::offlineCustomers(l), QStringLiteral("posOffline"));
    connect(offline, &QPushButton::clicked, this, &PosBuyerButtons::offlineAsked);
    auto *walkIn = buyerButton(MaterialIcon::storefront, Texts::anonymous(l), QStringLiteral("posAnonymous"));
    connect(walkIn, &QPushButton::clicked, this, &PosBuyerButtons::walkInChosen);
    // Equal stretch shares the width evenly, so a longer label wraps instead of widening its
    // button.
    row->addWidget(scan, 1);
    row->addWidget(clients, 1);
    row->addWidget(offline, 1);
    row->addWidget(walkIn, 1);
}
