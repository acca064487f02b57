/*
 * Builds the shop's profile as one scrolling column: photo, details or edit form, invitation code,
 * bank numbers, settings and account buttons. The build methods create the widgets first;
 * refreshUser and refreshShop then fill them from the auth and shop controllers, once at the end
 * of construction and again at each change. setEditing switches between the read-only view and the
 * form by showing one and hiding the other. Setting rows and account buttons are registered by
 * name in m_items, and their actions run as spawned coroutines. In staff mode the editing, bank
 * and account management parts are hidden, not left out.
 */
#include "presentation/screens/shop/shop_profile_screen.h"

#include "core/navigation/route_names.h"
#include "core/theme/app_style.h"
#include "core/theme/app_theme.h"
#include "core/utils/app_snackbar.h"
#include "core/utils/bidi.h"
#include "l10n/app_localizations.h"
#include "l10n/texts_common.h"
#include "l10n/texts_shop.h"
#include "presentation/controllers/auth/auth_controller.h"
#include "presentation/controllers/session/session.h"
#include "presentation/controllers/shop/shop_controller.h"
#include "presentation/printing/print_report.h"
#include "presentation/printing/receipt_service.h"
#include "presentation/screens/auth/change_username_sheet.h"
#include "presentation/screens/auth/delete_account_flow.h"
#include "presentation/screens/shared/email_status_row.h"
#include "presentation/screens/shared/photo_picker.h"
#include "presentation/screens/shop/shop_bank_numbers.h"
#include "presentation/screens/shop/shop_invite_card.h"
#include "presentation/screens/shop/shop_profile_dialogs.h"
#include "presentation/widgets/common/app_button.h"
#include "presentation/widgets/common/back_header.h"
#include "presentation/widgets/common/help_mark.h"
#include "presentation/widgets/common/kv_text_field.h"
#include "presentation/widgets/common/made_in_tag.h"
#include "presentation/widgets/common/material_icon.h"
#include "presentation/widgets/common/section_title.h"
#include "presentation/widgets/common/tap_surface.h"
#include "presentation/widgets/common/toggle_switch.h"
#include "presentation/widgets/common/user_avatar.h"

#include "kit/guard.h"
#include "kit/registry.h"
#include "kit/router.h"
#include "kit/spawn.h"
#include "kit/ui_locale.h"

#include <QAbstractButton>
#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

constexpr char16_t kForward = 0xE5E1;
constexpr char16_t kLanguage = 0xE894;
constexpr char16_t kKey = 0xE73C;
constexpr char16_t kBadge = 0xEA67;
constexpr char16_t kMail = 0xE158;
constexpr char16_t kPerson = 0xE7FD;
constexpr char16_t kBell = 0xE7F4;
constexpr char16_t kBook = 0xEA19;
constexpr char16_t kDevices = 0xE1B1;
constexpr char16_t kDelete = 0xE872;
constexpr char16_t kLogout = 0xE9BA;

QFrame *divider()
{
    auto *line = new QFrame;
    line->setFixedHeight(1);
    line->setProperty("variant", QStringLiteral("divider"));
    return line;
}

QLabel *note(const QString &text)
{
    auto *label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    AppStyle::setText(label, TextSize::note, TextTone::inkMuted);
    return label;
}

// A read-only line: a 120-pixel label column and its value; 12 pixels below.
QWidget *infoTile(const QString &label, QLabel **value)
{
    // The value label is handed back through the pointer and starts empty; the caller fills it and
    // may give it another object name.
    auto *tile = new QWidget;
    auto *line = new QHBoxLayout(tile);
    line->setContentsMargins(0, 0, 0, 12);
    line->setSpacing(8);
    auto *caption = new QLabel(label);
    caption->setTextFormat(Qt::PlainText);
    // The fixed width lines up the values of successive tiles, and a longer caption wraps inside
    // it.
    caption->setFixedWidth(120);
    caption->setWordWrap(true);
    AppStyle::setText(caption, TextSize::small, TextTone::inkMuted);
    line->addWidget(caption, 0, Qt::AlignTop);
    *value = new QLabel;
    (*value)->setTextFormat(Qt::PlainText);
    (*value)->setObjectName(QStringLiteral("infoValue"));
    (*value)->setWordWrap(true);
    // Latin names and numbers keep to the reading side in Arabic too.
    const bool rtl = kit::Locale::instance().direction() == Qt::RightToLeft;
    (*value)->setAlignment(Qt::AlignVCenter | Qt::AlignAbsolute | (rtl ? Qt::AlignRight : Qt::AlignLeft));
    AppStyle::setText(*value, TextSize::lead, TextTone::ink);
    line->addWidget(*value, 1);
    return tile;
}

} // namespace

