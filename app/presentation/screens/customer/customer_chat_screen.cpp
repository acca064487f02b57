#include "presentation/screens/customer/customer_chat_screen.h"

#include "core/theme/app_style.h"
#include "core/theme/app_theme.h"
#include "core/utils/app_snackbar.h"
#include "data/repositories/chat_repository.h"
#include "data/services/auth_service.h"
#include "data/services/storage_service.h"
#include "l10n/app_localizations.h"
#include "l10n/texts_common.h"
#include "l10n/texts_customer.h"
#include "l10n/texts_shared.h"
#include "presentation/controllers/common/conversation_feed.h"
#include "presentation/controllers/customer/customer_controller.h"
#include "presentation/controllers/gate/app_gate_controller.h"
#include "presentation/errors/friendly_error.h"
#include "presentation/screens/customer/customer_chat_bubble.h"
#include "presentation/screens/customer/customer_chat_report_dialog.h"
#include "presentation/widgets/common/chat_composer.h"
#include "presentation/widgets/common/conversation_view.h"
#include "presentation/widgets/common/material_icon.h"

#include "kit/guard.h"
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
    notice->setStyleSheet(QStringLiteral("#chatReadOnlyNotice { background: %1; border-top: 1px solid %2; }")
                              .arg(AppTheme::fieldFill().name(), AppTheme::outline().name()));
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
    text->setStyleSheet(AppStyle::text(TextSize::body, AppTheme::inkMuted()));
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
    const QVariantMap args = argument.toMap();
    m_shopId = args.value(QStringLiteral("shop_id")).toString();
    m_shopName = args.value(QStringLiteral("shop_name")).toString();
    m_userId = AuthService::instance().currentUserId().value_or(QString());

    m_flag = makeFlag();
    m_input = new ChatComposer;
    connect(m_input, &ChatComposer::sendRequested, this, [this] { kit::spawn(sendText(), "chat send"); });
    connect(m_input, &ChatComposer::imageRequested, this, [this] { kit::spawn(sendImage(), "chat image"); });
    m_notice = makeReadOnlyNotice();
    ConversationView::Options options;
    options.shopId = m_shopId;
    options.customerId = m_userId;
    options.mineId = m_userId;
    options.side = ConversationFeed::Side::Customer;
    options.title = m_shopName;
    options.headerActions = {m_flag};
    options.listName = QStringLiteral("chatMessageList");
    options.estimatedRowHeight = 60;
    options.bubble = [this](const MessageModel &message, bool own) { return buildBubble(message, own); };
    options.input = m_input;
    options.notice = m_notice;
    m_view = new ConversationView(std::move(options));

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(m_view);

    m_controller->myShops.subscribe(this, [this] { updateReadOnly(); });
    updateReadOnly();

    // The channel opens while the first load runs, so rows sent meanwhile are not missed.
    kit::spawn(loadMessages(), "chat messages");
    subscribeToMessages();
    connect(m_view->feed(), &ConversationFeed::rejoined, this,
            [this] { kit::spawn(loadMessages(), "chat messages after a rejoin"); });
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

kit::LazyList *CustomerChatScreen::messageList() const
{
    return m_view->list();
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
    connect(flag, &QToolButton::clicked, this, [this] { kit::spawn(reportChat(), "chat report"); });
    return flag;
}

QCoro::Task<> CustomerChatScreen::loadMessages()
{
    const kit::Guard self(this);
    QPointer<CustomerController> controller = m_controller;
    const QString shopId = m_shopId;
    QList<MessageModel> loaded;
    try {
        loaded = co_await controller->getChatMessages(shopId);
    } catch (const std::exception &) {
        // A failed first load shows nothing and marks nothing read; the channel still delivers.
        co_return;
    }
    if (!self || !controller)
        co_return;
    // Rows the channel delivered while the read was under way stay, once each.
    m_view->feed()->applyLoaded(std::move(loaded));
    kit::spawn(controller->markChatRead(shopId), "marking the chat read");
}

void CustomerChatScreen::subscribeToMessages()
{
    supabase::Client *backend = AppGateController::backend();
    if (!backend)
        return;
    m_view->feed()->follow(ChatRepository(*backend), ConversationFeed::Side::Customer);
}

void CustomerChatScreen::onLiveRow(const QJsonObject &row)
{
    ChatChange change;
    try {
        change.message = MessageModel::fromMap(row);
    } catch (const std::exception &) {
        return;
    }
    change.id = change.message.id();
    m_view->feed()->apply(change);
}

QCoro::Task<> CustomerChatScreen::sendText()
{
    const QString text = m_input->text().trimmed();
    if (text.isEmpty() || m_sending)
        co_return;
    const kit::Guard self(this);
    QPointer<CustomerController> controller = m_controller;
    m_sending = true;
    m_input->setSending(true);
    QString failure;
    try {
        co_await controller->sendMessage(m_shopId, text);
    } catch (const std::exception &error) {
        failure = friendlyError(error);
    }
    if (!self)
        co_return;
    m_sending = false;
    m_input->setSending(false);
    // The text stays in the composer until the message is really stored.
    if (failure.isEmpty())
        m_input->clear();
    else
        AppSnackbar::error(failure);
}

QCoro::Task<> CustomerChatScreen::sendImage()
{
    if (m_view->imageCount() >= maxImages) {
        AppSnackbar::error(Texts::imageLimitReached(AppLocalizations::current()));
        co_return;
    }
    const kit::Guard self(this);
    QPointer<CustomerController> controller = m_controller;
    const QString shopId = m_shopId;
    const QString userId = m_userId;
    try {
        const std::optional<QString> file = co_await StorageService::instance().pickImage(false);
        if (!file || !self)
            co_return;
        const QString url = co_await StorageService::instance().uploadMessageImage(userId, *file, shopId);
        if (!self || !controller)
            co_return;
        co_await controller->sendMessage(shopId, std::nullopt, url);
    } catch (const std::exception &error) {
        if (self)
            AppSnackbar::error(friendlyError(error));
    }
}

QJsonObject CustomerChatScreen::contextSnapshot(const std::optional<QString> &messageId) const
{
    return QJsonObject{
        {QStringLiteral("kind"), QStringLiteral("chat")},
        {QStringLiteral("shop_id"), m_shopId},
        {QStringLiteral("shop_name"), m_shopName},
        {QStringLiteral("reported_message_id"), messageId ? QJsonValue(*messageId) : QJsonValue()},
        {QStringLiteral("messages"), m_view->snapshotRows()}};
}

QCoro::Task<> CustomerChatScreen::reportChat(std::optional<QString> messageId)
{
    // The dialog keeps the language it opened in.
    const bool arabic = !AppLocalizations::current().isFrench();
    ChatReport report;
    report.reporterId = m_userId;
    report.reporterRole = QStringLiteral("customer");
    report.targetUserId = m_shopId;
    report.targetRole = QStringLiteral("shop");
    report.messageId = messageId;
    report.conversationWith = m_shopId;
    report.snapshot = contextSnapshot(messageId);
    const std::optional<QString> reason = co_await CustomerChatReportDialog::ask(arabic);
    if (!reason)
        co_return;
    report.reason = *reason;
    try {
        co_await ChatRepository(AppGateController::backendClient()).report(std::move(report));
        AppSnackbar::success(Texts::chatReported.pick(arabic));
    } catch (const std::exception &) {
        AppSnackbar::error(Texts::errorOccurred.pick(arabic));
    }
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
            [this](const QString &id) { kit::spawn(reportChat(id), "chat message report"); });
    return bubble;
}
