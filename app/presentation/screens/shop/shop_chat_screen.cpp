#include "presentation/screens/shop/shop_chat_screen.h"

#include "core/services/auth_service.h"
#include "core/services/storage_service.h"
#include "core/services/supabase_service.h"
#include "core/theme/app_theme.h"
#include "core/utils/app_snackbar.h"
#include "core/utils/friendly_error.h"
#include "l10n/app_localizations.h"
#include "l10n/interface_language.h"
#include "presentation/controllers/shop/shop_controller.h"
#include "presentation/screens/shared/order_details_zoom_view.h"
#include "presentation/screens/shop/shop_chat_bubble.h"
#include "presentation/screens/shop/shop_chat_input_bar.h"
#include "presentation/screens/shop/shop_chat_report_dialog.h"
#include "presentation/widgets/common/back_header.h"
#include "presentation/widgets/common/conversation_block_gate.h"
#include "presentation/widgets/common/material_icon.h"

#include "kit/lazy_list.h"
#include "kit/overlay.h"
#include "kit/spawn.h"
#include "kit/tween.h"

#include "supabase/client.h"
#include "supabase/realtime.h"

#include <QEasingCurve>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QLabel>
#include <QMouseEvent>
#include <QScrollBar>
#include <QSet>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr char16_t kFlag = 0xE153;

QJsonValue orNull(const std::optional<QString> &value)
{
    return value ? QJsonValue(*value) : QJsonValue(QJsonValue::Null);
}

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
    auto *text = new QLabel(AppLocalizations::current().pick(
        QStringLiteral("انتهت العلاقة مع هذا العميل — المحادثة للقراءة فقط"),
        QStringLiteral("Relation terminée avec ce client — conversation en lecture seule")));
    text->setObjectName(QStringLiteral("chatReadOnlyText"));
    text->setWordWrap(true);
    text->setAlignment(Qt::AlignCenter);
    text->setStyleSheet(QStringLiteral("font-size: 13px; color: %1;").arg(AppTheme::inkMuted().name()));
    row->addWidget(text, 1);
    row->addStretch(1);
    return bar;
}

// The full-screen image: zoom and pan by gestures, a tap closes it.
class ImageViewer : public QWidget
{
public:
    explicit ImageViewer(const QString &url)
    {
        setObjectName(QStringLiteral("chatImageViewer"));
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        m_view = new OrderDetailsZoomView(url);
        m_view->installEventFilter(this);
        column->addWidget(m_view);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::MouseButtonPress)
            m_pressAt = static_cast<QMouseEvent *>(event)->position();
        if (event->type() == QEvent::MouseButtonRelease &&
            (static_cast<QMouseEvent *>(event)->position() - m_pressAt).manhattanLength() < 8)
            kit::Overlay::close(this);
        return QWidget::eventFilter(watched, event);
    }

private:
    OrderDetailsZoomView *m_view;
    QPointF m_pressAt;
};

} // namespace

ShopChatScreen::ShopChatScreen(const QVariant &argument, QWidget *parent)
    : QWidget(parent), m_controller(ShopController::to()),
      m_shopId(AuthService::instance().currentUserId().value_or(QString()))
{
    setObjectName(QStringLiteral("ShopChatScreen"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#ShopChatScreen, #ShopChatScreen QAbstractScrollArea,"
                                 " #ShopChatScreen QAbstractScrollArea > QWidget { background: %1; }")
                      .arg(AppTheme::white().name()));
    const QVariantMap args = argument.toMap();
    m_customerId = args.value(QStringLiteral("customer_id")).toString();
    const QVariant name = args.value(QStringLiteral("customer_name"));
    m_customerName = name.typeId() == QMetaType::QString ? name.toString() : QString();

    m_flag = new QToolButton;
    m_flag->setObjectName(QStringLiteral("chatFlag"));
    m_flag->setToolTip(QStringLiteral("إبلاغ"));
    m_flag->setAutoRaise(true);
    m_flag->setFixedSize(40, 40);
    m_flag->setIconSize(QSize(22, 22));
    m_flag->setCursor(Qt::PointingHandCursor);
    m_flag->setIcon(MaterialIcon::icon(kFlag, 22, AppTheme::error(), AppTheme::outline()));
    m_flag->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; }"));
    connect(m_flag, &QToolButton::clicked, this, [this] { kit::spawn(_reportChat(), "chat report"); });
    m_header = new BackHeader(m_customerName, {m_flag});

    m_list = new kit::LazyList;
    m_list->setObjectName(QStringLiteral("chatMessages"));
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setPadding(QMargins(12, 12, 12, 12));
    m_list->setSpacing(6);
    m_list->setEstimatedRowHeight(64);
    m_list->setRowBuilder([this](int row) { return buildRow(row); });

    m_input = new ShopChatInputBar([this] { kit::spawn(_sendText(), "chat text"); },
                                   [this] { kit::spawn(_sendImage(), "chat image"); });
    m_notice = makeReadOnlyNotice();
    m_composer = new QStackedWidget;
    m_composer->addWidget(m_input);
    m_composer->addWidget(m_notice);
    m_gate = new ConversationBlockGate(m_shopId, m_customerId, m_composer);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(m_header);
    column->addWidget(m_list, 1);
    column->addWidget(m_gate);

    m_controller->clients.subscribe(this, [this] { _followClients(); });
    _followClients();
    kit::spawn(_loadMessages(), "chat messages");
    _subscribeToMessages();
}