// The order of the steps matters: the builders create widgets that setEditing, refreshUser and
// refreshShop use without testing them, so these run after the whole column is built. Either
// controller may be missing, and the screen then shows empty values for its part.
ShopProfileScreen::ShopProfileScreen(Session &session, const QVariant &, QWidget *parent)
    : QWidget(parent), m_auth(kit::Registry::instance().find<AuthController>()), m_session(&session),
      m_shop(session.shop())
{
    setObjectName(QStringLiteral("ShopProfileScreen"));
    setAttribute(Qt::WA_StyledBackground);
    // The rules name the screen, its scroll areas and the body, so the background does not spread
    // to the other widgets inside.
    setStyleSheet(QStringLiteral("#ShopProfileScreen, #ShopProfileScreen QScrollArea,"
                                 " #ShopProfileScreen QScrollArea > QWidget > QWidget#profileBody"
                                 " { background: %1; }")
                      .arg(AppTheme::white().name()));
    // Read before the parts below are built, since they decide from it what to hide.
    m_staff = m_auth && m_auth->staffMode();

    m_editToggle = new QPushButton;
    m_editToggle->setObjectName(QStringLiteral("editToggle"));
    m_editToggle->setFlat(true);
    m_editToggle->setCursor(Qt::PointingHandCursor);
    m_editToggle->setStyleSheet(
        QStringLiteral("QPushButton { border: none; background: transparent; color: %1; font-weight: 600;"
                       " padding: 0 8px; }")
            .arg(AppTheme::success().name()));
    connect(m_editToggle, &QPushButton::clicked, this, [this] { setEditing(!m_editing); });
    m_editToggle->setVisible(!m_staff);
    m_header =
        new BackHeader(Texts::profile(), {new HelpMark(QStringLiteral("shop_profile"), 20), m_editToggle});

    auto *body = new QWidget;
    body->setObjectName(QStringLiteral("profileBody"));
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(14);

    const std::optional<UserModel> user = m_auth ? m_auth->currentUser() : std::nullopt;
    const std::optional<ShopModel> shop = m_shop ? m_shop->shop() : std::nullopt;
    // No shop and a shop without a photo both give an empty address.
    const QString photo = shop ? shop->photoUrl().value_or(QString()) : QString();
    m_avatar = new UserAvatar(photo, 80, MaterialIcon::personOutline);
    column->addWidget(m_avatar, 0, Qt::AlignHCenter);
    // The picker takes the avatar's place while editing; setEditing shows one of the two at a
    // time.
    m_picker = new PhotoPicker(
        m_session, QString(), photo, [this](const QString &file) { pickPhoto(file); }, 96);
    column->addWidget(m_picker, 0, Qt::AlignHCenter);

    m_usernameTile = infoTile(Texts::username(), &m_usernameValue);
    column->addWidget(m_usernameTile);
    column->addWidget(buildDetails());
    column->addWidget(buildEditForm());
    column->addWidget(buildInvite());
    m_banks = new ShopBankNumbers(m_shop, m_auth);
    // Hidden for staff but still created, because bankField and saveBanksButton go through m_banks
    // in either mode.
    m_banks->setVisible(!m_staff);
    column->addWidget(m_banks);
    column->addWidget(buildSettings());
    column->addWidget(buildAccountButtons());
    column->addWidget(new MadeInTag, 0, Qt::AlignHCenter);
    column->addStretch(1);

    auto *scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The scroll area takes ownership of the body, which was created without a parent.
    scroll->setWidget(body);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(m_header);
    outer->addWidget(scroll, 1);

    // Filled once: later profile changes do not overwrite what is being typed.
    m_nameField->setText(user ? user->name() : QString());
    m_shopNameField->setText(shop ? shop->shopName() : QString());
    m_phoneField->setText(user ? user->phone() : QString());
    // Sets the starting visibility of both views and the toggle's text, which is empty until this
    // call.
    setEditing(false);
    // Filled by hand once, so the first display does not depend on a later change in either
    // controller.
    refreshUser();
    refreshShop();
    if (m_auth)
        m_auth->currentUser.subscribe(this, [this] { refreshUser(); });
    // Without a shop controller there is nothing to follow, and the bank numbers are not read.
    if (m_shop) {
        m_shop->shop.subscribe(this, [this] { refreshShop(); });
        kit::spawn(m_banks->load(), "profile bank numbers");
    }
}

