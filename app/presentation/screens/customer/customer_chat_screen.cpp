#include "presentation/screens/customer/customer_chat_screen.h"

#include "core/services/auth_service.h"
#include "core/services/storage_service.h"
#include "core/services/supabase_service.h"
#include "core/theme/app_theme.h"
#include "core/utils/app_snackbar.h"
#include "core/utils/friendly_error.h"
#include "l10n/app_localizations.h"
#include "presentation/controllers/customer/customer_controller.h"
#include "presentation/screens/customer/customer_chat_bubble.h"
#include "presentation/screens/customer/customer_chat_input_bar.h"
#include "presentation/screens/customer/customer_chat_report_dialog.h"
#include "presentation/screens/shared/order_details_zoom_view.h"
#include "presentation/widgets/common/back_header.h"
#include "presentation/widgets/common/conversation_block_gate.h"
#include "presentation/widgets/common/material_icon.h"

#include "kit/lazy_list.h"
#include "kit/overlay.h"
#include "kit/spawn.h"
#include "kit/tween.h"

#include "supabase/client.h"
#include "supabase/postgrest.h"
#include "supabase/realtime.h"

#include <QHBoxLayout>
#include <QJsonArray>
#include <QLabel>
#include <QMouseEvent>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr char16_t kFlagIcon = 0xE153;
constexpr int kRowGap = 6;

void sortByTime(QList<MessageModel> &messages)
{
    std::stable_sort(messages.begin(), messages.end(), [](const MessageModel &a, const MessageModel &b) {
        return a.createdAt() < b.createdAt();
    });
}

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
    auto *text = new QLabel(AppLocalizations::current().pick(
        QStringLiteral("انتهت العلاقة مع هذا المتجر — المحادثة للقراءة فقط"),
        QStringLiteral("Relation terminée avec ce magasin — conversation en lecture seule")));
    text->setObjectName(QStringLiteral("chatReadOnlyText"));
    text->setWordWrap(true);
    text->setStyleSheet(QStringLiteral("font-size: 14px; color: %1;").arg(AppTheme::inkMuted().name()));
    row->addWidget(text, 1);
    return notice;
}

// The full-screen picture: zoom with the wheel, pan by dragging; a tap (a press released where it
// started) closes it.
class ImageViewer : public QWidget
{
public:
    explicit ImageViewer(const QString &url) : m_view(new OrderDetailsZoomView(url, this))
    {
        setObjectName(QStringLiteral("chatImageViewer"));
        setAttribute(Qt::WA_TranslucentBackground);
        m_view->setObjectName(QStringLiteral("chatImageZoom"));
        m_view->setMinimumSize(0, 0);
        m_view->installEventFilter(this);
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(m_view);
    }
    QSize sizeHint() const override { return {4096, 4096}; }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::MouseButtonPress)
            m_pressedAt = static_cast<QMouseEvent *>(event)->position();
        if (event->type() == QEvent::MouseButtonRelease &&
            (static_cast<QMouseEvent *>(event)->position() - m_pressedAt).manhattanLength() < 8)
            kit::Overlay::close(this);
        return false;
    }

