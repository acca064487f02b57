/*
 * Lets the user change the username in a bottom sheet, confirmed by PIN, or shows how long to wait
 * until the next change. The form and the waiting panel are both built once, and rebuild shows one
 * of them, depending on whether the user model gives a next change date. Changes of the current
 * user, language switches and a one-second timer lead to rebuild. Edits in either field go through
 * refreshButton, which gives the button its action while both entries are valid. _submit checks
 * the entries again, awaits the controller and closes the sheet on success.
 */
#include "presentation/screens/auth/change_username_sheet.h"

#include "core/theme/app_style.h"
#include "core/theme/app_theme.h"
#include "core/utils/app_snackbar.h"
#include "l10n/app_localizations.h"
#include "l10n/texts_auth.h"
#include "l10n/texts_common.h"
#include "presentation/controllers/auth/auth_controller.h"
#include "presentation/widgets/common/app_button.h"
#include "presentation/widgets/common/kv_text_field.h"
#include "presentation/widgets/common/material_icon.h"

#include "kit/clock.h"
#include "kit/guard.h"
#include "kit/overlay.h"
#include "kit/registry.h"
#include "kit/spawn.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVBoxLayout>

#include <chrono>

namespace {

// Private-use code points of the icon font: with an ordinary text font they would not show as
// icons, hence iconPrefix for the one used in a field.
constexpr char16_t kHourglass = 0xE88B;
constexpr char16_t kAtSign = 0xE0E6;
constexpr int kRadius = 24;

// Shared by the line above the name field and the error in _submit, so both state the rule in the
// same words.
QString rule(const AppLocalizations &l)
{
    return Texts::usernameRules(l);
}

QString onceInTwoMonths(const AppLocalizations &l)
{
    return Texts::usernameChangeInterval(l);
}

// Gives the label a parent but no place: the caller still has to add it to a layout.
QLabel *smallGrey(QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    AppStyle::setText(label, TextSize::small, TextTone::inkFaint);
    return label;
}

// The field's leading text drawn as a Material icon.
void iconPrefix(KvTextField *field)
{
    if (QLabel *prefix = field->prefixLabel()) {
        prefix->setFont(AppTheme::iconFont(20));
        AppStyle::setTextTone(prefix, TextTone::inkMuted);
    }
}

} // namespace

// Anchored at both ends, so the whole name must fit: "a.b" passes, "ab" is too short and "Abc"
// fails until it is lower-cased. The upper bound of 20 goes with maxLength in buildForm, so change
// them together.
const QRegularExpression ChangeUsernameSheet::_usernameRx(QStringLiteral("^[a-z0-9._]{3,20}$"));

// The sheet is created without a parent and handed to the overlay, the same overlay that _submit
// later asks to close it.
QCoro::Task<> showChangeUsernameSheet()
{
    co_await kit::Overlay::instance().bottomSheet(new ChangeUsernameSheet);
}