ShopChatScreen::~ShopChatScreen()
{
    supabase::RealtimeChannel *channel = m_channel;
    m_channel = nullptr;
    if (channel && m_client)
        kit::spawn(m_client->removeChannel(channel), "closing the chat channel");
}

void ShopChatScreen::_followClients()
{
    const QList<ShopCustomerModel> &clients = m_controller->clients();
    const bool listed = std::any_of(clients.begin(), clients.end(), [this](const ShopCustomerModel &client) {
        return client.customerId() == m_customerId;
    });
    m_composer->setCurrentWidget(listed ? static_cast<QWidget *>(m_input) : m_notice);
    // The stack takes the height of its tallest page otherwise.
    m_input->setVisible(listed);
    m_notice->setVisible(!listed);
    m_composer->setFixedHeight(m_composer->currentWidget()->sizeHint().height());
}

QCoro::Task<> ShopChatScreen::_loadMessages()
{
    QPointer<ShopChatScreen> self(this);
    QList<MessageModel> loaded;
    try {
        loaded = co_await m_controller->getChatMessages(m_customerId);
    } catch (const std::exception &) {
        co_return; // the list stays empty and nothing is marked read
    }
    if (!self)
        co_return;
    // Rows the channel delivered while the read was under way stay, once each.
    QSet<QString> ids;
    for (const MessageModel &message : loaded)
        ids.insert(message.id());
    for (const MessageModel &message : std::as_const(m_messages))
        if (!ids.contains(message.id()))
            loaded.append(message);
    m_messages = std::move(loaded);
    _showMessages();
    kit::spawn(m_controller->markChatRead(m_customerId), "chat read stamp");
}

void ShopChatScreen::_subscribeToMessages()
{
    if (!SupabaseService::instance().hasClient() || m_customerId.isEmpty())
        return;
    m_client = &SupabaseService::instance().client();
    supabase::RealtimeChannel *channel = m_client->channel(QStringLiteral("chat-shop-") + m_customerId);
    QPointer<ShopChatScreen> self(this);
    channel->onPostgresChanges(QStringLiteral("INSERT"), QStringLiteral("public"), QStringLiteral("messages"),
                               QStringLiteral("customer_id=eq.") + m_customerId,
                               [self](const supabase::PostgresChangePayload &change) {
                                   if (self)
                                       self->_onInsert(change.newRecord);
                               });
    m_channel = channel;
    channel->subscribe();
}

void ShopChatScreen::_onInsert(const QJsonObject &row)
{
    // The filter keeps the channel to this customer; the shop is checked here.
    if (row.value(QStringLiteral("shop_id")).toString() != m_shopId ||
        row.value(QStringLiteral("customer_id")).toString() != m_customerId)
        return;
    MessageModel message = MessageModel::fromMap(row);
    const bool known = std::any_of(m_messages.begin(), m_messages.end(),
                                   [&](const MessageModel &shown) { return shown.id() == message.id(); });
    if (known)
        return;
    m_messages.append(std::move(message));
    _showMessages();
}

void ShopChatScreen::_showMessages()
{
    std::stable_sort(m_messages.begin(), m_messages.end(), [](const MessageModel &a, const MessageModel &b) {
        return a.createdAt() < b.createdAt();
    });
    m_list->setRowCount(int(m_messages.size()));
    m_list->reload();
    _scrollToBottom();
}

void ShopChatScreen::_scrollToBottom()
{
    QPointer<ShopChatScreen> self(this);
    QTimer::singleShot(0, this, [self] {
        if (!self || !self->isVisible())
            return;
        QScrollBar *bar = self->m_list->verticalScrollBar();
        const int from = bar->value();
        auto *tween = new kit::Tween(std::chrono::milliseconds(200), self);
        connect(tween, &kit::Tween::progressed, self, [self, from](double value) {
            QScrollBar *scroll = self->m_list->verticalScrollBar();
            const double eased = QEasingCurve(QEasingCurve::OutCubic).valueForProgress(value);
            scroll->setValue(from + int((scroll->maximum() - from) * eased));
        });
        connect(tween, &kit::Tween::finished, tween, &QObject::deleteLater);
        tween->start();
    });
}

