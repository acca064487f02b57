#include "presentation/screens/shop/shop_chat_screen.h"

#include "core/theme/app_style.h"
#include "core/theme/app_theme.h"
#include "core/utils/app_snackbar.h"
#include "data/repositories/chat_repository.h"
#include "data/services/auth_service.h"
#include "data/services/storage_service.h"
#include "l10n/app_localizations.h"
#include "l10n/interface_language.h"
#include "l10n/texts_common.h"
#include "l10n/texts_shared.h"
#include "l10n/texts_shop.h"
#include "presentation/controllers/common/conversation_feed.h"
#include "presentation/controllers/gate/app_gate_controller.h"
#include "presentation/controllers/shop/shop_controller.h"
#include "presentation/errors/friendly_error.h"
#include "presentation/screens/shop/shop_chat_bubble.h"
#include "presentation/screens/shop/shop_chat_report_dialog.h"
#include "presentation/widgets/common/chat_composer.h"
#include "presentation/widgets/common/conversation_view.h"
#include "presentation/widgets/common/material_icon.h"

#include "kit/guard.h"
#include "kit/overlay.h"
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
    text->setStyleSheet(AppStyle::text(TextSize::note, AppTheme::inkMuted()));
    row->addWidget(text, 1);
    row->addStretch(1);
    return bar;
}

} // namespace

ShopChatScreen::ShopChatScreen(const QVariant &argument, QWidget *parent)
    : QWidget(parent), m_controller(ShopController::to()),
      m_shopId(AuthService::instance().currentUserId().value_or(QString()))
{
    setObjectName(QStringLiteral("ShopChatScreen"));
    setAttribute(Qt::WA_StyledBackground);
    // The message list only: the composer's field keeps the theme's fill.
    setStyleSheet(QStringLiteral("#ShopChatScreen, #chatMessages, #chatMessages > QWidget"
                                 " { background: %1; }")
                      .arg(AppTheme::white().name()));
    const QVariantMap args = argument.toMap();
    m_customerId = args.value(QStringLiteral("customer_id")).toString();
    const QVariant name = args.value(QStringLiteral("customer_name"));
    m_customerName = name.typeId() == QMetaType::QString ? name.toString() : QString();

    m_flag = makeFlag();
    m_input = new ChatComposer;
    connect(m_input, &ChatComposer::sendRequested, this, [this] { kit::spawn(sendText(), "chat text"); });
    connect(m_input, &ChatComposer::imageRequested, this, [this] { kit::spawn(sendImage(), "chat image"); });
    m_notice = makeReadOnlyNotice();
    ConversationView::Options options;
    options.shopId = m_shopId;
    options.customerId = m_customerId;
    options.mineId = m_shopId;
    options.side = ConversationFeed::Side::Shop;
    options.title = m_customerName;
    options.headerActions = {m_flag};
    options.listName = QStringLiteral("chatMessages");
    options.estimatedRowHeight = 64;
    options.bubble = [this](const MessageModel &message, bool own) { return buildBubble(message, own); };
    options.input = m_input;
    options.notice = m_notice;
    m_view = new ConversationView(std::move(options));

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(m_view);

    m_controller->clients.subscribe(this, [this] { followClients(); });
    followClients();
    kit::spawn(loadMessages(), "chat messages");
    connect(m_view->feed(), &ConversationFeed::rejoined, this,
            [this] { kit::spawn(loadMessages(), "chat messages after a rejoin"); });
    if (supabase::Client *backend = AppGateController::backend(); backend && !m_customerId.isEmpty())
        m_view->feed()->follow(ChatRepository(*backend), ConversationFeed::Side::Shop);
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
    flag->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; }"));
    connect(flag, &QToolButton::clicked, this, [this] { kit::spawn(reportChat(), "chat report"); });
    return flag;
}