// Finds a setting row or an account button by the name it was registered under; null for an
// unknown name.
QWidget *ShopProfileScreen::item(const QString &name) const
{
    return m_items.value(name);
}

KvTextField *ShopProfileScreen::bankField(const QString &key) const
{
    return m_banks->field(key);
}

AppButton *ShopProfileScreen::saveBanksButton() const
{
    return m_banks->saveButton();
}

QWidget *ShopProfileScreen::buildDetails()
{
    m_detailsView = new QWidget;
    // Kept as a member because refreshUser adds the e-mail row to it later, once there is a user.
    m_detailsColumn = new QVBoxLayout(m_detailsView);
    m_detailsColumn->setContentsMargins(0, 0, 0, 0);
    m_detailsColumn->setSpacing(0);
    // The first of each pair becomes the value label's object name. refreshUser and refreshShop
    // look the labels up by these names, so a name changed here must be changed there too.
    const QList<QPair<QString, QString>> tiles{{QStringLiteral("detailName"), Texts::fullName()},
                                               {QStringLiteral("detailShop"), Texts::shopName()},
                                               {QStringLiteral("detailPhone"), Texts::phoneNumber()},
                                               {QStringLiteral("detailType"), Texts::shopType()}};
    for (const auto &[name, label] : tiles) {
        QLabel *value = nullptr;
        QWidget *tile = infoTile(label, &value);
        value->setObjectName(name);
        m_detailsColumn->addWidget(tile);
    }
    // The type is a fixed text, so it is set once here and the refresh methods leave it alone.
    m_detailsView->findChild<QLabel *>(QStringLiteral("detailType"))->setText(Texts::shop());
    return m_detailsView;
}

// Creates the fields empty; the constructor fills them after the column is built. The whole form
// is one widget, so setEditing can show or hide it in a single call.
QWidget *ShopProfileScreen::buildEditForm()
{
    m_editView = new QWidget;
    auto *column = new QVBoxLayout(m_editView);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    m_nameField = new KvTextField(Texts::fullName());
    m_nameField->setObjectName(QStringLiteral("nameField"));
    m_shopNameField = new KvTextField(Texts::shopName());
    m_shopNameField->setObjectName(QStringLiteral("shopNameField"));
    KvTextFieldOptions phone;
    phone.keyboardType = KvKeyboardType::phone;
    // Keeps the number's digits and sign in reading order when the interface is Arabic.
    phone.textDirection = Qt::LeftToRight;
    m_phoneField = new KvTextField(Texts::phoneNumber(), phone);
    m_phoneField->setObjectName(QStringLiteral("phoneField"));
    column->addWidget(m_nameField);
    column->addWidget(m_shopNameField);
    column->addWidget(m_phoneField);
    m_saveButton = new AppButton(Texts::save(), [this] { kit::spawn(_save(), "profile save"); });
    m_saveButton->setObjectName(QStringLiteral("saveButton"));
    column->addWidget(m_saveButton);
    return m_editView;
}

