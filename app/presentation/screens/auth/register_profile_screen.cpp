/*
 * Gathers the profile of a new account and hands it to the auth controller in one call. The role
 * read from the route argument is fixed at construction and decides whether the shop fields exist
 * at all. The constructor builds the fields without texts and retranslate() fills them, then and
 * at each language change. Pressing the button starts submit(), which validates the fields, waits
 * for the consent sheet and only then reads the values and registers.
 */
#include "presentation/screens/auth/register_profile_screen.h"

#include "core/theme/app_style.h"
#include "core/theme/app_theme.h"
#include "l10n/app_localizations.h"
#include "l10n/texts_auth.h"
#include "l10n/texts_common.h"
#include "presentation/controllers/auth/auth_controller.h"
#include "presentation/screens/auth/auth_screen_parts.h"
#include "presentation/screens/shared/photo_picker.h"
#include "presentation/widgets/common/app_button.h"
#include "presentation/widgets/common/back_header.h"
#include "presentation/widgets/common/help_mark.h"
#include "presentation/widgets/common/kv_text_field.h"
#include "presentation/widgets/common/terms_consent_sheet.h"
#include "presentation/widgets/common/text_input_formatter.h"
#include "routes/route_arguments.h"

#include "kit/guard.h"
#include "kit/registry.h"
#include "kit/spawn.h"
#include "kit/ui_locale.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr int kMargin = 24;
constexpr int kPhotoSize = 96;

} // namespace

RegisterProfileScreen::RegisterProfileScreen(const QVariant &argument, QWidget *parent)
    : QWidget(parent), m_auth(kit::Registry::instance().find<AuthController>()),
      m_role(argument.value<RegisterProfileArgs>().role)
{
    setObjectName(QStringLiteral("RegisterProfileScreen"));
    // For any other role the shop pointers stay null. The role does not change later, so submit()
    // can rely on it before using m_shopName.
    const bool shop = m_role == UserRole::Shop;
    auto *header = new BackHeader(QString(), {new HelpMark(QStringLiteral("auth_register"), 20)});
    QVBoxLayout *column =
        AuthScreenParts::scrollingPage(this, QMargins(kMargin, 8, kMargin, kMargin), header);

    m_title = AuthScreenParts::textLabel("titleLarge", this);
    m_title->setObjectName(QStringLiteral("registerTitle"));
    column->addWidget(m_title);
    column->addSpacing(20);

    column->addLayout(buildPhotoRow());
    column->addSpacing(24);

    column->addWidget(buildNameField());
    column->addSpacing(16);

    column->addWidget(buildPhoneField());

    if (shop)
        buildShopFields(column);
    column->addSpacing(28);

    // submit() is a coroutine, so the plain button callback has to start it through kit::spawn.
    m_create = new AppButton(
        QString(), [this] { kit::spawn(submit(), "registration"); }, this);
    m_create->setObjectName(QStringLiteral("registerCreate"));
    column->addWidget(m_create);
    column->addStretch(1);

    if (m_auth) {
        m_auth->isLoading.subscribe(this, [this] { m_create->setLoading(m_auth && m_auth->isLoading()); });
        m_create->setLoading(m_auth->isLoading());
        m_auth->clearError();
    }
    // The interface language is switched (and readable) once this notifies.
    kit::Locale::instance().languageRx().subscribe(this, [this] { retranslate(); });
    // Must follow the building of the fields, because it uses the title, the name, the phone and
    // the button without testing them.
    retranslate();
}

RegisterProfileScreen::~RegisterProfileScreen() = default;

QHBoxLayout *RegisterProfileScreen::buildPhotoRow()
{
    // The chosen file is kept in m_photo for submit() and passed back to the picker for display.
    // The callback reaches the picker through the member, which is set by the time a choice can be
    // made.
    m_picker = new PhotoPicker(
        nullptr, QString(), QString(),
        [this](const QString &file) {
            m_photo = file;
            m_picker->setFile(file);
        },
        kPhotoSize, this);
    m_picker->setObjectName(QStringLiteral("registerPhoto"));
    auto *photoRow = new QHBoxLayout;
    photoRow->addStretch(1);
    photoRow->addWidget(m_picker);
    photoRow->addStretch(1);
    return photoRow;
}

KvTextField *RegisterProfileScreen::buildNameField()
{
    KvTextField::Options nameOptions;
    // An empty result accepts the text. A name of spaces only trims to nothing and gets the
    // message, which is looked up at validation time and so follows the current language.
    nameOptions.validator = [this](const QString &text) -> QString {
        if (!text.trimmed().isEmpty())
            return {};
        return Texts::enterFullName(AppLocalizations::of(this));
    };
    m_name = new KvTextField(QString(), nameOptions, this);
    m_name->setObjectName(QStringLiteral("registerName"));
    return m_name;
}

