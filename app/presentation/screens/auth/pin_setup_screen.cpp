/*
 * Collects one PIN through two entries that share a cross-faded place, with the current step
 * deciding which of them shows. Completing the first entry leads to setStep(1), which swaps the
 * page, reveals the button and moves the focus; completing the second, or pressing the button,
 * leads to submit(). That method compares the two texts and either hands the PIN to the controller
 * and opens the role route, or raises the mismatch flag that retranslate() turns into a message.
 * Loading state and language reach the screen through subscriptions made in the constructor.
 */
#include "presentation/screens/auth/pin_setup_screen.h"

#include "core/navigation/route_names.h"
#include "core/theme/app_style.h"
#include "core/theme/app_theme.h"
#include "l10n/app_localizations.h"
#include "l10n/texts_auth.h"
#include "l10n/texts_common.h"
#include "presentation/controllers/auth/auth_controller.h"
#include "presentation/screens/auth/auth_screen_parts.h"
#include "presentation/widgets/common/app_button.h"
#include "presentation/widgets/common/back_header.h"
#include "presentation/widgets/common/cross_fade_stack.h"
#include "presentation/widgets/common/help_mark.h"
#include "presentation/widgets/common/material_icon.h"
#include "presentation/widgets/common/pin_code_field.h"

#include "kit/navigate.h"
#include "kit/registry.h"
#include "kit/router.h"
#include "kit/spawn.h"
#include "kit/ui_locale.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int kMargin = 24;
constexpr int kLockIconSize = 64;
const QString kRoleRoute = QString(Routes::authRegisterRole);

} // namespace

PinSetupScreen::PinSetupScreen(QWidget *parent)
    : QWidget(parent), m_auth(kit::Registry::instance().find<AuthController>())
{
    setObjectName(QStringLiteral("PinSetupScreen"));
    auto *header = new BackHeader(QString(), {new HelpMark(QStringLiteral("auth_pin_setup"), 20)});
    QVBoxLayout *column =
        AuthScreenParts::scrollingPage(this, QMargins(kMargin, 16, kMargin, kMargin), header);

    auto *iconRow = new QHBoxLayout;
    iconRow->addStretch(1);
    iconRow->addWidget(MaterialIcon::label(AuthScreenParts::lockOutline, kLockIconSize, AppTheme::accent()));
    iconRow->addStretch(1);
    column->addLayout(iconRow);
    column->addSpacing(20);
    m_title = AuthScreenParts::textLabel("titleMedium", this);
    m_title->setObjectName(QStringLiteral("pinSetupTitle"));
    column->addWidget(m_title);
    column->addSpacing(28);

    // The two entries share one place; a change of step cross-fades between them.
    m_fields = new CrossFadeStack(std::chrono::milliseconds(fadeMs), this);
    const PinCodeStyle style = PinCodeStyle::filled(QSize(48, 56));
    m_first = new PinCodeField(style, true);
    m_first->setObjectName(QStringLiteral("pinSetupFirst"));
    m_confirm = new PinCodeField(style, true);
    m_confirm->setObjectName(QStringLiteral("pinSetupConfirm"));
    m_fields->addPage(m_first);
    m_fields->addPage(m_confirm);
    column->addWidget(m_fields);
    column->addSpacing(16);

    m_mismatchLabel = AuthScreenParts::textLabel("error", this);
    m_mismatchLabel->setObjectName(QStringLiteral("pinMismatch"));
    AppStyle::setText(m_mismatchLabel, TextSize::note, TextTone::error);
    m_mismatchLabel->hide();
    column->addWidget(m_mismatchLabel);
    column->addSpacing(16);

    m_buttonRow = new QWidget(this);
    auto *buttonLayout = new QVBoxLayout(m_buttonRow);
    buttonLayout->setContentsMargins(0, 0, 0, 0);
    m_confirmButton = new AppButton(
        QString(), [this] { submit(); }, m_buttonRow);
    m_confirmButton->setObjectName(QStringLiteral("pinSetupConfirmButton"));
    buttonLayout->addWidget(m_confirmButton);
    m_buttonRow->hide();
    column->addWidget(m_buttonRow);
    column->addStretch(1);

    connect(m_first, &PinCodeField::completed, this, [this](const QString &pin) {
        if (pin.size() == PinCodeField::length)
            setStep(1);
    });
    // A completed confirmation submits by itself; the button takes the same path, so both go
    // through the checks in submit().
    connect(m_confirm, &PinCodeField::completed, this, [this] { submit(); });

    // Without a registered controller the screen still works, only without a loading state. The
    // callback tests m_auth again because the pointer turns null if the controller is destroyed
    // first.
    if (m_auth) {
        m_auth->isLoading.subscribe(this,
                                    [this] { m_confirmButton->setLoading(m_auth && m_auth->isLoading()); });
        m_confirmButton->setLoading(m_auth->isLoading());
        m_auth->clearError();
    }
    // The interface language is switched (and readable) once this notifies.
    kit::Locale::instance().languageRx().subscribe(this, [this] { retranslate(); });
    // The title and the button were built without text, so this first call fills them.
    retranslate();
    m_first->setFocus(Qt::OtherFocusReason);
}

