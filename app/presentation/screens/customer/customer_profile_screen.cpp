/*
 * Shows the signed-in customer's profile, in a reading and an editing form, with the QR code,
 * settings entries and account actions below. rebuild() recreates the whole body for a change of
 * mode, photo or language, while the two text fields and the save button are kept and moved from
 * one body to the next so that typed text survives. Changes of the current user take a lighter
 * path: syncUser() updates the existing lines in place. The network and dialog steps are
 * coroutines that hold guarded pointers, since the screen or a controller may disappear while they
 * wait.
 */
#include "presentation/screens/customer/customer_profile_screen.h"

#include "core/navigation/route_names.h"
#include "core/utils/bidi.h"

#include "core/theme/app_style.h"
#include "core/theme/app_theme.h"
#include "core/utils/app_snackbar.h"
#include "l10n/app_localizations.h"
#include "l10n/texts_common.h"
#include "l10n/texts_customer.h"
#include "presentation/controllers/auth/auth_controller.h"
#include "presentation/controllers/session/session.h"
#include "presentation/errors/friendly_error.h"
#include "presentation/screens/auth/change_username_sheet.h"
#include "presentation/screens/auth/delete_account_flow.h"
#include "presentation/screens/customer/customer_qr_code.h"
#include "presentation/screens/shared/email_status_row.h"
#include "presentation/screens/shared/photo_picker.h"
#include "presentation/widgets/common/app_button.h"
#include "presentation/widgets/common/back_header.h"
#include "presentation/widgets/common/dialog_card.h"
#include "presentation/widgets/common/help_mark.h"
#include "presentation/widgets/common/kv_text_field.h"
#include "presentation/widgets/common/language_dialog.h"
#include "presentation/widgets/common/made_in_tag.h"
#include "presentation/widgets/common/material_icon.h"
#include "presentation/widgets/common/tap_surface.h"
#include "presentation/widgets/common/toggle_switch.h"
#include "presentation/widgets/common/user_avatar.h"
#include "routes/route_arguments.h"

#include "kit/guard.h"
#include "kit/navigate.h"
#include "kit/overlay.h"
#include "kit/registry.h"
#include "kit/router.h"
#include "kit/spawn.h"
#include "kit/ui_locale.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// Glyph codes for MaterialIcon; an Entry given 0 in place of one has no leading icon.
constexpr char16_t kBookIcon = 0xE865;
constexpr char16_t kChevron = 0xE5CC;
constexpr char16_t kDeleteIcon = 0xE872;

// A read-only line: the label in a column 120 wide, the value in large text.
QWidget *tile(const QString &name, const QString &label, const QString &value)
{
    auto *row = new QWidget;
    row->setObjectName(name);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 12);
    auto *l = new QLabel(label);
    l->setTextFormat(Qt::PlainText);
    l->setFixedWidth(120);
    AppStyle::setText(l, TextSize::note, TextTone::inkMuted);
    layout->addWidget(l);
    auto *v = new QLabel(value);
    v->setTextFormat(Qt::PlainText);
    // syncUser() finds the value label by this name inside the named row, so both names must match
    // the ones used there.
    v->setObjectName(QStringLiteral("tileValue"));
    v->setWordWrap(true);
    AppStyle::setText(v, TextSize::lead, TextTone::ink);
    layout->addWidget(v, 1);
    return row;
}