ChangeUsernameSheet::ChangeUsernameSheet(QWidget *parent)
    : QWidget(parent), m_auth(kit::Registry::instance().find<AuthController>())
{
    setObjectName(QStringLiteral("changeUsernameSheet"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 12, 20, 24);
    layout->setSpacing(0);

    auto *handle = new QFrame(this);
    handle->setFixedSize(42, 4);
    handle->setStyleSheet(
        QStringLiteral("background: %1; border-radius: 2px;").arg(AppTheme::outline().name()));
    layout->addWidget(handle, 0, Qt::AlignHCenter);
    layout->addSpacing(16);

    m_title = new QLabel(this);
    m_title->setTextFormat(Qt::PlainText);
    AppStyle::setText(m_title, TextSize::heading, TextWeight::bold, TextTone::ink);
    m_title->setWordWrap(true);
    layout->addWidget(m_title);
    layout->addSpacing(8);

    // A Latin name: the line reads left to right; it sits on the reading side of the sheet.
    m_current = new QLabel(this);
    m_current->setTextFormat(Qt::PlainText);
    m_current->setObjectName(QStringLiteral("changeUsernameCurrent"));
    m_current->setWordWrap(true);
    AppStyle::setTextTone(m_current, TextTone::inkMuted);
    layout->addWidget(m_current);
    layout->addSpacing(16);

    // Both parts sit in the layout one after the other, and rebuild hides one, so the sheet shows
    // either the form or the countdown.
    layout->addWidget(buildForm());
    layout->addWidget(buildWaitingPanel());

    // Comes after buildForm because the callbacks use its widgets. The loading state is also
    // applied once directly, so that a request already running shows on the button.
    if (m_auth) {
        m_auth->currentUser.subscribe(this, [this] { rebuild(); });
        m_auth->isLoading.subscribe(this, [this](bool loading) { m_submit->setLoading(loading); });
        m_submit->setLoading(m_auth->isLoading());
    }

    m_timer = kit::Clock::current().createTimer(this);
    connect(m_timer, &kit::ClockTimer::timeout, this, [this] {
        if (m_auth && m_auth->currentUser() &&
            m_auth->currentUser()->nextUsernameChangeAt(kit::Clock::current().now()))
            rebuild();
    });
    // One second is the smallest unit _countdown prints, so a slower tick would make the display
    // skip values.
    m_timer->start(std::chrono::seconds(1));

    // Comes last because it writes to the widgets built above. It ends in rebuild, which also
    // decides for the first time which of the two parts is visible.
    retranslate();
}

ChangeUsernameSheet::~ChangeUsernameSheet() = default;

// The form: the naming rule, the new name (lower-cased as typed), the PIN, a note and the button.
QWidget *ChangeUsernameSheet::buildForm()
{
    m_form = new QWidget(this);
    auto *form = new QVBoxLayout(m_form);
    form->setContentsMargins(0, 0, 0, 0);
    form->setSpacing(0);
    m_rule = smallGrey(m_form);
    form->addWidget(m_rule);
    form->addSpacing(12);

    KvTextField::Options nameOptions;
    nameOptions.textDirection = Qt::LeftToRight;
    nameOptions.maxLength = 20;
    nameOptions.prefix = QString(QChar(kAtSign));
    // Capitals are let through on purpose, so that onChanged can turn them into small letters. A
    // filter for small letters alone would reject the keystroke instead.
    nameOptions.inputFormatters = {
        TextInputFormatters::allow(QRegularExpression(QStringLiteral("[a-zA-Z0-9._]")))};
    nameOptions.onChanged = [this](const QString &text) {
        const QString lower = text.toLower();
        // Typing "Sam" becomes "sam" with the cursor put at the end. Text that is already in lower
        // case is not written back, so the cursor stays where the user is editing.
        if (lower != text) {
            m_username->setText(lower);
            if (QLineEdit *line = m_username->lineEdit())
                line->setCursorPosition(int(lower.size()));
        }
        refreshButton();
    };
    m_username = new KvTextField(QString(), nameOptions, m_form);
    m_username->setObjectName(QStringLiteral("changeUsernameName"));
    iconPrefix(m_username);
    form->addWidget(m_username);
    form->addSpacing(12);

    KvTextField::Options pinOptions;
    pinOptions.keyboardType = KvKeyboardType::number;
    pinOptions.textDirection = Qt::LeftToRight;
    // Six digits, the same length that refreshButton and _submit require.
    pinOptions.maxLength = 6;
    pinOptions.prefix = QString(QChar(MaterialIcon::lock));
    pinOptions.inputFormatters = {TextInputFormatters::digitsOnly()};
    pinOptions.onChanged = [this](const QString &) { refreshButton(); };
    m_pin = new KvTextField(QString(), pinOptions, m_form);
    m_pin->setObjectName(QStringLiteral("changeUsernamePin"));
    iconPrefix(m_pin);
    if (QLineEdit *line = m_pin->lineEdit()) {
        // Hides the digits on screen, and the style sheet property fixes the masking character
        // instead of leaving it to the platform style.
        line->setEchoMode(QLineEdit::Password);
        line->setStyleSheet(QStringLiteral("lineedit-password-character: 8226;"));
    }
    form->addWidget(m_pin);
    form->addSpacing(10);

    m_note = smallGrey(m_form);
    form->addWidget(m_note);
    form->addSpacing(16);

    // Starts with an empty action. refreshButton supplies the real one, so a press does nothing
    // until both fields are valid.
    m_submit = new AppButton(QString(), {}, m_form);
    m_submit->setObjectName(QStringLiteral("changeUsernameSubmit"));
    form->addWidget(m_submit);
    return m_form;
}

// The waiting panel: the once-in-60-days rule and the countdown to the next allowed change.
QWidget *ChangeUsernameSheet::buildWaitingPanel()
{
    m_waiting = new QFrame(this);
    m_waiting->setObjectName(QStringLiteral("changeUsernameWaiting"));
    m_waiting->setAttribute(Qt::WA_StyledBackground);
    AppStyle::setBox(m_waiting, BoxFill::surface, 14);
    auto *panel = new QVBoxLayout(m_waiting);
    panel->setContentsMargins(16, 16, 16, 16);
    panel->setSpacing(8);
    auto *hourglass = new QLabel(m_waiting);
    hourglass->setTextFormat(Qt::PlainText);
    hourglass->setPixmap(MaterialIcon::pixmap(kHourglass, 36, AppTheme::inkMuted()));
    hourglass->setAlignment(Qt::AlignCenter);
    panel->addWidget(hourglass);
    m_waitingNote = new QLabel(m_waiting);
    m_waitingNote->setTextFormat(Qt::PlainText);
    m_waitingNote->setWordWrap(true);
    m_waitingNote->setAlignment(Qt::AlignCenter);
    AppStyle::setTextTone(m_waitingNote, TextTone::inkMuted);
    panel->addWidget(m_waitingNote);
    m_countdown = new QLabel(m_waiting);
    m_countdown->setTextFormat(Qt::PlainText);
    m_countdown->setObjectName(QStringLiteral("changeUsernameCountdown"));
    m_countdown->setAlignment(Qt::AlignCenter);
    m_countdown->setLayoutDirection(Qt::LeftToRight);
    AppStyle::setText(m_countdown, TextSize::display, TextWeight::bold, TextTone::success);
    panel->addWidget(m_countdown);
    return m_waiting;
}

// Splits the seconds left into units and shows the three largest that matter. With 90061 seconds,
// d, h, m and s are all 1, and the days form drops the seconds. With 3725 it gives 1 h, 2 min, 5
// s, and with 125 it gives 2 min, 5 s. A target that is reached or past gives an empty string.
QString ChangeUsernameSheet::_countdown(const QDateTime &now, const QDateTime &target,
                                        const AppLocalizations &l)
{
    const qint64 total = now.secsTo(target);
    if (total <= 0)
        return QString();
    const qint64 d = total / 86400, h = total % 86400 / 3600, m = total % 3600 / 60, s = total % 60;
    // Tested before the hours, so 86700 seconds reads as 1 day, 0 hours, 5 minutes and does not
    // fall into the minutes form. Each arg() fills the lowest-numbered marker left, so a
    // translation may reorder the units but must number them from the largest down.
    if (d > 0)
        return Texts::countdownDaysHoursMinutes(l).arg(d).arg(h).arg(m);
    if (h == 0)
        return Texts::countdownMinutesSeconds(l).arg(m).arg(s);
    return Texts::countdownHoursMinutesSeconds(l).arg(h).arg(m).arg(s);
}

// Asks the user model at the current clock time rather than looking at which panel is visible.
// Without a controller or a signed-in user there is no wait.
bool ChangeUsernameSheet::isWaiting() const
{
    return m_auth && m_auth->currentUser() &&
           m_auth->currentUser()->nextUsernameChangeAt(kit::Clock::current().now()).has_value();
}

// Sets the fixed texts, then lets rebuild redo the current name and the countdown, which mix
// translated words with live values. What was typed in the two fields is not written to.
void ChangeUsernameSheet::retranslate()
{
    const AppLocalizations &l = AppLocalizations::of(this);
    m_title->setText(Texts::changeUsername(l));
    m_rule->setText(rule(l));
    m_username->setLabel(Texts::newUsername(l));
    m_pin->setLabel(Texts::enterPinToConfirm(l));
    m_note->setText(onceInTwoMonths(l));
    m_waitingNote->setText(onceInTwoMonths(l));
    m_submit->setLabel(Texts::changeUsername(l));
    rebuild();
}

// Brings the sheet in line with the current user and time, and may be called as often as needed.
// Without a user the name stays blank and the form is shown.
void ChangeUsernameSheet::rebuild()
{
    const AppLocalizations &l = AppLocalizations::of(this);
    const std::optional<UserModel> user = m_auth ? m_auth->currentUser() : std::nullopt;
    m_current->setText(Texts::currentUsername(l) + QStringLiteral(": ") +
                       (user ? user->username() : QString()));
    // Written left to right, on the reading side: right in Arabic, left in French.
    m_current->setLayoutDirection(Qt::LeftToRight);
    // AlignAbsolute stops Qt from swapping left and right by layout direction, so the side chosen
    // here for the language is the side used.
    m_current->setAlignment(Qt::AlignAbsolute | (l.isFrench() ? Qt::AlignLeft : Qt::AlignRight));

    // Read once and used twice: with a second reading, the target could pass in between and leave
    // the waiting panel with an empty countdown.
    const QDateTime now = kit::Clock::current().now();
    const std::optional<QDateTime> next = user ? user->nextUsernameChangeAt(now) : std::nullopt;
    m_form->setVisible(!next);
    m_waiting->setVisible(next.has_value());
    m_countdown->setText(next ? _countdown(now, *next, l) : QString());
    refreshButton();
}

// Ready means a valid name and six characters of PIN, such as "sam_7" with a full PIN, while "sa"
// or five digits leave the button without an action. Spaces around the entries are ignored, as in
// _submit.
void ChangeUsernameSheet::refreshButton()
{
    const bool ready =
        _usernameRx.match(m_username->text().trimmed()).hasMatch() && m_pin->text().trimmed().size() == 6;
    if (ready)
        m_submit->setOnPressed([this] { kit::spawn(_submit(), "username change"); });
    else
        m_submit->setOnPressed({});
}

QCoro::Task<> ChangeUsernameSheet::_submit()
{
    const AppLocalizations &l = AppLocalizations::of(this);
    // Normalised here again, so what is checked and sent does not depend on onChanged having
    // rewritten the field.
    const QString username = m_username->text().trimmed().toLower();
    const QString pin = m_pin->text().trimmed();
    if (!_usernameRx.match(username).hasMatch()) {
        AppSnackbar::error(rule(l));
        co_return;
    }
    // Ends without a message, as refreshButton already withholds the action while the PIN is
    // incomplete.
    if (pin.size() != 6 || !m_auth)
        co_return;
    // The sheet can be dismissed while the request runs, so the guard is taken before the wait and
    // checked before m_timer or the overlay is used.
    const kit::Guard self(this);
    // A refusal is shown by the controller; the sheet and its fields stay.
    const bool changed = co_await m_auth->changeUsername(username, pin);
    if (!changed || !self)
        co_return;
    // Stopped before closing, so that no further tick rebuilds a sheet that is on its way out.
    m_timer->stop();
    kit::Overlay::close(this);
    AppSnackbar::success(Texts::usernameChanged(l));
}

void ChangeUsernameSheet::paintEvent(QPaintEvent *)
{
    // White, with the top corners rounded.
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    const QRectF r = rect();
    // The shape is made kRadius taller than the widget, which pushes its lower rounded corners out
    // of sight. At a height of 400 it reaches 424, the bottom curves lie between 400 and 424, and
    // the visible lower edge stays square.
    path.addRoundedRect(QRectF(r.x(), r.y(), r.width(), r.height() + kRadius), kRadius, kRadius);
    painter.fillPath(path, AppTheme::white());
}

// The texts are plain strings set in code, so a language switch with the sheet open has to set
// them again.
void ChangeUsernameSheet::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange || event->type() == QEvent::LocaleChange)
        retranslate();
}