PinSetupScreen::~PinSetupScreen() = default;

bool PinSetupScreen::allowBack()
{
    // At step 0 the request may leave the screen. At step 1 it is used up here: the confirmation
    // is emptied, the step goes back and false is returned.
    if (m_step == 0)
        return true;
    m_confirm->clear();
    setStep(0);
    return false;
}

QString PinSetupScreen::mismatchText() const
{
    // isHidden() reads the label's own flag; isVisible() would also be false while a parent is not
    // shown, and the message would be lost.
    return m_mismatchLabel->isHidden() ? QString() : m_mismatchLabel->text();
}

bool PinSetupScreen::isFading() const
{
    return m_fields->isFading();
}

void PinSetupScreen::setStep(int step)
{
    // Without this return, a repeated request for step 1 would wipe a confirmation already being
    // typed.
    if (step == m_step)
        return;
    // Set before retranslate(), which picks the title from it.
    m_step = step;
    if (step == 1)
        m_confirm->clear();
    m_fields->setCurrentIndex(step);
    m_buttonRow->setVisible(step == 1);
    retranslate();
    (step == 1 ? m_confirm : m_first)->setFocus(Qt::OtherFocusReason);
}

void PinSetupScreen::submit()
{
    const QString first = m_first->text().trimmed();
    const QString confirm = m_confirm->text().trimmed();
    // The button can be pressed while the confirmation is only partly typed; such a press ends
    // here and does not count as a mismatch.
    if (first.size() != PinCodeField::length || confirm.size() != PinCodeField::length)
        return;
    if (first == confirm) {
        // This path does not pass through retranslate(), so the flag and the label are both reset
        // by hand.
        m_mismatch = false;
        m_mismatchLabel->hide();
        if (m_auth)
            m_auth->pendingPin = first;
        kit::navigate(kit::Router::instance().toNamed(kRoleRoute), "role choice");
        return;
    }
    m_mismatch = true;
    // Shows the message, since the flag is already set. Only the confirmation is emptied
    // afterwards, so the next try is compared with the same first entry.
    retranslate();
    m_confirm->clear();
    m_confirm->setFocus(Qt::OtherFocusReason);
}

void PinSetupScreen::retranslate()
{
    const AppLocalizations &l = AppLocalizations::of(this);
    m_title->setText(m_step == 0 ? Texts::enterPinSixDigits(l) : Texts::confirmYourPin(l));
    m_mismatchLabel->setText(m_mismatch ? Texts::pinsDoNotMatch(l) : QString());
    m_mismatchLabel->setVisible(m_mismatch);
    m_confirmButton->setLabel(Texts::confirm(l));
}
