/*
 * Connects the shared chat screen to the customer's side of a conversation with one shop. The
 * constructor describes that side in an options object (names, calls, notice, and callbacks for
 * bubbles and the report dialog), and build() takes it over. After that the screen works through
 * parts() and view(), and follows the controller's shop list to switch the conversation between
 * writable and read-only.
 */
#include "presentation/screens/customer/customer_chat_screen.h"

#include "core/theme/app_style.h"
#include "core/theme/app_theme.h"
#include "l10n/app_localizations.h"
#include "l10n/texts_customer.h"
#include "presentation/controllers/common/conversation_feed.h"
#include "presentation/controllers/customer/customer_controller.h"
#include "presentation/controllers/session/session.h"
#include "presentation/screens/customer/customer_chat_bubble.h"
#include "presentation/screens/customer/customer_chat_report_dialog.h"
#include "presentation/screens/shared/chat_screen_parts.h"
#include "presentation/screens/shared/conversation_view.h"
#include "presentation/widgets/common/material_icon.h"
#include "routes/route_arguments.h"

#include "kit/spawn.h"

#include <QHBoxLayout>
#include <QLabel>

#include <algorithm>

namespace {

// Returns a widget without a parent; the constructor hands it over through the options' notice.
QWidget *makeReadOnlyNotice()
{
    auto *notice = new QFrame;
    notice->setObjectName(QStringLiteral("chatReadOnlyNotice"));
    AppStyle::setBox(notice, BoxFill::fieldFill, 0, BoxBorder::outlineTop);
    auto *row = new QHBoxLayout(notice);
    row->setContentsMargins(16, 12, 16, 12);
    row->setSpacing(10);
    auto *icon = new QLabel;
    icon->setTextFormat(Qt::PlainText);
    icon->setPixmap(MaterialIcon::pixmap(MaterialIcon::lock, 20, AppTheme::inkMuted()));
    icon->setFixedSize(20, 20);
    row->addWidget(icon, 0, Qt::AlignTop);
    auto *text = new QLabel(Texts::chatEndedWithShop(AppLocalizations::current()));
    text->setTextFormat(Qt::PlainText);
    text->setObjectName(QStringLiteral("chatReadOnlyText"));
    text->setWordWrap(true);
    AppStyle::setText(text, TextSize::body, TextTone::inkMuted);
    row->addWidget(text, 1);
    return notice;
}

} // namespace

CustomerChatScreen::CustomerChatScreen(Session &session, const QVariant &argument, QWidget *parent)
    : ChatScreen({QStringLiteral("CustomerChatScreen"), QStringLiteral("chatReportButton"), QSize(30, 29)},
                 parent),
      m_userId(session.userId()), m_controller(session.customer())
{
    // If the argument cannot be converted, QVariant yields default-constructed arguments.
    const CustomerChatArgs args = argument.value<CustomerChatArgs>();
    m_shopId = args.shopId;
    m_shopName = args.shopName;

    ChatScreenParts::Options options;
    options.side = ConversationFeed::Side::Customer;
    options.shopId = m_shopId;
    options.customerId = m_userId;
    options.otherName = m_shopName;
    options.calls = ChatScreenParts::callsOf(m_controller.data(), m_shopId);
    options.notice = makeReadOnlyNotice();
    options.listName = QStringLiteral("chatMessageList");
    options.estimatedRowHeight = 60;
    // The callback captures this, so it must not be called once the screen's own part is being
    // destroyed.
    options.bubble = [this](const MessageModel &message, bool own) { return buildBubble(message, own); };
    options.reportDialog = [](bool arabic) { return new CustomerChatReportDialog(arabic); };
    // The options are moved from here and must not be read afterwards. The view() and parts()
    // calls below come after this step, since updateReadOnly() already needs the view.
    build(session, std::move(options));

    m_controller->myShops.subscribe(this, [this] { updateReadOnly(); });
    // Sets the starting state directly instead of waiting for the shop list to change.
    updateReadOnly();
    parts()->start(true);
}

// While this side's bubbles can still be built.
CustomerChatScreen::~CustomerChatScreen()
{
    // Base destructors run after this class's members are gone, so the view is closed here, before
    // the bubble callback loses what it points to.
    closeView();
}

bool CustomerChatScreen::isLoaded() const
{
    return view()->feed()->isLoaded();
}

bool CustomerChatScreen::isReadOnly() const
{
    return view()->isReadOnly();
}

bool CustomerChatScreen::isSending() const
{
    return parts()->isSending();
}

void CustomerChatScreen::onLiveRow(const MessageModel &message)
{
    // Wraps the row as a change keyed by the message's id. There is no check of shop or customer
    // here; the row goes to the feed as it is.
    ChatChange change;
    change.message = message;
    change.id = change.message.id();
    view()->feed()->apply(change);
}

void CustomerChatScreen::scrollToBottom()
{
    view()->scrollToBottom();
}

void CustomerChatScreen::openImageViewer(const QString &url)
{
    ConversationView::openImage(url);
}

void CustomerChatScreen::updateReadOnly()
{
    const QList<ShopModel> shops = m_controller ? m_controller->myShops() : QList<ShopModel>();
    // Read-only when there is no shop id or the shop is not in the list. With shops A and B, a
    // chat with B is writable and becomes read-only once B drops out. none_of is true for an empty
    // list, so a controller that is gone also means read-only.
    view()->setReadOnly(m_shopId.isEmpty() ||
                        std::none_of(shops.begin(), shops.end(),
                                     [this](const ShopModel &shop) { return shop.id() == m_shopId; }));
}

QWidget *CustomerChatScreen::buildBubble(const MessageModel &message, bool own)
{
    // The cap is 70 % of the screen's width at this moment, cut to whole pixels: 375 gives 262.
    // The bubble applies it once, in its constructor.
    auto *bubble = new CustomerChatBubble(message, own, int(width() * 0.7));
    connect(bubble, &CustomerChatBubble::imageTapped, this, &CustomerChatScreen::openImageViewer);
    // The report runs as a spawned task, so the signal handler does not wait for it. Own bubbles
    // have no press timer and never trigger this connection.
    connect(bubble, &CustomerChatBubble::longPressed, this,
            [this](const QString &id) { kit::spawn(parts()->reportChat(id), "chat message report"); });
    return bubble;
}
