#include "presentation/screens/shop/shop_chat_screen.h"

#include "core/theme/app_style.h"
#include "core/theme/app_theme.h"
#include "l10n/app_localizations.h"
#include "l10n/texts_common.h"
#include "l10n/texts_shop.h"
#include "presentation/controllers/common/conversation_feed.h"
#include "presentation/controllers/session/session.h"
#include "presentation/controllers/shop/shop_controller.h"
#include "presentation/screens/shared/chat_screen_parts.h"
#include "presentation/screens/shop/shop_chat_bubble.h"
#include "presentation/screens/shop/shop_chat_report_dialog.h"
#include "presentation/screens/shared/conversation_view.h"
#include "presentation/widgets/common/material_icon.h"
#include "routes/route_arguments.h"

#include "kit/guard.h"
#include "kit/spawn.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr char16_t kFlag = 0xE153;

QWidget *makeReadOnlyNotice()
{
    auto *bar = new QFrame;
    bar->setObjectName(QStringLiteral("chatReadOnly"));
    bar->setStyleSheet(
        QStringLiteral("QFrame#chatReadOnly { background: %1; }").arg(AppTheme::fieldFill().name()));
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(16, 14, 16, 14);
    row->setSpacing(8);
    row->addStretch(1);
    auto *lock = new QLabel;
    lock->setPixmap(MaterialIcon::pixmap(MaterialIcon::lock, 18, AppTheme::inkMuted()));
    row->addWidget(lock, 0, Qt::AlignTop);
    auto *text = new QLabel(Texts::chatEndedWithCustomer(AppLocalizations::current()));
    text->setObjectName(QStringLiteral("chatReadOnlyText"));
    text->setWordWrap(true);
    text->setAlignment(Qt::AlignCenter);
    AppStyle::setText(text, TextSize::note, TextTone::inkMuted);
    row->addWidget(text, 1);
    row->addStretch(1);
    return bar;
}

} // namespace

ShopChatScreen::ShopChatScreen(const QVariant &argument, QWidget *parent)
    : QWidget(parent), m_controller(ShopController::to()),
      m_shopId(Session::current() ? Session::current()->userId() : QString())
{
    setObjectName(QStringLiteral("ShopChatScreen"));
    setAttribute(Qt::WA_StyledBackground);
    // The message list only: the composer's field keeps the theme's fill.
    setStyleSheet(QStringLiteral("#ShopChatScreen, #chatMessages, #chatMessages > QWidget"
                                 " { background: %1; }")
                      .arg(AppTheme::white().name()));
    const ShopChatArgs args = argument.value<ShopChatArgs>();
    m_customerId = args.customerId;
    m_customerName = args.customerName;

    m_flag = makeFlag();
    m_notice = makeReadOnlyNotice();
    ChatScreenParts::Options options;
    options.side = ConversationFeed::Side::Shop;
    options.shopId = m_shopId;
    options.customerId = m_customerId;
    options.otherName = m_customerName;
    options.calls = ChatScreenParts::callsOf(m_controller.data(), m_customerId);
    options.flag = m_flag;
    options.notice = m_notice;
    options.listName = QStringLiteral("chatMessages");
    options.estimatedRowHeight = 64;
    options.bubble = [this](const MessageModel &message, bool own) { return buildBubble(message, own); };
    options.reportDialog = [](bool arabic) { return new ShopChatReportDialog(arabic); };
    m_parts = new ChatScreenParts(std::move(options), this);
    m_view = m_parts->view();

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(m_view);

    m_controller->clients.subscribe(this, [this] { followClients(); });
    m_controller->want(ShopList::Clients);
    followClients();
    m_parts->start(!m_customerId.isEmpty());
}

// The view goes first: its list builds rows through this screen's callbacks, and a scroll
// settling while QWidget deletes the children would call them on a screen already gone.
ShopChatScreen::~ShopChatScreen()
{
    delete m_view;
}

const QList<MessageModel> &ShopChatScreen::messages() const
{
    return m_view->messages();
}

kit::LazyList *ShopChatScreen::list() const
{
    return m_view->list();
}

BackHeader *ShopChatScreen::header() const
{
    return m_view->header();
}

ChatComposer *ShopChatScreen::inputBar() const
{
    return m_parts->composer();
}

ConversationBlockGate *ShopChatScreen::gate() const
{
    return m_view->gate();
}

supabase::RealtimeChannel *ShopChatScreen::channel() const
{
    return m_view->feed()->channel();
}

QToolButton *ShopChatScreen::makeFlag()
{
    auto *flag = new QToolButton;
    flag->setObjectName(QStringLiteral("chatFlag"));
    flag->setToolTip(Texts::report.arabic.toString());
    flag->setAutoRaise(true);
    flag->setFixedSize(40, 40);
    flag->setIconSize(QSize(22, 22));
    flag->setCursor(Qt::PointingHandCursor);
    flag->setIcon(MaterialIcon::icon(kFlag, 22, AppTheme::error(), AppTheme::outline()));
    flag->setProperty("variant", QStringLiteral("icon"));
    connect(flag, &QToolButton::clicked, this, [this] { kit::spawn(m_parts->reportChat(), "chat report"); });
    return flag;
}

void ShopChatScreen::followClients()
{
    // Until the clients are read the conversation stays open: only a client known to have left
    // closes it.
    const QList<ShopCustomerModel> &clients = m_controller->clients();
    const bool listed = !m_controller->hasRead(ShopList::Clients) ||
                        std::any_of(clients.begin(), clients.end(), [this](const ShopCustomerModel &client) {
                            return client.customerId() == m_customerId;
                        });
    m_view->setReadOnly(!listed);
}

QWidget *ShopChatScreen::buildBubble(const MessageModel &message, bool own)
{
    std::function<void()> longPress;
    if (!own) {
        const kit::Guard self(this);
        const QString id = message.id();
        longPress = [self, id] {
            if (self)
                kit::spawn(self->m_parts->reportChat(id), "message report");
        };
    }
    return new ShopChatBubble(message, own, &ConversationView::openImage, longPress);
}