QWidget *ShopProfileScreen::buildInvite()
{
    auto *box = new QWidget;
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    column->addWidget(divider());
    column->addWidget(
        new SectionTitle(Texts::inviteCode(), QStringLiteral("shop_invite_code"), TextSize::lead));
    column->addWidget(note(Texts::inviteCodeExplanation()));
    const kit::Guard self(this);
    // The card receives two actions, copying the code and printing it on a label. Both go through
    // m_invite, which is assigned once the card's constructor has returned, so they rely on being
    // called later, on a tap.
    m_invite = new ShopInviteCard(
        [self] {
            if (!self)
                return;
            // The code is read from the card at the time of the tap, so it is the one refreshShop
            // set last.
            QGuiApplication::clipboard()->setText(self->m_invite->code());
            AppSnackbar::success(Texts::codeCopied());
        },
        [self] {
            if (self)
                kit::spawn(printReporting(ReceiptService::instance().printStoreLabel(self->m_invite->code())),
                           "store label");
        });
    column->addWidget(m_invite);
    return box;
}

// Lays out one settings line: icon, title with an optional help mark, optional subtitle below,
// optional trailing widget. Null pointers and an empty topic leave their part out. The row is
// registered in m_items, so its name must be unique on this screen.
QWidget *ShopProfileScreen::row(const QString &name, char16_t icon, const QString &title, QWidget *trailing,
                                std::function<void()> onTap, const QString &helpTopic, QWidget *subtitle)
{
    auto *tile = new TapSurface(std::move(onTap));
    tile->setObjectName(name);
    auto *line = new QHBoxLayout(tile);
    line->setContentsMargins(4, 10, 4, 10);
    line->setSpacing(12);
    line->addWidget(MaterialIcon::label(icon, 22, AppTheme::inkMuted()), 0, Qt::AlignVCenter);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *titleLine = new QHBoxLayout;
    titleLine->setSpacing(6);
    auto *label = new QLabel(title);
    label->setTextFormat(Qt::PlainText);
    AppStyle::setText(label, TextSize::label, TextTone::ink);
    titleLine->addWidget(label);
    if (!helpTopic.isEmpty())
        titleLine->addWidget(new HelpMark(helpTopic, 18));
    // Takes up the rest of the line, so the help mark stays next to the title instead of drifting
    // to the far end.
    titleLine->addStretch(1);
    texts->addLayout(titleLine);
    if (subtitle)
        texts->addWidget(subtitle);
    // The texts take the spare width, which pushes the trailing widget to the end of the row.
    line->addLayout(texts, 1);
    if (trailing)
        line->addWidget(trailing);
    m_items.insert(name, tile);
    return tile;
}

