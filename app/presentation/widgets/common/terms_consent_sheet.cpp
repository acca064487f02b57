/*
 * Shows a bottom sheet with two page links and two answer buttons, and hands the user's choice to
 * the awaiting caller. ask() creates the sheet, opens it through the overlay and waits; the
 * buttons and the back filter end that wait by closing the overlay with true or false. show()
 * reduces the result to a plain bool. The link rows start a separate coroutine and leave the wait
 * untouched. The look comes from one style sheet on the card, matched by object names and by the
 * termsLink property, so these must change together.
 */
#include "presentation/widgets/common/terms_consent_sheet.h"

#include "core/config/app_config.h"
#include "core/theme/app_style.h"
#include "core/theme/app_theme.h"
#include "l10n/interface_language.h"
#include "l10n/texts_common.h"
#include "l10n/texts_shared.h"
#include "presentation/widgets/common/material_icon.h"

#include <kit/overlay.h>
#include <kit/spawn.h>

#include "korvani/platform.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// Gives the colour as #rrggbb for a style sheet; any transparency is dropped.
QString css(const QColor &color)
{
    return color.name(QColor::HexRgb);
}

QString termsCardStyle()
{
    // The first two arg() calls fill %1 and %2, and the last one fills %3 to %13 in order: six
    // colours, then five fonts. %1 is used twice, for the card's background and for the text of
    // the accept button. A new placeholder needs its argument at the matching position.
    return QStringLiteral(
               "QFrame#termsCard { background: %1; border-radius: %2px; }\n"
               "QLabel#termsTitle { %9 color: %3; }\n"
               "QLabel#termsText { %10 color: %4; }\n"
               "QPushButton[termsLink=\"true\"] { background: %5; border-radius: 12px; min-height: 48px;"
               " padding: 0; }\n"
               "QPushButton[termsLink=\"true\"] QLabel { color: %6; %11 background: transparent; }\n"
               "QPushButton#termsAccept { background: %7; color: %1; %12 padding: 0 12px; }\n"
               "QPushButton#termsRefuse { color: %8; %13 }\n")
        .arg(css(AppTheme::white()))
        .arg(AppTheme::dialogRadius)
        .arg(css(AppTheme::ink()), css(AppTheme::inkMuted()), css(AppTheme::surface()),
             css(AppTheme::accentText()), css(AppTheme::accentButton()), css(AppTheme::error()),
             AppStyle::font(TextSize::heading, TextWeight::heavy), AppStyle::font(TextSize::note),
             AppStyle::font(TextSize::body, TextWeight::medium),
             AppStyle::font(TextSize::note, TextWeight::bold), AppStyle::font(TextSize::body));
}

// Takes the address by value so that the coroutine keeps its own copy, even if the sheet and its
// click handler are gone before the browser answers. An invalid address or a platform without a
// browser service ends it quietly.
QCoro::Task<> openPage(QString address)
{
    const QUrl url(address, QUrl::StrictMode);
    auto browser = platform::find<platform::BrowserOpen>();
    if (!url.isValid() || !browser)
        co_return;
    try {
        co_await browser->openUrl(url);
    } catch (...) {
        // The sheet stays; the user can still answer.
    }
}

// The system's back on the sheet's layer refuses; a tap outside does nothing (the layer is not
// dismissible).
class BackCloses : public QObject
{
public:
    // The content is what gets closed; the object this filter is installed on is the layer around
    // it.
    BackCloses(QWidget *content, QObject *parent) : QObject(parent), m_content(content) {}

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        bool back = false;
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            back = key == Qt::Key_Escape || key == Qt::Key_Back;
        } else if (event->type() == QEvent::MouseButtonPress) {
            back = static_cast<QMouseEvent *>(event)->button() == Qt::BackButton;
        }
        // Events other than a back action go on to the layer as usual, and so does a back action
        // once the content has been destroyed.
        if (!back || !m_content)
            return false;
        kit::Overlay::close(m_content, false);
        // Consumes the event, so the same key or button press does not also act on something else.
        return true;
    }

private:
    QPointer<QWidget> m_content;
};

} // namespace

QString TermsConsentSheet::termsAddress()
{
    // The path brings its own slash, so a base address ending in one would double it.
    return AppConfig::webUrl() + QStringLiteral("/conditions");
}

QString TermsConsentSheet::privacyAddress()
{
    return AppConfig::webUrl() + QStringLiteral("/confidentialite");
}

