/*
 * Sets up the shop's side of a conversation with one customer by filling ChatScreenParts::Options
 * and handing them to build(). The screen adds two things of its own: the bubbles, with a long
 * press that reports the customer's messages, and the switch between open and read-only. That
 * switch follows the controller's client list through followClients(), at construction and at each
 * notification of the list.
 */
#include "presentation/screens/shop/shop_chat_screen.h"

#include "core/theme/app_style.h"
#include "core/theme/app_theme.h"
#include "l10n/app_localizations.h"
#include "l10n/texts_shop.h"
#include "presentation/controllers/common/conversation_feed.h"
#include "presentation/controllers/session/session.h"
#include "presentation/controllers/shop/shop_controller.h"
#include "presentation/screens/shared/chat_screen_parts.h"
#include "presentation/screens/shared/conversation_view.h"
#include "presentation/screens/shop/shop_chat_bubble.h"
#include "presentation/screens/shop/shop_chat_report_dialog.h"
#include "presentation/widgets/common/material_icon.h"
#include "routes/route_arguments.h"

#include "kit/guard.h"
#include "kit/spawn.h"

#include <QHBoxLayout>
#include <QLabel>

#include <algorithm>

namespace {

// Returned without a parent; the constructor passes it on in the options as the notice.
QWidget *makeReadOnlyNotice()
{
    auto *bar = new QFrame;
    bar->setObjectName(QStringLiteral("chatReadOnly"));
    // The selector names the object because QLabel is itself a QFrame: a bare QFrame rule would
    // also paint the lock and the text.
    bar->setStyleSheet(
        QStringLiteral("QFrame#chatReadOnly { background: %1; }").arg(AppTheme::fieldFill().name()));
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(16, 14, 16, 14);
    row->setSpacing(8);
    row->addStretch(1);
    auto *lock = new QLabel;
    lock->setTextFormat(Qt::PlainText);
    lock->setPixmap(MaterialIcon::pixmap(MaterialIcon::lock, 18, AppTheme::inkMuted()));
    row->addWidget(lock, 0, Qt::AlignTop);
    auto *text = new QLabel(Texts::chatEndedWithCustomer(AppLocalizations::current()));
    text->setTextFormat(Qt::PlainText);
    text->setObjectName(QStringLiteral("chatReadOnlyText"));
    text->setWordWrap(true);
    text->setAlignment(Qt::AlignCenter);
    AppStyle::setText(text, TextSize::note, TextTone::inkMuted);
    row->addWidget(text, 1);
    row->addStretch(1);
    return bar;
}

} // namespace

ShopChatScreen::ShopChatScreen(Session &session, const QVariant &argument, QWidget *parent)
    : ChatScreen({QStringLiteral("ShopChatScreen"), QStringLiteral("chatFlag"), QSize(40, 40)}, parent),
      m_controller(session.shop()), m_shopId(session.userId())
{
    // A variant that holds another type yields a default-constructed ShopChatArgs instead of an
    // error.
    const ShopChatArgs args = argument.value<ShopChatArgs>();
    m_customerId = args.customerId;
    m_customerName = args.customerName;

    ChatScreenParts::Options options;
    options.side = ConversationFeed::Side::Shop;
    options.shopId = m_shopId;
    options.customerId = m_customerId;
    options.otherName = m_customerName;
    options.calls = ChatScreenParts::callsOf(m_controller.data(), m_customerId);
    options.notice = makeReadOnlyNotice();
    options.listName = QStringLiteral("chatMessages");
    options.estimatedRowHeight = 64;
    options.bubble = [this](const MessageModel &message, bool own) { return buildBubble(message, own); };
    options.reportDialog = [](bool arabic) { return new ShopChatReportDialog(arabic); };
    // Comes before followClients() and start(), which work on view() and parts(). The options are
    // moved away here and must not be read afterwards.
    build(session, std::move(options));

    m_controller->clients.subscribe(this, [this] { followClients(); });
    m_controller->want(ShopList::Clients);
    followClients();
    parts()->start(!m_customerId.isEmpty());
}

// While this side's bubbles can still be built.
ShopChatScreen::~ShopChatScreen()
{
    // Has to run in this destructor: the bubble callback captures this and calls buildBubble(),
    // which is no longer valid once the base destructor takes over.
    closeView();
}

void ShopChatScreen::followClients()
{
    // Until the clients are read the conversation stays open: only a client known to have left
    // closes it.
    const QList<ShopCustomerModel> &clients = m_controller->clients();
    // Before the first read this is true whatever the list holds. After it, an empty list or one
    // without m_customerId gives false, and the view turns read-only.
    const bool listed = !m_controller->hasRead(ShopList::Clients) ||
                        std::any_of(clients.begin(), clients.end(), [this](const ShopCustomerModel &client) {
                            return client.customerId() == m_customerId;
                        });
    view()->setReadOnly(!listed);
}

// Own messages get an empty longPress, so reporting is offered just for the customer's.
QWidget *ShopChatScreen::buildBubble(const MessageModel &message, bool own)
{
    std::function<void()> longPress;
    if (!own) {
        // The press comes long after this call, so the callback checks a guard for the screen and
        // keeps its own copy of the id rather than the message reference.
        const kit::Guard self(this);
        const QString id = message.id();
        longPress = [self, id] {
            if (self)
                kit::spawn(self->parts()->reportChat(id), "message report");
        };
    }
    return new ShopChatBubble(message, own, &ConversationView::openImage, longPress);
}