QWidget *ShopProfileScreen::buildSettings()
{
    auto *box = new QWidget;
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(divider());
    const auto forward = [] {
        // As tall as its row, the arrow centred in it.
        auto *arrow = new QLabel;
        arrow->setTextFormat(Qt::PlainText);
        arrow->setPixmap(MaterialIcon::pixmap(kForward, 16, AppTheme::inkFaint()));
        arrow->setObjectName(QStringLiteral("forwardArrow"));
        return arrow;
    };
    const kit::Guard self(this);
    // Makes a tap handler out of one of the screen's coroutine methods. The inner lambda copies
    // what it needs, because it is called long after this method has returned, and it does nothing
    // once the screen is gone.
    const auto run = [self](QCoro::Task<> (ShopProfileScreen::*action)(), const char *what) {
        return [self, action, what] {
            if (self)
                kit::spawn((self.data()->*action)(), what);
        };
    };
    // "fr" shows as French, and any other language code as Arabic.
    auto *language = new QLabel(kit::Locale::instance().language() == QLatin1String("fr") ? Texts::french()
                                                                                          : Texts::arabic());
    language->setTextFormat(Qt::PlainText);
    language->setObjectName(QStringLiteral("languageName"));
    AppStyle::setTextTone(language, TextTone::inkMuted);
    column->addWidget(row(QStringLiteral("languageRow"), kLanguage, Texts::language(), language,
                          run(&ShopProfileScreen::_changeLanguageDialog, "profile language")));
    column->addWidget(row(QStringLiteral("pinRow"), kKey, Texts::changePin(), forward(), [] {
        // The small coroutine waits for the route and drops its result, which gives spawn a plain
        // task. It uses nothing of the screen, so it needs no guard.
        kit::spawn(
            []() -> QCoro::Task<> { co_await kit::Router::instance().toNamed(Routes::authChangePin); }(),
            "change pin");
    }));
    // Created without a text: refreshUser writes whether a staff code exists and picks the tone to
    // match.
    m_staffStatus = new QLabel;
    m_staffStatus->setTextFormat(Qt::PlainText);
    m_staffStatus->setObjectName(QStringLiteral("staffPinStatus"));
    column->addWidget(row(QStringLiteral("staffPinRow"), kBadge, Texts::employeeCode(), forward(),
                          run(&ShopProfileScreen::_manageStaffPin, "staff pin"),
                          QStringLiteral("shop_staff_pin"), m_staffStatus));
    auto *toggle = new ToggleSwitch;
    toggle->setObjectName(QStringLiteral("emailSwitch"));
    // Kept so that refreshUser can set the switch from the account's preference.
    m_emailSwitch = toggle;
    connect(toggle, &QAbstractButton::clicked, this, [self] {
        if (self)
            kit::spawn(self->_setEmailNotifications(!self->m_emailSwitch->isChecked()),
                       "email notifications");
    });
    // The empty action leaves the rest of the row without effect; the switch itself takes the
    // click.
    column->addWidget(row(QStringLiteral("emailSwitchRow"), kBell, Texts::emailNotifications(), toggle, {},
                          QStringLiteral("email_notifications")));
    column->addWidget(row(QStringLiteral("usernameRow"), kPerson, Texts::changeUsername(), forward(),
                          [] { kit::spawn(showChangeUsernameSheet(), "username sheet"); }));
    column->addWidget(row(QStringLiteral("emailChangeRow"), kMail, Texts::changeEmail(), forward(),
                          run(&ShopProfileScreen::_changeEmail, "email change")));
    column->addWidget(row(QStringLiteral("helpRow"), kBook, Texts::termsAndHelp(), forward(), [] {
        kit::spawn([]() -> QCoro::Task<> { co_await kit::Router::instance().toNamed(Routes::legal); }(),
                   "legal");
    }));
    // Staff keep the language and help rows. These rows are hidden after being built, so
    // refreshUser can still write to the status label and the switch inside them. Each name must
    // match one given to row above, since the lookup result is used directly.
    for (const char *hidden : {"pinRow", "staffPinRow", "emailSwitchRow", "usernameRow", "emailChangeRow"})
        m_items.value(QString::fromLatin1(hidden))->setVisible(!m_staff);
    return box;
}

QWidget *ShopProfileScreen::buildAccountButtons()
{
    auto *box = new QWidget;
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 8, 0, 0);
    column->setSpacing(10);
    const kit::Guard self(this);
    // Creates, registers and places one account button, then returns it so the caller can hide it.
    // Capturing by reference is fine here because the lambda is called only inside this method.
    const auto add = [&](const QString &name, const QString &label, const QColor &color, char16_t icon,
                         std::function<void()> onPressed) {
        AppButton::Options options;
        options.color = color;
        options.icon = icon;
        auto *button = new AppButton(label, std::move(onPressed), options);
        button->setObjectName(name);
        m_items.insert(name, button);
        column->addWidget(button);
        return button;
    };
    // The one account button that staff see too; the two below are hidden in staff mode.
    add(QStringLiteral("logoutButton"), Texts::logOut(), AppTheme::accent(), kLogout, [self] {
        if (self)
            kit::spawn(self->_logout(), "logout");
    });
    add(QStringLiteral("logoutEverywhereButton"), Texts::logOutAllDevices(), AppTheme::warning(), kDevices,
        [self] {
            if (self)
                kit::spawn(self->_logoutEverywhere(), "logout everywhere");
        })
        ->setVisible(!m_staff);
    add(QStringLiteral("deleteAccountButton"), Texts::deleteAccount(), AppTheme::error(), kDelete, [self] {
        // The session is tested as well as the screen, because the flow takes it by reference and
        // the pointer may have become null.
        if (self && self->m_session)
            kit::spawn(DeleteAccountFlow::start(*self->m_session), "account deletion");
    })->setVisible(!m_staff);
    return box;
}