TermsConsentSheet::TermsConsentSheet(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("termsConsentSheet"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(12, 12, 12, 12);

    auto *card = new QFrame(this);
    card->setObjectName(QStringLiteral("termsCard"));
    card->setAttribute(Qt::WA_StyledBackground);
    card->setStyleSheet(termsCardStyle());
    outer->addWidget(card);

    auto *layout = new QVBoxLayout(card);
    layout->setContentsMargins(20, 24, 20, 12);
    layout->setSpacing(0);
    // The three builders append to the same layout, so their order is the order on screen. The
    // last two also set the button pointers that the accessors return.
    buildIntro(card, layout);
    buildLinks(layout);
    buildAnswers(card, layout);
}

// The gavel, the title and the explanation.
void TermsConsentSheet::buildIntro(QWidget *card, QVBoxLayout *layout)
{
    QLabel *gavel = MaterialIcon::label(MaterialIcon::gavel, 40, AppTheme::accentStrong());
    gavel->setAttribute(Qt::WA_TransparentForMouseEvents);
    layout->addWidget(gavel, 0, Qt::AlignHCenter);
    layout->addSpacing(12);

    auto *title = new QLabel(Texts::termsAcceptance(), card);
    title->setTextFormat(Qt::PlainText);
    title->setObjectName(QStringLiteral("termsTitle"));
    title->setAlignment(Qt::AlignCenter);
    title->setWordWrap(true);
    layout->addWidget(title);
    layout->addSpacing(10);

    const QString explanation = Texts::termsAcceptanceExplanation();
    auto *text = new QLabel(card);
    text->setObjectName(QStringLiteral("termsText"));
    // The app's own markup around an escaped catalogue text: lines 1.6 times the font size apart
    // (13 px), whatever the font's own spacing.
    text->setTextFormat(Qt::RichText);
    // Escaping makes characters such as & and < in the catalogue text appear as themselves instead
    // of being read as markup. The fixed 21 px is 13 × 1.6 = 20.8, rounded.
    text->setText(
        QStringLiteral("<p align=\"center\" style=\"line-height: 21px; -qt-line-height-type: fixed\">"
                       "%1</p>")
            .arg(explanation.toHtmlEscaped()));
    // Gives screen readers the plain sentence without the markup.
    text->setAccessibleName(explanation);
    text->setWordWrap(true);
    text->setAlignment(Qt::AlignCenter);
    layout->addWidget(text);
    layout->addSpacing(16);
}

void TermsConsentSheet::buildLinks(QVBoxLayout *layout)
{
    m_terms = linkRow(MaterialIcon::description, Texts::termsOfUse(), termsAddress());
    layout->addWidget(m_terms);
    layout->addSpacing(8);
    m_privacy = linkRow(MaterialIcon::privacyTip, Texts::privacyPolicy(), privacyAddress());
    layout->addWidget(m_privacy);
    layout->addSpacing(20);
}

void TermsConsentSheet::buildAnswers(QWidget *card, QVBoxLayout *layout)
{
    m_accept = new QPushButton(Texts::acceptTermsAndPolicy(), card);
    m_accept->setObjectName(QStringLiteral("termsAccept"));
    m_accept->setCursor(Qt::PointingHandCursor);
    m_accept->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The value passed to close() is what ask() receives as its answer.
    connect(m_accept, &QPushButton::clicked, this, [this] { kit::Overlay::close(this, true); });
    layout->addWidget(m_accept);
    layout->addSpacing(4);

    m_refuse = new QPushButton(Texts::refuse(), card);
    m_refuse->setObjectName(QStringLiteral("termsRefuse"));
    m_refuse->setProperty("variant", "text");
    m_refuse->setCursor(Qt::PointingHandCursor);
    connect(m_refuse, &QPushButton::clicked, this, [this] { kit::Overlay::close(this, false); });
    layout->addWidget(m_refuse, 0, Qt::AlignHCenter);
}

// Builds a button whose content is a layout of labels instead of its own text and icon. It is
// created with the sheet as parent, and adding it to the card's layout moves it into the card,
// where the card's style sheet applies.
QPushButton *TermsConsentSheet::linkRow(char16_t icon, const QString &label, const QString &address)
{
    auto *row = new QPushButton(this);
    // Selects the link style in termsCardStyle().
    row->setProperty("termsLink", true);
    row->setCursor(Qt::PointingHandCursor);
    // The button has no text of its own, so its name has to be set for screen readers.
    row->setAccessibleName(label);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(14, 10, 14, 10);
    layout->setSpacing(10);
    const QColor green = AppTheme::accentStrong();
    QLabel *sign = MaterialIcon::label(icon, 22, green);
    // The labels let the mouse through, so a click on an icon or on the text reaches the button.
    sign->setAttribute(Qt::WA_TransparentForMouseEvents);
    layout->addWidget(sign);
    auto *text = new QLabel(label, row);
    text->setTextFormat(Qt::PlainText);
    text->setAttribute(Qt::WA_TransparentForMouseEvents);
    layout->addWidget(text, 1);
    QLabel *opens = MaterialIcon::label(MaterialIcon::openInNew, 18, green);
    opens->setAttribute(Qt::WA_TransparentForMouseEvents);
    layout->addWidget(opens);
    // Runs on its own, so the sheet stays responsive while the browser opens.
    connect(row, &QPushButton::clicked, this, [address] { kit::spawn(openPage(address), "terms page"); });
    return row;
}

// No answer counts as not accepted. Callers that must tell a refusal from a sheet closed by the
// app need ask().
QCoro::Task<bool> TermsConsentSheet::show()
{
    const std::optional<bool> answer = co_await ask();
    co_return answer.value_or(false);
}

QCoro::Task<std::optional<bool>> TermsConsentSheet::ask()
{
    // A guarded pointer, because the sheet may be deleted as soon as the overlay has dealt with
    // it.
    QPointer<TermsConsentSheet> sheet = new TermsConsentSheet;
    kit::SheetOptions options;
    options.dismissible = false;
    // The task is kept instead of awaited at once, so that the back filter can be installed while
    // the sheet is open. The filter is a child of the sheet and goes away with it.
    QCoro::Task<QVariant> shown = kit::Overlay::instance().bottomSheet(sheet, options);
    // The layer holds the sheet once it is open (not when there was nowhere to open it).
    if (sheet && sheet->parentWidget())
        sheet->parentWidget()->installEventFilter(new BackCloses(sheet, sheet));
    const QVariant answer = co_await std::move(shown);
    // Only a bool is an answer; a result of another type, such as an empty one, means that nobody
    // chose.
    if (answer.metaType() != QMetaType::fromType<bool>())
        co_return std::nullopt;
    co_return answer.toBool();
}