// Eight digits after the country code, which reads "+222" in both directions.
KvTextField *RegisterProfileScreen::buildPhoneField()
{
    KvTextField::Options phoneOptions;
    phoneOptions.hint = QStringLiteral("XX XX XX XX");
    phoneOptions.keyboardType = KvKeyboardType::phone;
    // Digits are filtered before the length is cut: taken in this order, a pasted "22 33 44 55"
    // keeps its eight digits, while cutting first would leave "22 33 44", only six.
    phoneOptions.inputFormatters = {TextInputFormatters::digitsOnly(),
                                    TextInputFormatters::lengthLimit(phoneDigits)};
    phoneOptions.textDirection = Qt::LeftToRight;
    phoneOptions.prefix = phonePrefix;
    m_phone = new KvTextField(QString(), phoneOptions, this);
    m_phone->setObjectName(QStringLiteral("registerPhone"));
    if (QLabel *prefix = m_phone->prefixLabel()) {
        // setStyleSheet() replaces the whole sheet, so the font is appended to the rules the label
        // already has.
        prefix->setStyleSheet(prefix->styleSheet() + QLatin1Char(' ') +
                              AppStyle::font(TextSize::label, TextWeight::medium));
        prefix->setLayoutDirection(Qt::LeftToRight); // "+222", not "222+", in Arabic too
    }
    return m_phone;
}

// A shop's name and its type.
void RegisterProfileScreen::buildShopFields(QVBoxLayout *column)
{
    column->addSpacing(16);
    KvTextField::Options shopOptions;
    shopOptions.validator = [this](const QString &text) -> QString {
        if (!text.trimmed().isEmpty())
            return {};
        return Texts::enterShopName(AppLocalizations::of(this));
    };
    m_shopName = new KvTextField(QString(), shopOptions, this);
    m_shopName->setObjectName(QStringLiteral("registerShopName"));
    column->addWidget(m_shopName);
    column->addSpacing(16);

    m_typeLabel = AuthScreenParts::textLabel("labelLarge", this, false);
    column->addWidget(m_typeLabel);
    column->addSpacing(8);
    // The only type offered, always shown chosen.
    m_typeChip = new QPushButton(this);
    m_typeChip->setObjectName(QStringLiteral("shopTypeChip"));
    m_typeChip->setCursor(Qt::PointingHandCursor);
    m_typeChip->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; color: %2; border: 1.5px solid %3;"
                       " border-radius: 16px; min-height: 32px; padding: 0 16px; %4 }")
            .arg(AppTheme::accent().name(), AppTheme::ink().name(), AppTheme::accentStrong().name(),
                 AppStyle::font(TextSize::note, TextWeight::bold)));
    // m_shopType starts with this same value, so a shop is registered with it even when the chip
    // is never pressed.
    connect(m_typeChip, &QPushButton::clicked, this, [this] { m_shopType = groceryType; });
    auto *chipRow = new QHBoxLayout;
    chipRow->addWidget(m_typeChip);
    chipRow->addStretch(1);
    column->addLayout(chipRow);
}

QCoro::Task<> RegisterProfileScreen::submit()
{
    // The flag covers the time the consent sheet is open, so a second press cannot open another
    // one.
    if (m_submitting || !m_auth)
        co_return;
    const bool shop = m_role == UserRole::Shop;
    bool valid = m_name->validate();
    // validate() stands before the && so that it runs even when the name has failed. With both
    // fields empty, both are checked in one press rather than one after the other.
    if (shop)
        valid = m_shopName->validate() && valid;
    if (!valid)
        co_return;

    // The screen can be destroyed while the sheet is open. After the wait no member may be touched
    // until this guard has been tested.
    const kit::Guard self(this);
    m_submitting = true;
    // Asked at every submission: nothing is remembered of an earlier answer.
    const bool accepted = co_await TermsConsentSheet::show();
    if (!self)
        co_return;
    // Reset whatever the answer was, so that a refusal leaves the form ready for another press.
    m_submitting = false;
    if (!accepted || !m_auth)
        co_return;

    // The values are read after the sheet has closed and kept as locals, which live in the
    // coroutine until the registration call ends.
    const QString name = m_name->text().trimmed();
    const QString digits = m_phone->text().trimmed().remove(QLatin1Char(' '));
    // "22334455" becomes "+22222334455"; an empty field gives no phone at all rather than the bare
    // prefix.
    const std::optional<QString> phone =
        digits.isEmpty() ? std::nullopt : std::optional(phonePrefix + digits);
    const std::optional<QString> photo = m_photo.isEmpty() ? std::nullopt : std::optional(m_photo);
    // For a customer the condition also keeps the null m_shopName from being dereferenced.
    const std::optional<QString> shopName = shop ? std::optional(m_shopName->text().trimmed()) : std::nullopt;
    const std::optional<QString> shopType = shop ? std::optional(m_shopType) : std::nullopt;
    co_await m_auth->registerAccount(name, phone, photo, m_role, shopName, shopType);
}

void RegisterProfileScreen::retranslate()
{
    const AppLocalizations &l = AppLocalizations::of(this);
    const bool shop = m_role == UserRole::Shop;
    m_title->setText(shop ? Texts::shopAccount(l) : Texts::customerAccount(l));
    m_name->setLabel(Texts::fullName(l));
    m_name->setHint(Texts::enterFullName(l));
    m_phone->setLabel(Texts::phoneOptional(l));
    // The label and the chip are created together with the shop name, so this one test covers all
    // three.
    if (m_shopName) {
        m_shopName->setLabel(Texts::shopName(l));
        m_shopName->setHint(Texts::enterShopName(l));
        m_typeLabel->setText(Texts::shopType(l));
        m_typeChip->setText(Texts::shop(l));
    }
    m_create->setLabel(Texts::createAccount(l));
}
