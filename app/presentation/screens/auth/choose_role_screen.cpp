/*
 * Builds the page where a newcomer picks a shop or a customer account, and hands that choice to
 * the registration profile route. The constructor lays out a title and two tiles made by card(),
 * which leaves their labels without text; retranslate() then fills them by looking the labels up
 * by object name inside each tile. A tap goes through openProfile(), which carries the role as the
 * route argument. A language change reaches retranslate() through the locale subscription, a
 * change of text direction through changeEvent().
 */
#include "presentation/screens/auth/choose_role_screen.h"

#include "core/navigation/route_names.h"
#include "core/theme/app_theme.h"
#include "l10n/app_localizations.h"
#include "l10n/texts_auth.h"
#include "presentation/screens/auth/auth_screen_parts.h"
#include "presentation/widgets/common/back_header.h"
#include "presentation/widgets/common/help_mark.h"
#include "presentation/widgets/common/material_icon.h"
#include "routes/route_arguments.h"

#include "kit/navigate.h"
#include "kit/router.h"
#include "kit/spawn.h"
#include "kit/ui_locale.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr int kMargin = 24;
constexpr int kTileSize = 64;
const QString kProfileRoute = QString(Routes::authRegisterProfile);

// The role travels inside RegisterProfileArgs wrapped in a QVariant, so both tiles share one route
// and differ only in that argument.
void openProfile(UserRole role)
{
    kit::navigate(
        kit::Router::instance().toNamed(kProfileRoute, QVariant::fromValue(RegisterProfileArgs{role})),
        "registration profile");
}

} // namespace

ChooseRoleScreen::ChooseRoleScreen(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ChooseRoleScreen"));
    auto *header = new BackHeader(QString(), {new HelpMark(QStringLiteral("auth_choose_role"), 20)});
    QVBoxLayout *column =
        AuthScreenParts::scrollingPage(this, QMargins(kMargin, 16, kMargin, kMargin), header);

    m_title = AuthScreenParts::textLabel("titleLarge", this);
    m_title->setObjectName(QStringLiteral("chooseRoleTitle"));
    column->addWidget(m_title);
    column->addSpacing(32);

    m_shop = card(AuthScreenParts::storefront, "roleCardShop");
    connect(m_shop, &QPushButton::clicked, this, [] { openProfile(UserRole::Shop); });
    column->addWidget(m_shop);
    column->addSpacing(16);
    m_customer = card(AuthScreenParts::person, "roleCardCustomer");
    connect(m_customer, &QPushButton::clicked, this, [] { openProfile(UserRole::Customer); });
    column->addWidget(m_customer);
    column->addStretch(1);

    // The interface language is switched (and readable) once this notifies.
    kit::Locale::instance().languageRx().subscribe(this, [this] { retranslate(); });
    // card() sets no text, so this call gives the tiles their first titles and lines. It has to
    // come after both tiles exist, because it looks inside m_shop and m_customer.
    retranslate();
}

ChooseRoleScreen::~ChooseRoleScreen() = default;

// A white rounded tile: the tinted icon square, the title and its line, a forward arrow; the
// whole tile answers a tap.
QPushButton *ChooseRoleScreen::card(char16_t icon, const char *name)
{
    auto *tile = new QPushButton(this);
    // Set before the style sheet is built: the #%1 selectors are filled from objectName(), and the
    // rules would not match the tile otherwise.
    tile->setObjectName(QString::fromLatin1(name));
    tile->setCursor(Qt::PointingHandCursor);
    // The first arg() fills %1 to %3 together, and each later one takes the lowest number left:
    // radius, pressed colour, height. The height is 64 + 30 = 94, plus a 1px border above and
    // below = 96, which equals the 64px square with its two 16px margins.
    tile->setStyleSheet(
        QStringLiteral("QPushButton#%1 { background: %2; border: 1px solid %3; border-radius: %4px;"
                       " padding: 0; min-height: %6px; max-height: %6px; }"
                       " QPushButton#%1:pressed { background: %5; }")
            .arg(tile->objectName(), AppTheme::white().name(), AppTheme::outline().name())
            .arg(AppTheme::cardRadius)
            .arg(AppTheme::surface().name())
            .arg(kTileSize + 30)); // 96 high with its border
    auto *row = new QHBoxLayout(tile);
    row->setContentsMargins(16, 16, 16, 16);
    row->setSpacing(16);

    auto *square = new QLabel(tile);
    square->setTextFormat(Qt::PlainText);
    square->setFixedSize(kTileSize, kTileSize);
    square->setAlignment(Qt::AlignCenter);
    // HexArgb keeps the alpha channel of the tint; the default name() would drop it and paint an
    // opaque square.
    square->setStyleSheet(QStringLiteral("background: %1; border-radius: 14px;")
                              .arg(AppTheme::roleIconBackground().name(QColor::HexArgb)));
    square->setPixmap(MaterialIcon::pixmap(icon, 34, AppTheme::accentStrong()));
    row->addWidget(square);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(4);
    auto *title = AuthScreenParts::textLabel("titleMedium", tile, false);
    // Both tiles use the same child names. That works because retranslate() searches within one
    // tile at a time.
    title->setObjectName(QStringLiteral("roleTitle"));
    auto *line = AuthScreenParts::textLabel("bodyMedium", tile, false);
    line->setObjectName(QStringLiteral("roleLine"));
    texts->addWidget(title);
    texts->addWidget(line);
    row->addLayout(texts, 1);

    auto *arrow = MaterialIcon::label(AuthScreenParts::chevronForward, 24, AppTheme::inkFaint(),
                                      layoutDirection() == Qt::RightToLeft);
    arrow->setObjectName(QStringLiteral("roleArrow"));
    row->addWidget(arrow);
    // Without this the labels would lie between the pointer and the button. The search is
    // recursive and sees only children that already exist, so it stays after the last widget is
    // added.
    for (QWidget *child : tile->findChildren<QWidget *>())
        child->setAttribute(Qt::WA_TransparentForMouseEvents);
    return tile;
}

void ChooseRoleScreen::retranslate()
{
    const AppLocalizations &l = AppLocalizations::of(this);
    m_title->setText(Texts::chooseAccountType(l));
    // The lookups are used without a null check, so these names must stay the same as the ones
    // given in card().
    const auto texts = [](QPushButton *tile, const QString &title, const QString &line) {
        tile->findChild<QLabel *>(QStringLiteral("roleTitle"))->setText(title);
        tile->findChild<QLabel *>(QStringLiteral("roleLine"))->setText(line);
    };
    texts(m_shop, Texts::shopAccount(l), Texts::shopAccountBlurb(l));
    texts(m_customer, Texts::customerAccount(l), Texts::customerAccountBlurb(l));
    // The forward arrow points the way the text runs.
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    for (QPushButton *tile : {m_shop, m_customer})
        tile->findChild<QLabel *>(QStringLiteral("roleArrow"))
            ->setPixmap(
                MaterialIcon::pixmap(AuthScreenParts::chevronForward, 24, AppTheme::inkFaint(), 2.0, rtl));
}

// Mirroring can change without the language notifying, and the arrows are drawn pixmaps that do
// not flip by themselves, so they are redrawn here.
void ChooseRoleScreen::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LayoutDirectionChange)
        retranslate();
}