QWidget *ShopChatScreen::buildRow(int row)
{
    if (row < 0 || row >= m_messages.size())
        return new QWidget;
    const MessageModel &message = m_messages.at(row);
    const bool own = message.senderId() == m_shopId;
    std::function<void()> longPress;
    if (!own) {
        QPointer<ShopChatScreen> self(this);
        const QString id = message.id();
        longPress = [self, id] {
            if (self)
                kit::spawn(self->_reportChat(id), "message report");
        };
    }
    return new ShopChatBubble(message, own, &ShopChatScreen::_openImageViewer, longPress);
}

void ShopChatScreen::_openImageViewer(const QString &url)
{
    kit::DialogOptions options;
    options.barrier = QColor(0, 0, 0, 222);
    options.horizontalInset = 0;
    options.verticalInset = 0;
    kit::spawn(
        [](QWidget *viewer, kit::DialogOptions o) -> QCoro::Task<> {
            co_await kit::Overlay::instance().dialog(viewer, o);
        }(new ImageViewer(url), options),
        "chat image viewer");
}

QCoro::Task<> ShopChatScreen::_sendText()
{
    const QString text = m_input->text().trimmed();
    if (text.isEmpty() || m_sending)
        co_return;
    QPointer<ShopChatScreen> self(this);
    m_sending = true;
    m_input->setSending(true);
    try {
        co_await m_controller->sendMessage(m_customerId, text);
        if (!self)
            co_return;
        m_input->setText(QString());
    } catch (const std::exception &error) {
        if (self)
            AppSnackbar::error(friendlyError(error));
    }
    if (!self)
        co_return;
    m_sending = false;
    m_input->setSending(false);
}

QCoro::Task<> ShopChatScreen::_sendImage()
{
    const auto images = std::count_if(m_messages.begin(), m_messages.end(), [](const MessageModel &message) {
        return message.imageUrl() && !message.imageUrl()->isEmpty();
    });
    const AppLocalizations &l = AppLocalizations::current();
    if (images >= imageLimit) {
        AppSnackbar::error(l.pick(QStringLiteral("بلغت الحد الأقصى: 10 صور خلال 24 ساعة"),
                                  QStringLiteral("Limite atteinte : 10 images par 24h")));
        co_return;
    }
    QPointer<ShopChatScreen> self(this);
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
    QJsonArray rows;
    for (const MessageModel &message : m_messages) {
        rows.append(QJsonObject{
            {QStringLiteral("date"), message.createdAt().toString(Qt::ISODateWithMs)},
            {QStringLiteral("sender"),
             message.senderId() == m_shopId ? QStringLiteral("shop") : QStringLiteral("customer")},
            {QStringLiteral("content"), orNull(message.content())},
            {QStringLiteral("has_image"), message.imageUrl().has_value() && !message.imageUrl()->isEmpty()}});
    }
    return {{QStringLiteral("kind"), QStringLiteral("chat")},
            {QStringLiteral("customer_id"), m_customerId},
            {QStringLiteral("customer_name"), m_customerName},
            {QStringLiteral("reported_message_id"), orNull(messageId)},
            {QStringLiteral("messages"), rows}};
}

QCoro::Task<> ShopChatScreen::_reportChat(std::optional<QString> messageId)
{
    const bool arabic = InterfaceLanguage::isArabic();
    const QJsonObject taken = snapshot(messageId);
    const QString customerId = m_customerId;
    const QString shopId = m_shopId;
    QPointer<ShopChatScreen> self(this);
    const QVariant reason = co_await kit::Overlay::instance().dialog(new ShopChatReportDialog(arabic));
    if (!reason.isValid() || reason.toString().isEmpty())
        co_return;
    const auto say = [arabic](const char16_t *ar, const char16_t *fr) {
        return QString::fromUtf16(arabic ? ar : fr);
    };
    try {
        co_await SupabaseService::instance()
            .client()
            .from(QStringLiteral("reports"))
            .insert(QJsonObject{
                {QStringLiteral("reporter_id"), shopId},
                {QStringLiteral("context"), QStringLiteral("report_chat")},
                {QStringLiteral("reason"), reason.toString()},
                {QStringLiteral("target_user_id"), customerId},
                {QStringLiteral("reporter_role"), QStringLiteral("shop")},
                {QStringLiteral("target_role"), QStringLiteral("customer")},
                {QStringLiteral("message_id"), messageId ? *messageId : QStringLiteral("conv:") + customerId},
                {QStringLiteral("context_snapshot"), taken}})
            .execute();
        AppSnackbar::success(say(u"تم الإبلاغ", u"Signalement envoyé"));
    } catch (const std::exception &) {
        AppSnackbar::error(say(u"حدث خطأ", u"Erreur"));
    }
}