void ShopChatScreen::followClients()
{
    const QList<ShopCustomerModel> &clients = m_controller->clients();
    const bool listed = std::any_of(clients.begin(), clients.end(), [this](const ShopCustomerModel &client) {
        return client.customerId() == m_customerId;
    });
    m_view->setReadOnly(!listed);
}

QCoro::Task<> ShopChatScreen::loadMessages()
{
    const kit::Guard self(this);
    QList<MessageModel> loaded;
    try {
        loaded = co_await m_controller->getChatMessages(m_customerId);
    } catch (const std::exception &) {
        co_return; // the list stays empty and nothing is marked read
    }
    if (!self)
        co_return;
    m_view->feed()->applyLoaded(std::move(loaded));
    kit::spawn(m_controller->markChatRead(m_customerId), "chat read stamp");
}

QWidget *ShopChatScreen::buildBubble(const MessageModel &message, bool own)
{
    std::function<void()> longPress;
    if (!own) {
        const kit::Guard self(this);
        const QString id = message.id();
        longPress = [self, id] {
            if (self)
                kit::spawn(self->reportChat(id), "message report");
        };
    }
    return new ShopChatBubble(message, own, &ConversationView::openImage, longPress);
}

QCoro::Task<> ShopChatScreen::sendText()
{
    const QString text = m_input->text().trimmed();
    if (text.isEmpty() || m_sending)
        co_return;
    const kit::Guard self(this);
    m_sending = true;
    m_input->setSending(true);
    try {
        co_await m_controller->sendMessage(m_customerId, text);
        if (!self)
            co_return;
        m_input->clear();
    } catch (const std::exception &error) {
        if (self)
            AppSnackbar::error(friendlyError(error));
    }
    if (!self)
        co_return;
    m_sending = false;
    m_input->setSending(false);
}

QCoro::Task<> ShopChatScreen::sendImage()
{
    const AppLocalizations &l = AppLocalizations::current();
    if (m_view->imageCount() >= imageLimit) {
        AppSnackbar::error(Texts::imageLimitReached(l));
        co_return;
    }
    const kit::Guard self(this);
    const QString customerId = m_customerId;
    const QString shopId = m_shopId;
    try {
        const std::optional<QString> file = co_await StorageService::instance().pickImage();
        if (!file || !self)
            co_return;
        const QString url = co_await StorageService::instance().uploadMessageImage(customerId, *file, shopId);
        if (!self)
            co_return;
        co_await m_controller->sendMessage(customerId, std::nullopt, url);
    } catch (const std::exception &error) {
        if (self)
            AppSnackbar::error(friendlyError(error));
    }
}

QJsonObject ShopChatScreen::snapshot(const std::optional<QString> &messageId) const
{
    return {{QStringLiteral("kind"), QStringLiteral("chat")},
            {QStringLiteral("customer_id"), m_customerId},
            {QStringLiteral("customer_name"), m_customerName},
            {QStringLiteral("reported_message_id"), messageId ? QJsonValue(*messageId) : QJsonValue()},
            {QStringLiteral("messages"), m_view->snapshotRows()}};
}

QCoro::Task<> ShopChatScreen::reportChat(std::optional<QString> messageId)
{
    const bool arabic = InterfaceLanguage::isArabic();
    ChatReport report;
    report.reporterId = m_shopId;
    report.reporterRole = QStringLiteral("shop");
    report.targetUserId = m_customerId;
    report.targetRole = QStringLiteral("customer");
    report.messageId = messageId;
    report.conversationWith = m_customerId;
    report.snapshot = snapshot(messageId);
    const QVariant reason = co_await kit::Overlay::instance().dialog(new ShopChatReportDialog(arabic));
    if (!reason.isValid() || reason.toString().isEmpty())
        co_return;
    report.reason = reason.toString();
    try {
        co_await ChatRepository(AppGateController::backendClient()).report(std::move(report));
        AppSnackbar::success(Texts::chatReported.pick(arabic));
    } catch (const std::exception &) {
        AppSnackbar::error(Texts::errorOccurred.pick(arabic));
    }
}
