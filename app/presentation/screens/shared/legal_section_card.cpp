/*
 * Builds one expandable card: a clickable tile above a body that starts hidden. The constructor
 * creates the whole body at once through buildBody(), which turns the page text into plain labels
 * and, for the support section, appends contact lines, the feedback form and a footer. Clicking
 * the tile only changes the body's visibility and turns the chevron, so the content is not built
 * again. Contact lines are buttons that spawn a coroutine to open a tel: or mailto: address.
 */
#include "presentation/screens/shared/legal_section_card.h"

#include "core/theme/app_style.h"
#include "core/theme/app_theme.h"
#include "presentation/controllers/auth/auth_controller.h"
#include "presentation/controllers/session/session.h"
#include "presentation/screens/shared/feedback_section.h"
#include "presentation/widgets/common/made_in_tag.h"
#include "presentation/widgets/common/material_icon.h"

#include "kit/registry.h"
#include "kit/spawn.h"

#include "korvani/platform.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

namespace {

using namespace Qt::StringLiterals;

constexpr char16_t kPhoneGlyph = 0xE0CD;
constexpr char16_t kEmailGlyph = 0xE0BE;
constexpr char16_t kExpandGlyph = 0xE5CF;

QLabel *glyph(char16_t icon, int size, const QColor &color, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setPixmap(MaterialIcon::pixmap(icon, size, color));
    label->setFixedSize(size, size);
    // A press on the icon goes to the button beneath it, so the whole tile or line reacts.
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

// Opens a tel: or mailto: address in the system's application; the outcome is ignored.
QCoro::Task<> openAddress(QUrl url)
{
    // `url` is taken by value, so the coroutine frame owns it for the whole await, even if the
    // button that started it is gone.
    auto browser = platform::find<platform::BrowserOpen>();
    if (!url.isValid() || !browser)
        co_return;
    try {
        co_await browser->openUrl(url);
    } catch (...) {
        // Nothing to tell the user.
    }
}

// The button has no text of its own, only labels laid out inside it, so the accessible name is
// what a screen reader can announce.
QPushButton *contactLine(char16_t icon, const QString &text, const QUrl &url, QWidget *parent)
{
    auto *line = new QPushButton(parent);
    line->setProperty("contactLine", true);
    line->setCursor(Qt::PointingHandCursor);
    line->setAccessibleName(text);
    line->setStyleSheet(u"QPushButton { background: transparent; border: none; padding: 4px 0; }"_s);
    auto *row = new QHBoxLayout(line);
    row->setContentsMargins(0, 4, 0, 4);
    row->setSpacing(8);
    const QColor green = AppTheme::success();
    row->addWidget(glyph(icon, 18, green, line));
    auto *label = new QLabel(text, line);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Numbers and addresses read left to right in both languages.
    label->setTextFormat(Qt::PlainText);
    // U+2066 and U+2069 isolate the text as left to right. Without them a number such as "+123"
    // could show its plus sign on the wrong side in an Arabic layout.
    label->setText(QChar(0x2066) + text + QChar(0x2069));
    label->setStyleSheet(AppStyle::text(TextSize::label, TextWeight::bold, green));
    row->addWidget(label);
    row->addStretch(1);
    // QPushButton takes its size hint from its own text and icon, not from a layout placed inside
    // it, so the height is set by hand: the 18-px icon and two 4-px margins need 26.
    line->setMinimumHeight(30);
    // The lambda holds its own copy of the URL, and the connection ends with the button.
    QObject::connect(line, &QPushButton::clicked, line, [url] { kit::spawn(openAddress(url), "contact"); });
    return line;
}

} // namespace

LegalSectionCard::LegalSectionCard(Section section, Session *session, QWidget *parent)
    : QWidget(parent), m_section(std::move(section)), m_session(session)
{
    setObjectName(u"legalSectionCard"_s);
    setAttribute(Qt::WA_StyledBackground);
    AppStyle::setBox(this, BoxFill::white, 16, BoxBorder::outline);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_tile = new QPushButton(this);
    m_tile->setObjectName(u"legalSectionTile"_s);
    m_tile->setCursor(Qt::PointingHandCursor);
    m_tile->setAccessibleName(m_section.title);
    m_tile->setStyleSheet(u"QPushButton#legalSectionTile { background: transparent; border: none; }"_s);
    // Set by hand because the button does not measure its inner layout: the 40-px badge and two
    // 10-px margins need 60 px.
    m_tile->setMinimumHeight(64);
    auto *row = new QHBoxLayout(m_tile);
    row->setContentsMargins(16, 10, 16, 10);
    row->setSpacing(14);
    auto *badge = new QLabel(m_tile);
    badge->setTextFormat(Qt::PlainText);
    // Together with the 20-px radius below, a 40-px square comes out as a circle.
    badge->setFixedSize(40, 40);
    badge->setAlignment(Qt::AlignCenter);
    badge->setAttribute(Qt::WA_TransparentForMouseEvents);
    badge->setStyleSheet(u"background: %1; border-radius: 20px;"_s.arg(
        AppTheme::legalBadgeBackground().name(QColor::HexArgb)));
    badge->setPixmap(MaterialIcon::pixmap(m_section.icon, 22, AppTheme::accentStrong()));
    row->addWidget(badge);
    auto *title = new QLabel(m_section.title, m_tile);
    title->setTextFormat(Qt::PlainText);
    title->setObjectName(u"legalSectionTitle"_s);
    title->setAttribute(Qt::WA_TransparentForMouseEvents);
    AppStyle::setText(title, TextSize::label, TextWeight::bold, TextTone::ink);
    row->addWidget(title, 1);
    m_chevron = glyph(kExpandGlyph, 24, AppTheme::inkMuted(), m_tile);
    row->addWidget(m_chevron);
    layout->addWidget(m_tile);

    // buildBody() reads m_section and m_session, so both must be set before this call.
    m_body = buildBody();
    // An explicit hide sets the flag isExpanded() reads, so the card starts collapsed.
    m_body->hide();
    layout->addWidget(m_body);
    connect(m_tile, &QPushButton::clicked, this, [this] { setExpanded(!isExpanded()); });
}

// Asks for the body's own hidden flag, not isVisible(), which is false for an expanded body as
// long as the card itself is off screen.
bool LegalSectionCard::isExpanded() const
{
    return !m_body->isHidden();
}

// The chevron is drawn afresh and turned from its upright position each time, so turns do not add
// up and repeating the same state changes nothing.
void LegalSectionCard::setExpanded(bool expanded)
{
    m_body->setVisible(expanded);
    QTransform turn;
    turn.rotate(expanded ? 180 : 0);
    m_chevron->setPixmap(MaterialIcon::pixmap(kExpandGlyph, 24, AppTheme::inkMuted()).transformed(turn));
}

// Replaces every "{phone}" in the chosen text. With the phone "123", "Call {phone}" becomes "Call
// 123"; a page without a phone leaves nothing in its place.
QString LegalSectionCard::bodyText(const AppContentPage &page, bool arabic)
{
    const QString phone = page.contactPhone.value_or(QString());
    QString text = arabic ? page.bodyAr : page.bodyFr;
    return text.replace(u"{phone}"_s, phone);
}

// Returns the views in text order and without a parent, so the caller has to adopt them. "# A", an
// empty line and "b" become a heading "A", a 10-px gap and a paragraph "b".
QList<QWidget *> LegalSectionCard::_renderMarkup(const QString &text)
{
    QList<QWidget *> views;
    // The outer trim drops blank lines at both ends, so gaps appear only between texts. An empty
    // body still splits into one empty line and gives a single gap.
    const QStringList lines = text.trimmed().split(u'\n');
    for (const QString &raw : lines) {
        const QString line = raw.trimmed();
        if (line.isEmpty()) {
            auto *gap = new QWidget;
            gap->setObjectName(u"markupGap"_s);
            gap->setFixedHeight(10);
            views.append(gap);
            continue;
        }
        auto *label = new QLabel;
        // Remote text is shown as it is, never as markup or links.
        label->setTextFormat(Qt::PlainText);
        label->setWordWrap(true);
        label->setTextInteractionFlags(Qt::NoTextInteraction);
        // The space is part of the marker: "#A" stays a paragraph, while "# A" loses its first two
        // characters and becomes a heading.
        if (line.startsWith(u"# "_s)) {
            label->setObjectName(u"markupHeading"_s);
            label->setText(line.mid(2));
            label->setContentsMargins(0, 4, 0, 2);
            AppStyle::setText(label, TextSize::body, TextWeight::bold, TextTone::success);
        } else {
            label->setObjectName(u"markupParagraph"_s);
            label->setText(line);
            // 1.5 times the 13-px font between lines.
            AppStyle::setText(label, TextSize::note, TextTone::ink);
            label->setContentsMargins(0, 2, 0, 2);
        }
        views.append(label);
    }
    return views;
}

QWidget *LegalSectionCard::buildBody()
{
    auto *body = new QWidget(this);
    body->setObjectName(u"legalSectionBody"_s);
    auto *layout = new QVBoxLayout(body);
    layout->setContentsMargins(16, 0, 16, 14);
    layout->setSpacing(0);
    for (QWidget *view : _renderMarkup(bodyText(m_section.page, m_section.arabic))) {
        // Hands the view over to the body, which deletes it along with its other children.
        view->setParent(body);
        layout->addWidget(view);
    }
    if (!m_section.support)
        return body;
    layout->addSpacing(8);
    layout->addWidget(contactRow(m_section.page.contactPhone.value_or(QString()),
                                 m_section.page.contactEmail.value_or(QString())));
    layout->addSpacing(16);
    // Null when the form cannot be offered; the contacts above and the footer below are still
    // added.
    if (QWidget *feedback = supportFeedback())
        layout->addWidget(feedback);
    layout->addSpacing(20);
    layout->addWidget(new MadeInTag(body));
    return body;
}

// Adds a line only for a contact that is present, and the 8-px gap only between two of them. With
// neither, the result is an empty widget, not null.
QWidget *LegalSectionCard::contactRow(const QString &phone, const QString &email)
{
    auto *rows = new QWidget(this);
    rows->setObjectName(u"legalContacts"_s);
    auto *layout = new QVBoxLayout(rows);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (!phone.isEmpty())
        layout->addWidget(contactLine(kPhoneGlyph, phone, QUrl(u"tel:"_s + phone), rows));
    if (!phone.isEmpty() && !email.isEmpty())
        layout->addSpacing(8);
    if (!email.isEmpty())
        layout->addWidget(contactLine(kEmailGlyph, email, QUrl(u"mailto:"_s + email), rows));
    return rows;
}

// Returns null without a session, a controller or a signed-in user. This is decided once, while
// the body is built, so signing in later does not add the form to an existing card.
QWidget *LegalSectionCard::supportFeedback()
{
    const AuthController *auth = kit::Registry::instance().find<AuthController>();
    if (!m_session || !auth || !auth->currentUser())
        return nullptr;
    const UserModel &user = *auth->currentUser();
    auto *block = new QWidget(this);
    auto *layout = new QVBoxLayout(block);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *divider = new QFrame(block);
    divider->setFrameShape(QFrame::HLine);
    divider->setStyleSheet(u"color: %1;"_s.arg(AppTheme::outline().name()));
    layout->addWidget(divider);
    layout->addSpacing(8);
    // Dereferencing m_session relies on the null check at the top of this method.
    layout->addWidget(new FeedbackSection(*m_session, user.role(), block));
    return block;
}