// A tappable entry: optional icon, the label, then `trailing` (a text or an arrow) at the end.
class Entry : public TapSurface
{
public:
    // The tap callback goes to the TapSurface base. An empty `trailing` selects the arrow, so an
    // entry that means to show a text must not pass an empty one.
    Entry(const QString &name, const QString &label, const QString &trailing, char16_t icon,
          std::function<void()> onTap)
        : TapSurface(std::move(onTap))
    {
        setObjectName(name);
        setMinimumHeight(48);
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(4, 4, 4, 4);
        row->setSpacing(12);
        if (icon) {
            auto *glyph = new QLabel;
            glyph->setTextFormat(Qt::PlainText);
            glyph->setPixmap(MaterialIcon::pixmap(icon, 22, AppTheme::inkMuted()));
            row->addWidget(glyph);
        }
        auto *text = new QLabel(label);
        text->setTextFormat(Qt::PlainText);
        AppStyle::setText(text, TextSize::label, TextTone::ink);
        row->addWidget(text, 1);
        auto *end = new QLabel;
        end->setTextFormat(Qt::PlainText);
        // The arrow's last argument is true when either the widget or the app's locale runs right
        // to left. The entry has no parent at this point, so its own direction is not yet taken
        // from the screen.
        if (trailing.isEmpty())
            end->setPixmap(MaterialIcon::pixmap(kChevron, 22, AppTheme::inkFaint(), 2.0,
                                                layoutDirection() == Qt::RightToLeft ||
                                                    kit::Locale::instance().direction() == Qt::RightToLeft));
        else
            end->setText(trailing);
        AppStyle::setText(end, TextSize::body, TextTone::inkMuted);
        row->addWidget(end);
    }
};

QFrame *divider()
{
    // Sets a property instead of a style of its own; the height of 1 is all that is fixed here.
    auto *line = new QFrame;
    line->setFixedHeight(1);
    line->setProperty("variant", QStringLiteral("divider"));
    return line;
}

QWidget *headingWithHelp(const QString &text, const QString &topic, int size)
{
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 8, 0, 8);
    auto *label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    AppStyle::setText(label, TextSize::lead, TextWeight::bold, TextTone::ink);
    layout->addWidget(label);
    layout->addWidget(new HelpMark(topic, size));
    // Keeps the help mark right beside the heading instead of at the far end of the row.
    layout->addStretch(1);
    return row;
}

} // namespace

// The auth controller comes from the registry and may be absent, which is why each use of m_auth
// is checked first. The fields and save button are created once here, with the screen as parent,
// and rebuild() depends on them.
CustomerProfileScreen::CustomerProfileScreen(Session &session, QWidget *parent)
    : QWidget(parent), m_auth(kit::Registry::instance().find<AuthController>()), m_session(&session)
{
    setObjectName(QStringLiteral("CustomerProfileScreen"));
    setAttribute(Qt::WA_StyledBackground);
    // The last selector goes from the scroll area through its viewport to the content widget,
    // which would otherwise keep a background of its own.
    setStyleSheet(
        QStringLiteral("#CustomerProfileScreen, #CustomerProfileScreen QScrollArea,"
                       " #CustomerProfileScreen QScrollArea > QWidget > QWidget { background: %1; }")
            .arg(AppTheme::white().name()));
    std::optional<UserModel> user = m_auth ? m_auth->currentUser() : std::nullopt;
    KvTextField::Options nameOptions;
    m_nameField = new KvTextField(QString(), nameOptions, this);
    m_nameField->setObjectName(QStringLiteral("profileNameField"));
    KvTextField::Options phoneOptions;
    phoneOptions.keyboardType = KvKeyboardType::phone;
    // Phone numbers are typed left to right even when the interface is Arabic.
    phoneOptions.textDirection = Qt::LeftToRight;
    m_phoneField = new KvTextField(QString(), phoneOptions, this);
    m_phoneField->setObjectName(QStringLiteral("profilePhoneField"));
    // Filled once: later profile changes do not overwrite what is being typed.
    m_nameField->setText(user ? user->name() : QString());
    m_phoneField->setText(user ? user->phone() : QString());
    // The label is empty because buildIdentity() sets it, in the current language, each time the
    // editing form is built.
    m_saveButton = new AppButton(
        QString(), [this] { kit::spawn(_save(), "profile save"); }, this);
    m_saveButton->setObjectName(QStringLiteral("profileSave"));
    m_editButton = nullptr;

    m_bodyHost = new QVBoxLayout(this);
    m_bodyHost->setContentsMargins(0, 0, 0, 0);
    m_bodyHost->setSpacing(0);
    // Connected to syncUser() and not to rebuild(), so that a reloaded profile does not replace
    // the body while it is in use.
    if (m_auth)
        m_auth->currentUser.subscribe(this, [this] { syncUser(); });
    // Must come last: it moves the fields and the button created above into the body's layout.
    rebuild();
}