private:
    OrderDetailsZoomView *m_view;
    QPointF m_pressedAt;
};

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
    if (SupabaseService::instance().hasClient())
        m_client = &SupabaseService::instance().client();

    m_flag = new QToolButton;
    m_flag->setObjectName(QStringLiteral("chatReportButton"));
    m_flag->setToolTip(QStringLiteral("إبلاغ"));
    m_flag->setIcon(MaterialIcon::icon(kFlagIcon, 22, AppTheme::error(), AppTheme::inkFaint()));
    m_flag->setIconSize(QSize(22, 22));
    m_flag->setAutoRaise(true);
    m_flag->setCursor(Qt::PointingHandCursor);
    connect(m_flag, &QToolButton::clicked, this, [this] { kit::spawn(_reportChat(), "chat report"); });
    m_header = new BackHeader(m_shopName, {m_flag});

    m_list = new kit::LazyList;
    m_list->setObjectName(QStringLiteral("chatMessageList"));
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setPadding(QMargins(12, 12, 12, 12));
    m_list->setSpacing(kRowGap);
    m_list->setEstimatedRowHeight(60);
    m_list->setRowBuilder([this](int row) { return buildRow(row); });

    m_scroll = new kit::Tween(std::chrono::milliseconds(scrollMs), this);
    connect(m_scroll, &kit::Tween::progressed, this, [this](double t) {
        QScrollBar *bar = m_list->verticalScrollBar();
        const double eased = 1 - (1 - t) * (1 - t) * (1 - t); // ease out
        bar->setValue(m_scrollFrom + int((bar->maximum() - m_scrollFrom) * eased + 0.5));
    });

    m_input = new CustomerChatInputBar;
    connect(m_input, &CustomerChatInputBar::sendRequested, this,
            [this] { kit::spawn(_sendText(), "chat send"); });
    connect(m_input, &CustomerChatInputBar::imageRequested, this,
            [this] { kit::spawn(_sendImage(), "chat image"); });
    m_notice = makeReadOnlyNotice();
    m_composer = new QStackedWidget;
    m_composer->addWidget(m_input);
    m_composer->addWidget(m_notice);
    m_gate = new ConversationBlockGate(m_shopId, m_userId, m_composer);
    m_gate->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(m_header);
    column->addWidget(m_list, 1);
    column->addWidget(m_gate);

    m_controller->myShops.subscribe(this, [this] { updateReadOnly(); });
    updateReadOnly();
    rebuild();

    // The channel opens while the first load runs, so rows sent meanwhile are not missed.
    kit::spawn(_loadMessages(), "chat messages");
    _subscribeToMessages();
}

CustomerChatScreen::~CustomerChatScreen()
{
    m_scroll->finish();
    supabase::RealtimeChannel *channel = m_channel.data();
    m_channel = nullptr;
    if (channel && m_client)
        kit::spawn(m_client->removeChannel(channel), "closing the chat channel");
}

QCoro::Task<> CustomerChatScreen::_loadMessages()
{
    QPointer<CustomerChatScreen> self(this);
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
    sortByTime(loaded);
    // Whatever the channel appended before the load answered is replaced.
    m_messages = loaded;
    m_loaded = true;
    rebuild();
    _scrollToBottom();
    kit::spawn(controller->markChatRead(shopId), "marking the chat read");
}

void CustomerChatScreen::_subscribeToMessages()
{
    if (!m_client)
        return;
    supabase::RealtimeChannel *channel = m_client->channel(QStringLiteral("chat-customer-") + m_shopId);
    QPointer<CustomerChatScreen> self(this);
    channel->onPostgresChanges(QStringLiteral("INSERT"), QStringLiteral("public"), QStringLiteral("messages"),
                               QString(), [self](const supabase::PostgresChangePayload &change) {
                                   if (self)
                                       self->_onLiveRow(change.newRecord);
                               });
    m_channel = channel;
    channel->subscribe();
}

void CustomerChatScreen::_onLiveRow(const QJsonObject &row)
{
    if (m_shopId.isEmpty() || m_userId.isEmpty() ||
        row.value(QStringLiteral("shop_id")).toString() != m_shopId ||
        row.value(QStringLiteral("customer_id")).toString() != m_userId)
        return;
    try {
        m_messages.append(MessageModel::fromMap(row));
    } catch (const std::exception &) {
        return;
    }
    sortByTime(m_messages);
    rebuild();
    _scrollToBottom();
}