// Switches between reading and editing by changing visibility and the toggle's text; no field is
// filled or saved here.
void ShopProfileScreen::setEditing(bool editing)
{
    // A request to edit in staff mode ends as false, so the form stays hidden whoever calls this.
    m_editing = editing && !m_staff;
    m_editToggle->setText(m_editing ? Texts::cancel() : Texts::edit());
    m_avatar->setVisible(!m_editing);
    m_picker->setVisible(m_editing);
    m_detailsView->setVisible(!m_editing);
    m_editView->setVisible(m_editing);
}

// Nothing is sent at this point: the path is remembered in m_pickedPhoto and the picker is given
// the file to show.
void ShopProfileScreen::pickPhoto(const QString &file)
{
    m_pickedPhoto = file;
    m_picker->setFile(file);
}

// Writes the user's values into the read-only parts and the settings. It runs for a missing user
// as well, in which case the name and phone are emptied. The edit fields are left out, so a change
// arriving during editing does not disturb them.
void ShopProfileScreen::refreshUser()
{
    const std::optional<UserModel> user = m_auth ? m_auth->currentUser() : std::nullopt;
    const QString username = user ? user->username() : QString();
    // Hidden without a username, so the lone "@" that the next line would then write is not seen.
    m_usernameTile->setVisible(!username.isEmpty());
    m_usernameValue->setText(Bidi::ltr(QStringLiteral("@") + username));
    m_detailsView->findChild<QLabel *>(QStringLiteral("detailName"))
        ->setText(user ? user->name() : QString());
    m_detailsView->findChild<QLabel *>(QStringLiteral("detailPhone"))
        ->setText(user ? Bidi::ltr(user->phone()) : QString());
    // The row needs a user to be created, so it appears with the first one and is updated from
    // then on. When the user becomes empty neither branch runs, and the row keeps its last
    // content.
    if (user && !m_emailRow) {
        m_emailRow = new EmailStatusRow(*user);
        m_detailsColumn->addWidget(m_emailRow);
    } else if (user) {
        m_emailRow->setUser(*user);
    }
    // A missing user counts as having no staff code.
    const bool staffPin = user && user->hasStaffPin();
    m_staffStatus->setText(staffPin ? Texts::staffCodeOn() : Texts::staffCodeOff());
    AppStyle::setText(m_staffStatus, TextSize::note, staffPin ? TextTone::success : TextTone::inkFaint);
    // Without a user the switch stands on; otherwise it follows the stored preference.
    m_emailSwitch->setChecked(!user || user->emailNotifications());
}

// Writes the shop's values into the details, both photo widgets and the invitation card. Without a
// shop each of them gets an empty text, so nothing of a former shop remains.
void ShopProfileScreen::refreshShop()
{
    const std::optional<ShopModel> shop = m_shop ? m_shop->shop() : std::nullopt;
    m_detailsView->findChild<QLabel *>(QStringLiteral("detailShop"))
        ->setText(shop ? shop->shopName() : QString());
    const QString photo = shop ? shop->photoUrl().value_or(QString()) : QString();
    m_avatar->setPhotoUrl(photo);
    // The picker gets the same address as the avatar, so switching to editing shows the same
    // photo.
    m_picker->setUrl(photo);
    m_invite->setCode(shop ? shop->inviteCode() : QString());
}
