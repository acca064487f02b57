/*
 * Takes a username for signing in or for creating an account, and lets the user switch between
 * Arabic and French. Both buttons go through submit, which validates the field and gives the
 * normalised name to the controller; loading and error texts come back through subscriptions and
 * not as a result. The language chips share one number, the Arabic chip's highlight level, from
 * which the French chip takes the remainder. A choice moves the level through a tween at once,
 * while the texts follow when the locale notifies.
 */
#include "presentation/screens/auth/phone_screen.h"

#include "core/navigation/route_names.h"
#include "core/theme/app_style.h"
#include "core/theme/app_theme.h"
#include "l10n/app_localizations.h"
#include "l10n/texts_auth.h"
#include "l10n/texts_common.h"
#include "presentation/controllers/auth/auth_controller.h"
#include "presentation/screens/auth/auth_screen_parts.h"
#include "presentation/widgets/common/app_button.h"
#include "presentation/widgets/common/help_mark.h"
#include "presentation/widgets/common/kv_text_field.h"
#include "presentation/widgets/common/logo_header.h"
#include "presentation/widgets/common/text_input_formatter.h"

#include "kit/guard.h"
#include "kit/navigate.h"
#include "kit/registry.h"
#include "kit/router.h"
#include "kit/spawn.h"
#include "kit/tween.h"
#include "kit/ui_locale.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

namespace {

constexpr int kMargin = 24;
// Goes with the {3,20} in validateUsername: the field stops typing at this length and the pattern
// sets the same upper limit, so they change together.
constexpr int kUsernameLength = 20;

QColor mix(const QColor &from, const QColor &to, double t)
{
    return QColor::fromRgbF(float(from.redF() + (to.redF() - from.redF()) * t),
                            float(from.greenF() + (to.greenF() - from.greenF()) * t),
                            float(from.blueF() + (to.blueF() - from.blueF()) * t));
}

// A chip between plain (0) and highlighted (1).
QString chipStyle(double level)
{
    // The colours and the border, 1 px to 1.5 px, follow the level smoothly, but a font weight
    // cannot fade here and flips at 0.5. All five values go into one arg call, so a percent sign
    // inside an inserted value is not taken for a placeholder.
    return QStringLiteral("QPushButton { background: %1; color: %2; border: %3px solid %4;"
                          " border-radius: 16px; min-height: 30px; padding: 0 14px; %5 }")
        .arg(mix(AppTheme::fieldFill(), AppTheme::accent(), level).name(),
             mix(AppTheme::inkFaint(), AppTheme::ink(), level).name(), QString::number(1.0 + 0.5 * level),
             mix(AppTheme::outline(), AppTheme::accentStrong(), level).name(),
             AppStyle::font(TextSize::note, level >= 0.5 ? TextWeight::bold : TextWeight::regular));
}

} // namespace

PhoneScreen::PhoneScreen(QWidget *parent)
    : QWidget(parent), m_auth(kit::Registry::instance().find<AuthController>()),
      m_lang(AppLocalizations::current().localeName())
{
    setObjectName(QStringLiteral("PhoneScreen"));
    QVBoxLayout *column = AuthScreenParts::scrollingPage(this, QMargins(kMargin, 16, kMargin, kMargin));

    // Creates the chips and the tween that refreshChips and paintChips use, so it has to run
    // before either of them.
    column->addLayout(buildTopBar());
    column->addSpacing(24);

    auto *logoRow = new QHBoxLayout;
    logoRow->addStretch(1);
    logoRow->addWidget(new LogoHeader(96));
    logoRow->addStretch(1);
    column->addLayout(logoRow);
    column->addSpacing(16);

    m_appName = AuthScreenParts::textLabel("titleLarge", this);
    m_appName->setObjectName(QStringLiteral("appName"));
    column->addWidget(m_appName);
    column->addSpacing(8);
    m_lead = AuthScreenParts::textLabel("bodyMedium", this);
    column->addWidget(m_lead);
    column->addSpacing(28);

    column->addWidget(buildUsernameField());
    column->addSpacing(20);

    m_signIn = new AppButton(
        QString(), [this] { submit(false); }, this);
    m_signIn->setObjectName(QStringLiteral("signInButton"));
    column->addWidget(m_signIn);
    column->addSpacing(12);
    m_create = new QPushButton(this);
    m_create->setObjectName(QStringLiteral("createAccountButton"));
    m_create->setProperty("variant", "outlined");
    m_create->setStyleSheet(QStringLiteral("QPushButton { font-weight: 700; }"));
    m_create->setCursor(Qt::PointingHandCursor);
    connect(m_create, &QPushButton::clicked, this, [this] { submit(true); });
    column->addWidget(m_create);

    m_error = AuthScreenParts::textLabel("error", this);
    m_error->setObjectName(QStringLiteral("usernameErrorLine"));
    AppStyle::setText(m_error, TextSize::note, TextTone::error);
    m_error->setContentsMargins(0, 12, 0, 0);
    column->addWidget(m_error);
    column->addSpacing(20);

    buildLegalFooter(column);
    column->addStretch(1);

    if (m_auth) {
        m_auth->isLoading.subscribe(this, [this] { refreshBusy(); });
        m_auth->errorText.subscribe(this, [this] { refreshError(); });
        // The error text belongs to the controller; one left from before would otherwise greet the
        // user on a fresh screen.
        m_auth->clearError();
    }
    // The interface language is switched (and readable) once this notifies.
    kit::Locale::instance().languageRx().subscribe(this, [this] { retranslate(); });
    // The subscriptions report later changes, so the present state is put in by hand once the
    // widgets exist.
    retranslate();
    refreshChips();
    refreshBusy();
    refreshError();
    kit::spawn(fillLastUsername(), "last username");
}