// The two modes use different widgets, so switching means building the body again. The fields keep
// their text because they are not part of what is thrown away.
void CustomerProfileScreen::setEditing(bool editing)
{
    m_editing = editing;
    rebuild();
}

// Rebuilding gives the photo picker the new file; the name and phone typed so far stay in the kept
// fields.
void CustomerProfileScreen::setPickedFile(const QString &file)
{
    m_pickedFile = file;
    rebuild();
}

// Texts are fixed when the widgets are built, so a new language needs a new body. The edit mode
// and the typed text carry over.
void CustomerProfileScreen::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange || event->type() == QEvent::LocaleChange)
        rebuild();
}

// Replaces the body in four steps: rescue the kept widgets, retire the old body, build the new one
// section by section, then insert it. Pointers into the old body must be reset or reassigned on
// the way, as they would otherwise dangle once it is deleted.
void CustomerProfileScreen::rebuild()
{
    const AppLocalizations &l = AppLocalizations::current();
    const std::optional<UserModel> user = m_auth ? m_auth->currentUser() : std::nullopt;
    // Belonged to the old body. It is set again by buildIdentity() in reading mode with a user,
    // and otherwise stays null, which syncUser() relies on.
    m_emailRow = nullptr;
    // The fields and the save button outlive the body they sit in.
    for (QWidget *kept : {static_cast<QWidget *>(m_nameField), static_cast<QWidget *>(m_phoneField),
                          static_cast<QWidget *>(m_saveButton)}) {
        // Taking them back under the screen keeps them from being deleted with the old body. They
        // stay hidden unless buildIdentity() shows them for editing.
        kept->hide();
        kept->setParent(this);
    }
    if (m_body) {
        m_bodyHost->removeWidget(m_body);
        // Deletion is deferred because rebuild() can be running inside a click of a widget in this
        // very body, such as the edit button.
        m_body->deleteLater();
    }
    m_body = new QWidget;
    m_body->setObjectName(QStringLiteral("profileBody"));
    auto *outer = new QVBoxLayout(m_body);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    // A new button for each body, with the label for the mode just entered: cancel while editing,
    // edit otherwise.
    m_editButton = new QPushButton(m_editing ? Texts::cancel(l) : Texts::edit(l));
    m_editButton->setObjectName(QStringLiteral("profileEditToggle"));
    m_editButton->setFlat(true);
    m_editButton->setCursor(Qt::PointingHandCursor);
    m_editButton->setStyleSheet(QStringLiteral("QPushButton { color: %1; font-weight: 700; border: none;"
                                               " background: transparent; padding: 0 6px; min-height: 0; }")
                                    .arg(AppTheme::accentText().name()));
    // The click ends in rebuild(), which schedules this button for deletion along with its body.
    connect(m_editButton, &QPushButton::clicked, this, [this] { setEditing(!m_editing); });
    outer->addWidget(new BackHeader(Texts::profile(l),
                                    {new HelpMark(QStringLiteral("customer_profile"), 20), m_editButton}));

    auto *scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(20, 16, 20, 24);
    column->setSpacing(8);
    // The calls run in page order, each one appending to the same column.
    buildIdentity(column, user, l);
    buildQrSection(column, user, l);
    buildEntries(column, l);
    buildAccountActions(column, l);
    column->addStretch(1);
    // Handing over the content makes the scroll area its owner, and the body owns the scroll area,
    // so one deletion clears them all.
    scroll->setWidget(content);
    outer->addWidget(scroll, 1);
    m_bodyHost->addWidget(m_body);
}

