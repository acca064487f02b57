/*
 * Keeps a lazy list of conversations in step with the customer controller and opens the chat of
 * the tapped one. The constructor builds the page, subscribes to the controller's conversations
 * and shops, fills the list from what is already held and then starts a load. Later changes come
 * back through rebuild(), which takes a copy of the conversations and sets the row count. The list
 * then asks buildRow() for rows by index into that copy, so copy and count have to change
 * together.
 */
#include "presentation/screens/customer/customer_messages_screen.h"

#include "core/navigation/route_names.h"
#include "core/theme/app_style.h"
#include "core/theme/app_theme.h"
#include "l10n/app_localizations.h"
#include "l10n/texts_common.h"
#include "presentation/controllers/customer/customer_controller.h"
#include "presentation/controllers/session/session.h"
#include "presentation/screens/customer/customer_bottom_nav.h"
#include "presentation/screens/customer/customer_chat_bubble.h"
#include "presentation/widgets/common/back_header.h"
#include "presentation/widgets/common/help_mark.h"
#include "presentation/widgets/common/material_icon.h"
#include "presentation/widgets/common/plain_tool_tip.h"
#include "presentation/widgets/common/preview_line.h"
#include "presentation/widgets/common/tap_surface.h"
#include "presentation/widgets/common/user_avatar.h"
#include "routes/route_arguments.h"

#include "kit/lazy_list.h"
#include "kit/navigate.h"
#include "kit/router.h"
#include "kit/spawn.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

namespace {

constexpr char16_t kChatIcon = 0xE0CB;

// One conversation line; a click opens it.
class ConversationLine : public TapSurface
{
public:
    ConversationLine(std::function<void()> onTap) : TapSurface(std::move(onTap))
    {
        setObjectName(QStringLiteral("conversationLine"));
        AppStyle::setBox(this, BoxFill::white, 12);
    }
};

// The equal stretches above and below keep the icon and text centred vertically. The box is
// returned without a parent; the constructor hands it to the list as its empty view.
QWidget *emptyState()
{
    auto *box = new QWidget;
    box->setObjectName(QStringLiteral("messagesEmpty"));
    auto *column = new QVBoxLayout(box);
    column->addStretch(1);
    auto *icon = new QLabel;
    icon->setTextFormat(Qt::PlainText);
    icon->setPixmap(MaterialIcon::pixmap(kChatIcon, 80, AppTheme::inkFaint().lighter(130)));
    icon->setAlignment(Qt::AlignCenter);
    column->addWidget(icon);
    auto *text = new QLabel(Texts::messages(AppLocalizations::current()));
    text->setTextFormat(Qt::PlainText);
    text->setAlignment(Qt::AlignCenter);
    AppStyle::setText(text, TextSize::lead, TextTone::inkFaint);
    column->addWidget(text);
    column->addStretch(1);
    return box;
}

} // namespace

CustomerMessagesScreen::CustomerMessagesScreen(Session &session, QWidget *parent)
    : QWidget(parent), m_controller(session.customer())
{
    setObjectName(QStringLiteral("CustomerMessagesScreen"));
    setAttribute(Qt::WA_StyledBackground);
    AppStyle::setPage(this, PageFill::surface, PageParts::lists);
    const AppLocalizations &l = AppLocalizations::current();
    auto *header =
        new BackHeader(Texts::messages(l), {new HelpMark(QStringLiteral("customer_messages"), 20)});

    m_list = new kit::LazyList;
    m_list->setObjectName(QStringLiteral("conversationList"));
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setPadding(QMargins(12, 12, 12, 12));
    m_list->setSpacing(10);
    m_list->setEstimatedRowHeight(72);
    m_empty = emptyState();
    m_list->setEmptyView(m_empty);
    m_list->setRowBuilder([this](int row) { return buildRow(row); });
    m_nav = new CustomerBottomNav(session);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(header);
    column->addWidget(m_list, 1);
    column->addWidget(m_nav);

    // Both subscriptions exist before the load starts, so its result reaches rebuild(). The shops
    // are followed too because rows take their name and photo from them: a shop arriving late
    // changes a row even when its conversation did not.
    m_controller->conversations.subscribe(this, [this] { rebuild(); });
    m_controller->myShops.subscribe(this, [this] { rebuild(); });
    rebuild();
    kit::spawn(m_controller->loadConversations(), "customer conversations");
}