PhoneScreen::~PhoneScreen() = default;

// The help mark, then the two language chips at the end of the line.
QHBoxLayout *PhoneScreen::buildTopBar()
{
    auto *top = new QHBoxLayout;
    top->setContentsMargins(0, 0, 0, 0);
    top->setSpacing(0);
    top->addWidget(new HelpMark(QStringLiteral("auth_welcome"), 20));
    top->addStretch(1);
    m_arabic = new QPushButton(Texts::arabicChip());
    m_arabic->setObjectName(QStringLiteral("languageChipAr"));
    m_french = new QPushButton(QStringLiteral("FR"));
    m_french->setObjectName(QStringLiteral("languageChipFr"));
    for (QPushButton *chip : {m_arabic, m_french})
        chip->setCursor(Qt::PointingHandCursor);
    // Starts at the level of the current language, so the first refreshChips paints the chips
    // without a fade.
    m_chipLevel = m_lang == QStringLiteral("ar") ? 1.0 : 0.0;
    m_chipTween = new kit::Tween(std::chrono::milliseconds(chipFadeMs), this);
    // Turns the tween's progress into a level: from 1 to 0, a quarter of the way gives 0.75 for
    // Arabic and so 0.25 for French.
    connect(m_chipTween, &kit::Tween::progressed, this,
            [this](double t) { paintChips(m_chipFrom + (m_chipTo - m_chipFrom) * t); });
    connect(m_arabic, &QPushButton::clicked, this, [this] { chooseLanguage(QStringLiteral("ar")); });
    connect(m_french, &QPushButton::clicked, this, [this] { chooseLanguage(QStringLiteral("fr")); });
    top->addWidget(m_arabic);
    top->addSpacing(6);
    top->addWidget(m_french);
    return top;
}

// Latin letters, digits, dot and underscore, up to 20, checked as typed.
KvTextField *PhoneScreen::buildUsernameField()
{
    KvTextField::Options options;
    options.hint = QStringLiteral("username");
    options.keyboardType = KvKeyboardType::text;
    options.textDirection = Qt::LeftToRight;
    // Capitals may be typed although the rule knows only small letters: validation and submit both
    // lower the case. The minimum length cannot be enforced while typing and is left to the
    // validator.
    options.inputFormatters = {
        TextInputFormatters::allow(QRegularExpression(QStringLiteral("[a-zA-Z0-9._]"))),
        TextInputFormatters::lengthLimit(kUsernameLength)};
    // Asks for the language each time it runs, so the message follows a switch made after the
    // field was built.
    options.validator = [this](const QString &text) {
        return validateUsername(text, AppLocalizations::of(this).isFrench());
    };
    m_username = new KvTextField(QString(), options, this);
    m_username->setObjectName(QStringLiteral("usernameField"));
    return m_username;
}

// The consent line and the button to the legal texts.
void PhoneScreen::buildLegalFooter(QVBoxLayout *column)
{
    m_consent = AuthScreenParts::textLabel("bodySmall", this);
    column->addWidget(m_consent);
    column->addSpacing(4);
    m_legal = new QPushButton(this);
    m_legal->setObjectName(QStringLiteral("legalButton"));
    m_legal->setProperty("variant", "text");
    m_legal->setCursor(Qt::PointingHandCursor);
    connect(m_legal, &QPushButton::clicked, this,
            [] { kit::navigate(kit::Router::instance().toNamed(Routes::legal), "legal"); });
    auto *legalRow = new QHBoxLayout;
    legalRow->addStretch(1);
    legalRow->addWidget(m_legal);
    legalRow->addStretch(1);
    column->addLayout(legalRow);
}