// Fills the upper part in one of two forms. Editing places the photo picker and the kept fields;
// reading places the avatar, plain lines and the e-mail row. `user` may be empty, in which case
// the values are blank and the username and e-mail lines are left out.
void CustomerProfileScreen::buildIdentity(QVBoxLayout *column, const std::optional<UserModel> &user,
                                          const AppLocalizations &l)
{
    const QString photoUrl = user ? user->photoUrl().value_or(QString()) : QString();
    if (m_editing) {
        // Gets both the file just chosen and the stored photo's address; a new choice returns
        // through setPickedFile() and so through a rebuild.
        auto *picker = new PhotoPicker(
            m_session, m_pickedFile, photoUrl, [this](const QString &file) { setPickedFile(file); }, 96);
        picker->setObjectName(QStringLiteral("profilePhotoPicker"));
        column->addWidget(picker, 0, Qt::AlignHCenter);
    } else {
        auto *avatar = new UserAvatar(photoUrl, 80, MaterialIcon::personOutline);
        avatar->setObjectName(QStringLiteral("profileAvatar"));
        column->addWidget(avatar, 0, Qt::AlignHCenter);
    }
    column->addSpacing(8);
    // Shown in both modes as a plain line, since the username has its own entry further down for
    // changing it. Bidi::ltr keeps the @ in front of the name in Arabic too.
    if (user && !user->username().isEmpty())
        column->addWidget(tile(QStringLiteral("profileUsername"), Texts::username(l),
                               Bidi::ltr(QLatin1Char('@') + user->username())));
    const QString nameLabel = Texts::fullName(l);
    const QString phoneLabel = Texts::phoneNumber(l);
    if (m_editing) {
        m_nameField->setLabel(nameLabel);
        m_phoneField->setLabel(phoneLabel);
        m_saveButton->setLabel(Texts::save(l));
        column->addWidget(m_nameField);
        column->addWidget(m_phoneField);
        column->addSpacing(8);
        column->addWidget(m_saveButton);
        // rebuild() hid these explicitly, and adding a widget to a layout does not undo that, so
        // without show() the form would be blank.
        m_nameField->show();
        m_phoneField->show();
        m_saveButton->show();
    } else {
        column->addWidget(tile(QStringLiteral("profileName"), nameLabel, user ? user->name() : QString()));
        column->addWidget(
            tile(QStringLiteral("profilePhone"), phoneLabel, user ? Bidi::ltr(user->phone()) : QString()));
        // Without a user there is no row, and the null m_emailRow later tells syncUser() that the
        // body must be built again.
        if (user) {
            m_emailRow = new EmailStatusRow(*user);
            column->addWidget(m_emailRow);
        }
    }
}

// The heading and dividers appear even without a user; the code and its caption need the user's id
// and are skipped.
void CustomerProfileScreen::buildQrSection(QVBoxLayout *column, const std::optional<UserModel> &user,
                                           const AppLocalizations &l)
{
    column->addWidget(divider());
    column->addWidget(headingWithHelp(Texts::myQrCode(l), QStringLiteral("customer_my_qr"), 20));
    // The former code goes away with the old body, so the pointer is cleared in case no new one is
    // made.
    m_qr = nullptr;
    if (user) {
        auto *box = new QFrame;
        box->setObjectName(QStringLiteral("profileQrBox"));
        AppStyle::setBox(box, BoxFill::fieldFill, 12);
        auto *boxColumn = new QVBoxLayout(box);
        boxColumn->setContentsMargins(16, 16, 16, 12);
        auto *qr = new CustomerQrCode(user->id());
        m_qr = qr;
        boxColumn->addWidget(qr, 0, Qt::AlignHCenter);
        auto *caption = new QLabel(Texts::showCodeToShop(l));
        caption->setTextFormat(Qt::PlainText);
        caption->setAlignment(Qt::AlignCenter);
        caption->setWordWrap(true);
        AppStyle::setText(caption, TextSize::small, TextTone::inkMuted);
        boxColumn->addWidget(caption);
        column->addWidget(box);
    }
    column->addWidget(divider());
}

