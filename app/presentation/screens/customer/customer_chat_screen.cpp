#include "presentation/screens/customer/customer_chat_screen.h"

#include "core/theme/app_style.h"
#include "core/theme/app_theme.h"
#include "l10n/app_localizations.h"
#include "l10n/texts_common.h"
#include "l10n/texts_customer.h"
#include "presentation/controllers/common/conversation_feed.h"
#include "presentation/controllers/customer/customer_controller.h"
#include "presentation/controllers/session/session.h"
#include "presentation/screens/customer/customer_chat_bubble.h"
#include "presentation/screens/customer/customer_chat_report_dialog.h"
#include "presentation/screens/shared/chat_screen_parts.h"
#include "presentation/widgets/common/chat_composer.h"
#include "presentation/screens/shared/conversation_view.h"
#include "presentation/widgets/common/material_icon.h"
#include "routes/route_arguments.h"

#include "kit/spawn.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr char16_t kFlagIcon = 0xE153;

QWidget *makeReadOnlyNotice()
{
    auto *notice = new QFrame;
    notice->setObjectName(QStringLiteral("chatReadOnlyNotice"));
    AppStyle::setBox(notice, BoxFill::fieldFill, 0, BoxBorder::outlineTop);
    auto *row = new QHBoxLayout(notice);
    row->setContentsMargins(16, 12, 16, 12);
    row->setSpacing(10);
    auto *icon = new QLabel;
    icon->setPixmap(MaterialIcon::pixmap(MaterialIcon::lock, 20, AppTheme::inkMuted()));
    icon->setFixedSize(20, 20);
    row->addWidget(icon, 0, Qt::AlignTop);
    auto *text = new QLabel(Texts::chatEndedWithShop(AppLocalizations::current()));
    text->setObjectName(QStringLiteral("chatReadOnlyText"));
    text->setWordWrap(true);
    AppStyle::setText(text, TextSize::body, TextTone::inkMuted);
    row->addWidget(text, 1);
    return notice;
}

} // namespace

CustomerChatScreen::CustomerChatScreen(const QVariant &argument, QWidget *parent)
    : QWidget(parent), m_controller(CustomerController::to())
{
    setObjectName(QStringLiteral("CustomerChatScreen"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#CustomerChatScreen, #chatMessageList, #chatMessageList > QWidget"
                                 " { background: %1; }")
                      .arg(AppTheme::white().name()));
    const CustomerChatArgs args = argument.value<CustomerChatArgs>();
    m_shopId = args.shopId;
    m_shopName = args.shopName;
    m_userId = Session::current() ? Session::current()->userId() : QString();

    m_flag = makeFlag();
    m_notice = makeReadOnlyNotice();
    ChatScreenParts::Options options;
    options.side = ConversationFeed::Side::Customer;
    options.shopId = m_shopId;
    options.customerId = m_userId;
    options.otherName = m_shopName;
    options.calls = ChatScreenParts::callsOf(m_controller.data(), m_shopId);
    options.flag = m_flag;
    options.notice = m_notice;
    options.listName = QStringLiteral("chatMessageList");
    options.estimatedRowHeight = 60;
    options.bubble = [this](const MessageModel &message, bool own) { return buildBubble(message, own); };
    options.reportDialog = [](bool arabic) { return new CustomerChatReportDialog(arabic); };
    m_parts = new ChatScreenParts(std::move(options), this);
    m_view = m_parts->view();

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(m_view);

    m_controller->myShops.subscribe(this, [this] { updateReadOnly(); });
    updateReadOnly();
    m_parts->start(true);
}

// The view goes first: its list builds rows through this screen's callbacks, and a scroll
// settling while QWidget deletes the children would call them on a screen already gone.
CustomerChatScreen::~CustomerChatScreen()
{
    delete m_view;
}

const QList<MessageModel> &CustomerChatScreen::messages() const
{
    return m_view->messages();
}

bool CustomerChatScreen::isLoaded() const
{
    return m_view->feed()->isLoaded();
}

bool CustomerChatScreen::isReadOnly() const
{
    return m_view->isReadOnly();
}

bool CustomerChatScreen::isSending() const
{
    return m_parts->isSending();
}

kit::LazyList *CustomerChatScreen::messageList() const
{
    return m_view->list();
}

ChatComposer *CustomerChatScreen::inputBar() const
{
    return m_parts->composer();
}

ConversationBlockGate *CustomerChatScreen::blockGate() const
{
    return m_view->gate();
}

supabase::RealtimeChannel *CustomerChatScreen::channel() const
{
    return m_view->feed()->channel();
}

QToolButton *CustomerChatScreen::makeFlag()
{
    auto *flag = new QToolButton;
    flag->setObjectName(QStringLiteral("chatReportButton"));
    flag->setToolTip(Texts::report.arabic.toString());
    flag->setIcon(MaterialIcon::icon(kFlagIcon, 22, AppTheme::error(), AppTheme::inkFaint()));
    flag->setIconSize(QSize(22, 22));
    flag->setAutoRaise(true);
    flag->setCursor(Qt::PointingHandCursor);
    connect(flag, &QToolButton::clicked, this, [this] { kit::spawn(m_parts->reportChat(), "chat report"); });
    return flag;
}

void CustomerChatScreen::onLiveRow(const MessageModel &message)
{
    ChatChange change;
    change.message = message;
    change.id = change.message.id();
    m_view->feed()->apply(change);
}

void CustomerChatScreen::scrollToBottom()
{
    m_view->scrollToBottom();
}

void CustomerChatScreen::openImageViewer(const QString &url)
{
    ConversationView::openImage(url);
}

void CustomerChatScreen::updateReadOnly()
{
    const QList<ShopModel> shops = m_controller ? m_controller->myShops() : QList<ShopModel>();
    m_view->setReadOnly(m_shopId.isEmpty() ||
                        std::none_of(shops.begin(), shops.end(),
                                     [this](const ShopModel &shop) { return shop.id() == m_shopId; }));
}

QWidget *CustomerChatScreen::buildBubble(const MessageModel &message, bool own)
{
    auto *bubble = new CustomerChatBubble(message, own, int(width() * 0.7));
    connect(bubble, &CustomerChatBubble::imageTapped, this, &CustomerChatScreen::openImageViewer);
    connect(bubble, &CustomerChatBubble::longPressed, this,
            [this](const QString &id) { kit::spawn(m_parts->reportChat(id), "chat message report"); });
    return bubble;
}