// Text wins over a picture: "Hello" with an image gives "Hello", null or empty text with an image
// gives "Image", and neither gives an empty string. Text made of spaces counts as text here and
// only becomes empty in buildRow().
QString CustomerMessagesScreen::subtitleOf(const MessageModel &message)
{
    if (message.content() && !message.content()->isEmpty())
        return *message.content();
    return message.imageUrl() ? QStringLiteral("Image") : QString();
}

// The copy is replaced before the row count is set, because buildRow() indexes the copy. A
// controller that is gone gives an empty list.
void CustomerMessagesScreen::rebuild()
{
    m_conversations = m_controller ? m_controller->conversations() : QList<MessageModel>();
    m_list->setRowCount(int(m_conversations.size()));
}

// The name stays empty when the shop is not among the customer's shops; the chat is still opened,
// by shop id.
void CustomerMessagesScreen::open(const MessageModel &message)
{
    QString name;
    for (const ShopModel &shop : m_controller->myShops()) {
        if (shop.id() == message.shopId())
            name = shop.shopName();
    }
    kit::navigate(
        kit::Router::instance().toNamed(Routes::customerMessagesChat,
                                        QVariant::fromValue(CustomerChatArgs{message.shopId(), name})),
        "open chat");
}

// The row must lie within m_conversations, since at() does not accept an index outside it.
QWidget *CustomerMessagesScreen::buildRow(int row)
{
    const MessageModel message = m_conversations.at(row);
    std::optional<ShopModel> shop;
    for (const ShopModel &s : m_controller->myShops()) {
        if (s.id() == message.shopId())
            shop = s;
    }
    // The message is captured by value, so a tap still opens this conversation after rebuild() has
    // replaced the list.
    auto *line = new ConversationLine([this, message] { open(message); });
    auto *layout = new QHBoxLayout(line);
    layout->setContentsMargins(12, 10, 12, 10);
    layout->setSpacing(12);
    // An unknown shop and a shop without a photo both pass an empty address, so the row is built
    // either way.
    layout->addWidget(new UserAvatar(shop ? shop->photoUrl().value_or(QString()) : QString(), 48,
                                     MaterialIcon::storefront));
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *title = new QLabel(shop ? shop->shopName() : QString());
    title->setObjectName(QStringLiteral("conversationTitle"));
    AppStyle::setText(title, TextSize::label, TextWeight::bold, TextTone::ink);
    texts->addWidget(title);
    auto *subtitle = new QLabel;
    subtitle->setObjectName(QStringLiteral("conversationSubtitle"));
    subtitle->setTextFormat(Qt::PlainText);
    AppStyle::setText(subtitle, TextSize::note, TextTone::inkMuted);
    // One line, cut with an ellipsis.
    const QString full = subtitleOf(message).simplified();
    // The measuring font gets the note size explicitly, so the cut does not depend on the label's
    // font already having it.
    QFont font = subtitle->font();
    font.setPixelSize(AppStyle::px(TextSize::note));
    // The viewport may have no width yet, and 480 stands in for it: 480 - 170 leaves 310 pixels
    // for the text. A viewport of 220 would leave 50, which is raised to 80.
    const int viewWidth = m_list->viewport()->width() > 0 ? m_list->viewport()->width() : 480;
    // Padding, avatar, gaps and the time take the rest of the line.
    subtitle->setText(QFontMetrics(font).elidedText(full, Qt::ElideRight, std::max(80, viewWidth - 170)));
    subtitle->setToolTip(plainToolTip(full));
    // The flag is true in the same case where subtitleOf() answers "Image"; the two conditions
    // have to stay in step.
    addPreviewLine(texts, subtitle, message.content().value_or(QString()).isEmpty() && message.imageUrl());
    layout->addLayout(texts, 1);
    auto *time = new QLabel(CustomerChatBubble::timeText(message.createdAt()));
    time->setTextFormat(Qt::PlainText);
    time->setObjectName(QStringLiteral("conversationTime"));
    AppStyle::setText(time, TextSize::small, TextTone::inkFaint);
    layout->addWidget(time, 0, Qt::AlignTop);
    return line;
}