// Each entry either opens a route or spawns a coroutine. Those with a trailing text show it in
// place of the arrow; here that is just the language entry.
void CustomerProfileScreen::buildEntries(QVBoxLayout *column, const AppLocalizations &l)
{
    // Any language other than "fr" is shown as Arabic.
    const bool french = kit::Locale::instance().language() == QLatin1String("fr");
    column->addWidget(new Entry(QStringLiteral("profileLanguage"), Texts::language(l),
                                french ? Texts::french(l) : Texts::arabic(l), 0,
                                [this] { kit::spawn(_chooseLanguage(), "profile language"); }));
    column->addWidget(new Entry(QStringLiteral("profileChangePin"), Texts::changePin(l), {}, 0, [] {
        kit::navigate(kit::Router::instance().toNamed(Routes::authChangePin), "change pin");
    }));
    column->addWidget(new Entry(QStringLiteral("profileChangeUsername"), Texts::changeUsername(l), {}, 0,
                                [] { kit::spawn(showChangeUsernameSheet(), "change username"); }));
    column->addWidget(new Entry(QStringLiteral("profileChangeEmail"), Texts::changeEmail(l), {}, 0, [] {
        // The route is opened with the "change" purpose and no second value.
        kit::navigate(kit::Router::instance().toNamed(
                          Routes::authEmail,
                          QVariant::fromValue(EmailVerifyArgs{QStringLiteral("change"), std::nullopt})),
                      "change email");
    }));
    column->addWidget(buildNotifyRow(l));
    column->addWidget(new Entry(QStringLiteral("profileLegal"), Texts::termsAndHelp(l), {}, kBookIcon, [] {
        kit::navigate(kit::Router::instance().toNamed(Routes::legal), "legal");
    }));
}

// Made anew with each body, so m_emailSwitch then points to the latest switch, the one
// syncEmailSwitch() updates.
QWidget *CustomerProfileScreen::buildNotifyRow(const AppLocalizations &l)
{
    auto *notifyRow = new QWidget;
    auto *notifyLayout = new QHBoxLayout(notifyRow);
    notifyLayout->setContentsMargins(4, 4, 4, 4);
    auto *notifyLabel = new QLabel(Texts::emailNotifications(l));
    notifyLabel->setTextFormat(Qt::PlainText);
    AppStyle::setText(notifyLabel, TextSize::label, TextTone::ink);
    notifyLayout->addWidget(notifyLabel);
    notifyLayout->addWidget(new HelpMark(QStringLiteral("email_notifications"), 18));
    notifyLayout->addStretch(1);
    m_emailSwitch = new ToggleSwitch;
    m_emailSwitch->setObjectName(QStringLiteral("profileEmailSwitch"));
    m_emailSwitch->setAccessibleName(Texts::emailNotifications(l));
    notifyLayout->addWidget(m_emailSwitch);
    // Gives the new switch the profile's value before any click can be handled.
    syncEmailSwitch();
    // The switch moves only when the reloaded profile arrives.
    connect(m_emailSwitch, &QAbstractButton::clicked, this, [this] {
        // Asks for the opposite of what isChecked() reports: true requests false. The outcome is
        // written back by syncEmailSwitch().
        kit::spawn(_setEmailNotifications(!m_emailSwitch->isChecked()), "email notifications");
    });
    return notifyRow;
}