QCoro::Task<> CustomerChatScreen::_sendText()
{
    const QString text = m_input->text().trimmed();
    if (text.isEmpty() || m_sending)
        co_return;
    QPointer<CustomerChatScreen> self(this);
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

QCoro::Task<> CustomerChatScreen::_sendImage()
{
    if (imageCount() >= maxImages) {
        AppSnackbar::error(
            AppLocalizations::current().pick(QStringLiteral("بلغت الحد الأقصى: 10 صور خلال 24 ساعة"),
                                             QStringLiteral("Limite atteinte : 10 images par 24h")));
        co_return;
    }
    QPointer<CustomerChatScreen> self(this);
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
    QJsonArray messages;
    for (const MessageModel &m : m_messages) {
        messages.append(
            QJsonObject{{QStringLiteral("date"), m.createdAt().toString(Qt::ISODateWithMs)},
                        {QStringLiteral("sender"),
                         m.senderId() == m_userId ? QStringLiteral("customer") : QStringLiteral("shop")},
                        {QStringLiteral("content"), m.content() ? QJsonValue(*m.content()) : QJsonValue()},
                        {QStringLiteral("has_image"), m.imageUrl().has_value()}});
    }
    return QJsonObject{
        {QStringLiteral("kind"), QStringLiteral("chat")},
        {QStringLiteral("shop_id"), m_shopId},
        {QStringLiteral("shop_name"), m_shopName},
        {QStringLiteral("reported_message_id"), messageId ? QJsonValue(*messageId) : QJsonValue()},
        {QStringLiteral("messages"), messages}};
}

QCoro::Task<> CustomerChatScreen::_reportChat(std::optional<QString> messageId)
{
    // The dialog keeps the language it opened in.
    const bool arabic = !AppLocalizations::current().isFrench();
    const QJsonObject snapshot = contextSnapshot(messageId);
    const QJsonObject row{
        {QStringLiteral("reporter_id"), m_userId},
        {QStringLiteral("context"), QStringLiteral("report_chat")},
        {QStringLiteral("target_user_id"), m_shopId},
        {QStringLiteral("reporter_role"), QStringLiteral("customer")},
        {QStringLiteral("target_role"), QStringLiteral("shop")},
        {QStringLiteral("message_id"), messageId ? *messageId : QStringLiteral("conv:") + m_shopId},
        {QStringLiteral("context_snapshot"), snapshot}};
    QPointer<supabase::Client> client = m_client;
    const std::optional<QString> reason = co_await CustomerChatReportDialog::ask(arabic);
    if (!reason)
        co_return;
    QJsonObject withReason = row;
    withReason.insert(QStringLiteral("reason"), *reason);
    try {
        if (!client)
            throw std::runtime_error("no backend client");
        co_await client->from(QStringLiteral("reports")).insert(withReason).execute();
        AppSnackbar::success(arabic ? QStringLiteral("تم الإبلاغ") : QStringLiteral("Signalement envoyé"));
    } catch (const std::exception &) {
        AppSnackbar::error(arabic ? QStringLiteral("حدث خطأ") : QStringLiteral("Erreur"));
    }
}

void CustomerChatScreen::_scrollToBottom()
{
    // After the next frame, when the rows have their heights.
    QTimer::singleShot(0, this, [this] {
        if (m_list->verticalScrollBar()->maximum() <= 0 && m_messages.isEmpty())
            return;
        m_scrollFrom = m_list->verticalScrollBar()->value();
        m_scroll->start();
    });
}

void CustomerChatScreen::_openImageViewer(const QString &url)
{
    kit::DialogOptions options;
    options.barrier = QColor(0, 0, 0, 222); // 87 % black
    options.horizontalInset = 0;
    options.verticalInset = 0;
    kit::spawn(
        [](QString url, kit::DialogOptions options) -> QCoro::Task<> {
            co_await kit::Overlay::instance().dialog(new ImageViewer(url), options);
        }(url, options),
        "chat image viewer");
}

void CustomerChatScreen::rebuild()
{
    m_list->setRowCount(int(m_messages.size()));
    m_list->reload();
}

void CustomerChatScreen::updateReadOnly()
{
    const QList<ShopModel> shops = m_controller ? m_controller->myShops() : QList<ShopModel>();
    m_readOnly =
        m_shopId.isEmpty() || std::none_of(shops.begin(), shops.end(),
                                           [this](const ShopModel &shop) { return shop.id() == m_shopId; });
    m_composer->setCurrentWidget(m_readOnly ? m_notice : static_cast<QWidget *>(m_input));
    m_composer->setFixedHeight(m_composer->currentWidget()->sizeHint().height());
}

QWidget *CustomerChatScreen::buildRow(int row)
{
    const MessageModel &message = m_messages.at(row);
    const bool own = message.senderId() == m_userId;
    auto *bubble = new CustomerChatBubble(message, own, int(width() * 0.7));
    connect(bubble, &CustomerChatBubble::imageTapped, this, &CustomerChatScreen::_openImageViewer);
    connect(bubble, &CustomerChatBubble::longPressed, this,
            [this](const QString &id) { kit::spawn(_reportChat(id), "chat message report"); });
    return bubble;
}

int CustomerChatScreen::imageCount() const
{
    return int(std::count_if(m_messages.begin(), m_messages.end(),
                             [](const MessageModel &m) { return m.imageUrl().has_value(); }));
}