// An empty result means valid. The text is trimmed and lowered first, as in submit, so " Abc "
// passes as abc, while "ab" is too short and gives the rule's text in the language asked for.
QString PhoneScreen::validateUsername(const QString &text, bool french)
{
    static const QRegularExpression pattern(QStringLiteral("^[a-z0-9._]{3,20}$"));
    if (pattern.match(text.trimmed().toLower()).hasMatch())
        return {};
    return Texts::usernameRule.pick(!french);
}

QPushButton *PhoneScreen::languageChip(const QString &code) const
{
    // Any code other than "fr" gives the Arabic chip; chipHighlight follows the same rule.
    return code == QStringLiteral("fr") ? m_french : m_arabic;
}

// Fills in the name used last as a convenience; if it cannot be read the exception is swallowed
// and the field simply stays empty.
QCoro::Task<> PhoneScreen::fillLastUsername()
{
    if (!m_auth)
        co_return;
    const kit::Guard self(this);
    std::optional<QString> last;
    try {
        last = co_await m_auth->getLastUsername();
    } catch (...) {
        co_return;
    }
    // Text the user has typed meanwhile is never replaced.
    if (self && last && !last->isEmpty() && m_username->text().isEmpty())
        m_username->setText(*last);
}

void PhoneScreen::submit(bool create)
{
    // An invalid name stops here, before the controller is touched.
    if (!m_username->validate() || !m_auth)
        return;
    // Takes away the message of the last attempt, so that what shows next belongs to this one.
    m_auth->clearError();
    // Sends the name in the form the validator checked. `create` tells the controller which of the
    // two buttons was pressed.
    kit::spawn(m_auth->checkUsername(m_username->text().trimmed().toLower(), create), "username check");
}

void PhoneScreen::chooseLanguage(const QString &code)
{
    // Changed before refreshChips, which reads its target from it. The chips answer the click
    // right away and do not wait for the controller.
    m_lang = code;
    refreshChips();
    if (m_auth)
        kit::spawn(m_auth->setLanguage(code), "language");
}

void PhoneScreen::refreshChips()
{
    // The Arabic chip's highlight level; the French chip has the rest.
    const double target = m_lang == QStringLiteral("ar") ? 1.0 : 0.0;
    // The fade starts from the level painted now, so a click in mid-fade turns it round without a
    // jump: at 0.4 on the way to French, choosing Arabic runs from 0.4 to 1. Both ends are set
    // even when no fade follows, so a tween still running would paint nothing but the target.
    m_chipFrom = m_chipLevel;
    m_chipTo = target;
    if (m_chipLevel == target) {
        paintChips(target);
        return;
    }
    m_chipTween->start();
}

void PhoneScreen::restoreState(const QVariant &state)
{
    // Takes over a highlight level handed in from outside, then fades from it to this screen's
    // language. With 1.0 and French the Arabic chip shows lit first and then fades out. paintChips
    // stores the level that refreshChips starts from, so the order matters.
    paintChips(state.toDouble());
    refreshChips();
}

void PhoneScreen::paintChips(double arabicLevel)
{
    // Stored with every paint, so the next fade and chipHighlight work from what is on the screen.
    // The two levels add up to one.
    m_chipLevel = arabicLevel;
    m_arabic->setStyleSheet(chipStyle(arabicLevel));
    m_french->setStyleSheet(chipStyle(1.0 - arabicLevel));
}

double PhoneScreen::chipHighlight(const QString &code) const
{
    return code == QStringLiteral("fr") ? 1.0 - m_chipLevel : m_chipLevel;
}

void PhoneScreen::refreshBusy()
{
    // Without a controller nothing counts as loading, and both buttons stay usable.
    const bool loading = m_auth && m_auth->isLoading();
    m_signIn->setLoading(loading);
    m_create->setEnabled(!loading);
}

void PhoneScreen::refreshError()
{
    const QString text = m_auth ? m_auth->errorText() : QString();
    m_error->setText(text);
    // An empty line is hidden, so its top margin takes no room under the buttons.
    m_error->setVisible(!text.isEmpty());
}

void PhoneScreen::retranslate()
{
    // The chips are left out, as their labels are the same in both languages.
    const AppLocalizations &l = AppLocalizations::of(this);
    m_appName->setText(Texts::appName(l));
    m_lead->setText(Texts::enterUsernameHint(l));
    m_username->setLabel(Texts::usernameLabel(l));
    m_signIn->setLabel(Texts::signIn(l));
    m_create->setText(Texts::createNewAccount(l));
    m_consent->setText(Texts::joiningAcceptsTerms(l));
    m_legal->setText(Texts::termsAndHelp(l));
}