// Logging out and deleting the account both run as spawned coroutines, and neither action is
// carried out directly by the press.
void CustomerProfileScreen::buildAccountActions(QVBoxLayout *column, const AppLocalizations &l)
{
    column->addSpacing(12);
    AppButton::Options green;
    green.color = AppTheme::accent();
    auto *logout = new AppButton(
        Texts::logOut(l), [this] { kit::spawn(_confirmLogout(), "logout"); }, green);
    logout->setObjectName(QStringLiteral("profileLogout"));
    column->addWidget(logout);
    AppButton::Options red;
    red.color = AppTheme::error();
    red.icon = kDeleteIcon;
    auto *remove = new AppButton(
        Texts::deleteAccount(l),
        [this] {
            // None once signed out: the screen is on its way out.
            if (m_session)
                kit::spawn(DeleteAccountFlow::start(*m_session), "delete account");
        },
        red);
    remove->setObjectName(QStringLiteral("profileDelete"));
    column->addWidget(remove);
    column->addWidget(new MadeInTag);
}

EmailStatusRow *CustomerProfileScreen::emailRow() const
{
    return m_emailRow;
}

// Brings the existing body up to date with the current user. It leaves the name and phone fields
// alone, so an edit in progress is not disturbed.
void CustomerProfileScreen::syncUser()
{
    // Runs before the checks below because the switch has a value to show even without a user.
    syncEmailSwitch();
    const std::optional<UserModel> user = m_auth ? m_auth->currentUser() : std::nullopt;
    // With no user the lines keep their last text. m_body is still null between the subscription
    // in the constructor and the first rebuild().
    if (!user || !m_body)
        return;
    if (m_emailRow) {
        m_emailRow->setUser(*user);
    } else if (!m_editing) {
        // A line that was not there (no account when built): built again with it.
        rebuild();
        // The new body was just built from the current user, so there is nothing left to update.
        return;
    }
    // A row that is not in the body is skipped. While editing, for instance, there are no name and
    // phone lines, and the calls for them do nothing.
    const auto setValue = [this](const QString &name, const QString &value) {
        if (QWidget *row = m_body->findChild<QWidget *>(name))
            if (auto *label = row->findChild<QLabel *>(QStringLiteral("tileValue")))
                label->setText(value);
    };
    setValue(QStringLiteral("profileName"), user->name());
    setValue(QStringLiteral("profilePhone"), Bidi::ltr(user->phone()));
    if (!user->username().isEmpty())
        setValue(QStringLiteral("profileUsername"), Bidi::ltr(QLatin1Char('@') + user->username()));
}

// The profile is the one source for the switch's position; without a user it shows as on.
void CustomerProfileScreen::syncEmailSwitch()
{
    // Nothing to set until buildNotifyRow() has made the first switch.
    if (!m_emailSwitch)
        return;
    const std::optional<UserModel> user = m_auth ? m_auth->currentUser() : std::nullopt;
    m_emailSwitch->setChecked(user ? user->emailNotifications() : true);
}

// Sends the choice, then sets the switch from the profile whether or not the call failed, so a
// refused change leaves it at the stored value. An error is also shown as a message.
QCoro::Task<> CustomerProfileScreen::_setEmailNotifications(bool enabled)
{
    const kit::Guard self(this);
    QPointer<AuthController> auth = m_auth;
    if (!auth)
        co_return;
    const std::optional<Failure> error = co_await auth->setEmailNotifications(enabled);
    // The screen may have been closed during the wait, and from here on its members are used.
    if (!self)
        co_return;
    syncEmailSwitch();
    if (error)
        AppSnackbar::error(friendlyError(*error));
}

// Trims the ends of name and phone but passes the photo through untouched. It depends on its
// arguments alone, not on the screen's state.
ProfileChanges CustomerProfileScreen::updateValues(const QString &name, const QString &phone,
                                                   const std::optional<QString> &photoUrl)
{
    return ProfileChanges{.name = name.trimmed(), .phone = phone.trimmed(), .photoUrl = photoUrl};
}

// Uploads a newly picked photo, sends the profile, reloads the user and returns to reading mode.
// On failure the screen stays in editing mode with the typed text and the picked file, so the
// customer can try again.
QCoro::Task<> CustomerProfileScreen::_save()
{
    const kit::Guard self(this);
    QPointer<AuthController> auth = m_auth;
    const QPointer<Session> session = m_session;
    const std::optional<UserModel> user = auth ? auth->currentUser() : std::nullopt;
    // m_saving turns away a second press while the first save is still waiting.
    if (!user || m_saving)
        co_return;
    m_saving = true;
    m_saveButton->setLoading(true);
    // Read before the first wait, so typing during the upload does not alter what is sent.
    const QString name = m_nameField->text().trimmed();
    const QString phone = m_phoneField->text().trimmed();
    const QString picked = m_pickedFile;
    QString failure;
    try {
        // Starts from the stored address, so a save without a new photo sends the existing one
        // again.
        std::optional<QString> photoUrl = user->photoUrl();
        // The upload has to finish first, because the address it returns is part of the profile
        // update.
        if (!picked.isEmpty())
            photoUrl = co_await Session::of(session).uploadProfilePhoto(picked);
        const ProfileChanges values = updateValues(name, phone, photoUrl);
        co_await Session::of(session).updateProfile(values);
        if (!auth)
            co_return;
        // The profile is read back instead of being patched locally. Assigning it to currentUser
        // notifies the subscribers, among them this screen's syncUser(). The controller is checked
        // again since it may have gone during the reload.
        std::optional<UserModel> reloaded = co_await auth->getCurrentUser();
        if (auth)
            auth->currentUser = reloaded;
    } catch (const std::exception &error) {
        // Kept as text so that the clean-up below is shared by success and failure; an empty text
        // means success.
        failure = friendlyError(error);
    }
    // Neither the flag nor the button may be touched once the screen is gone.
    if (!self)
        co_return;
    m_saving = false;
    m_saveButton->setLoading(false);
    if (!failure.isEmpty()) {
        // Still editing, with what was typed.
        AppSnackbar::error(failure);
        co_return;
    }
    // Cleared before the rebuild in setEditing(), so the next edit starts from the saved photo and
    // does not upload the same file twice.
    m_pickedFile.clear();
    setEditing(false);
}

// Uses nothing of the screen after the wait, just its own pointer to the controller, so it needs
// no guard on `this`.
QCoro::Task<> CustomerProfileScreen::_chooseLanguage()
{
    QPointer<AuthController> auth = m_auth;
    const std::optional<QString> chosen = co_await LanguageDialog::choose();
    // No value means the dialog was closed without a choice, and the language stays as it is.
    if (!chosen || !auth)
        co_return;
    co_await auth->setLanguage(*chosen);
}

// Asks for confirmation in a dialog and logs out on a clear yes. The controller pointer is local,
// so the coroutine does not depend on the screen outliving the dialog.
QCoro::Task<> CustomerProfileScreen::_confirmLogout()
{
    QPointer<AuthController> auth = m_auth;
    const AppLocalizations &l = AppLocalizations::current();
    const QString title = Texts::logOut(l);
    auto *card = new DialogCard(title);
    card->setObjectName(QStringLiteral("logoutDialog"));
    auto *text = new QLabel(title);
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    card->addContent(text);
    QPushButton *no = card->addTextAction(Texts::cancel(l));
    no->setObjectName(QStringLiteral("logoutNo"));
    QPushButton *yes = card->addTextAction(title);
    yes->setObjectName(QStringLiteral("logoutYes"));
    AppStyle::setTextTone(yes, TextTone::error);
    // The card is the context object of both connections, so they end with it. The value given to
    // close() is what the awaited dialog call below returns.
    QObject::connect(no, &QPushButton::clicked, card, [card] { kit::Overlay::close(card, false); });
    QObject::connect(yes, &QPushButton::clicked, card, [card] { kit::Overlay::close(card, true); });
    // The type is tested as well as the value, so an answer that is not a bool, such as an empty
    // QVariant, does not log out.
    const QVariant answer = co_await kit::Overlay::instance().dialog(card);
    // Dismissing counts as no.
    if (answer.typeId() != QMetaType::Bool || !answer.toBool() || !auth)
        co_return;
    co_await auth->logout();
}
