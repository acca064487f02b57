#include "presentation/screens/shop/shop_messages_screen.h"

#include "core/navigation/route_names.h"
#include "core/theme/app_style.h"
#include "core/theme/app_theme.h"
#include "l10n/app_localizations.h"
#include "l10n/texts_common.h"
#include "presentation/controllers/session/session.h"
#include "presentation/controllers/shop/shop_controller.h"
#include "presentation/screens/shop/shop_back_button.h"
#include "presentation/screens/shop/shop_bottom_nav.h"
#include "presentation/widgets/common/back_header.h"
#include "presentation/widgets/common/help_mark.h"
#include "presentation/widgets/common/material_icon.h"
#include "presentation/widgets/common/preview_line.h"
#include "presentation/widgets/common/tap_surface.h"
#include "presentation/widgets/common/user_avatar.h"
#include "routes/route_arguments.h"

#include "kit/lazy_list.h"
#include "kit/navigate.h"
#include "kit/router.h"
#include "kit/spawn.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

namespace {

constexpr char16_t kChatBubble = 0xE0CA;

// A conversation's tile; a release inside it opens the chat.
class ConversationTile : public TapSurface
{
public:
    explicit ConversationTile(ShopChatArgs arguments)
        : TapSurface([arguments = std::move(arguments)] {
              kit::navigate(
                  kit::Router::instance().toNamed(Routes::shopMessagesChat, QVariant::fromValue(arguments)),
                  "open chat");
          })
    {}
};

QWidget *emptyView(const QString &text)
{
    auto *view = new QWidget;
    view->setObjectName(QStringLiteral("messagesEmpty"));
    auto *column = new QVBoxLayout(view);
    column->addStretch(1);
    auto *icon = new QLabel;
    icon->setTextFormat(Qt::PlainText);
    icon->setPixmap(MaterialIcon::pixmap(kChatBubble, 64, AppTheme::inkFaint()));
    icon->setAlignment(Qt::AlignCenter);
    column->addWidget(icon);
    auto *label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignCenter);
    AppStyle::setText(label, TextSize::lead, TextTone::inkFaint);
    column->addWidget(label);
    column->addStretch(1);
    return view;
}

} // namespace

ShopMessagesScreen::ShopMessagesScreen(Session &session, const QVariant &, QWidget *parent)
    : QWidget(parent), m_controller(session.shop())
{
    m_controller->reloadFailed();
    setObjectName(QStringLiteral("ShopMessagesScreen"));
    setAttribute(Qt::WA_StyledBackground);
    AppStyle::setPage(this, PageFill::white, PageParts::lists);
    const AppLocalizations &l = AppLocalizations::current();
    const QString title = Texts::messages(l);
    m_header = ShopBackButton::header(title, {new HelpMark(QStringLiteral("shop_messages"), 20)});

    m_list = new kit::LazyList;
    m_list->setObjectName(QStringLiteral("conversationsList"));
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setPadding(QMargins(16, 12, 16, 16));
    m_list->setSpacing(10);
    m_list->setEstimatedRowHeight(76);
    m_list->setEmptyView(emptyView(title));
    m_list->setRowBuilder([this](int row) { return buildRow(row); });
    connect(m_list, &kit::LazyList::nearEnd, this, [this] {
        if (m_controller && m_controller->hasMoreConversations())
            kit::spawn(m_controller->loadMoreConversations(), "more conversations");
    });

    m_nav = new ShopBottomNav(session);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(m_header);
    column->addWidget(m_list, 1);
    column->addWidget(m_nav);

    // A page read in is added below the rows held; a live message moves or replaces its row.
    m_controller->conversations.subscribe(this, [this] {
        const QList<MessageModel> before = std::exchange(m_rows, m_controller->conversations());
        kit::showRows(m_list, before, m_rows);
    });
    // Redraw the titles once the clients arrive.
    m_controller->clients.subscribe(this, [this] { m_list->reload(); });
    m_controller->want(ShopList::Clients);
    m_rows = m_controller->conversations();
    m_list->setRowCount(int(m_rows.size()));
    kit::spawn(m_controller->loadConversations(), "conversations");
}

QString ShopMessagesScreen::titleOf(const MessageModel &message) const
{
    for (const ShopCustomerModel &client : m_controller->clients()) {
        if (client.customerId() == message.customerId())
            return client.name().value_or(QString());
    }
    return {};
}

QString ShopMessagesScreen::previewOf(const MessageModel &message)
{
    if (message.content() && !message.content()->isEmpty())
        return *message.content();
    if (message.imageUrl() && !message.imageUrl()->isEmpty())
        return QStringLiteral("Image");
    return {};
}

QString ShopMessagesScreen::clockTime(const QDateTime &time)
{
    const QTime t = time.toLocalTime().time();
    return QStringLiteral("%1:%2").arg(t.hour()).arg(t.minute(), 2, 10, QLatin1Char('0'));
}

QWidget *ShopMessagesScreen::buildRow(int row)
{
    const QList<MessageModel> &all = m_rows;
    if (row < 0 || row >= all.size())
        return new QWidget;
    const MessageModel &message = all.at(row);
    const QString name = titleOf(message);
    auto *tile = new ConversationTile(ShopChatArgs{message.customerId(), name});
    tile->setObjectName(QStringLiteral("conversationTile"));
    AppStyle::setBox(tile, BoxFill::white, 12, BoxBorder::outline);
    auto *rowLayout = new QHBoxLayout(tile);
    rowLayout->setContentsMargins(12, 12, 12, 12);
    rowLayout->setSpacing(12);
    rowLayout->addWidget(new UserAvatar(QString(), 48, MaterialIcon::personOutline));
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *title = new QLabel(name);
    title->setTextFormat(Qt::PlainText);
    title->setObjectName(QStringLiteral("conversationTitle"));
    AppStyle::setText(title, TextSize::label, TextWeight::bold, TextTone::ink);
    auto *preview = new QLabel;
    preview->setTextFormat(Qt::PlainText);
    preview->setObjectName(QStringLiteral("conversationPreview"));
    AppStyle::setText(preview, TextSize::note, TextTone::inkMuted);
    preview->setMinimumWidth(1);
    const QString text = previewOf(message);
    preview->setProperty("fullText", text);
    preview->setText(preview->fontMetrics().elidedText(text.simplified(), Qt::ElideRight, 260));
    texts->addWidget(title);
    addPreviewLine(texts, preview, !(message.content() && !message.content()->isEmpty()) && !text.isEmpty());
    rowLayout->addLayout(texts, 1);
    auto *time = new QLabel(clockTime(message.createdAt()));
    time->setTextFormat(Qt::PlainText);
    time->setObjectName(QStringLiteral("conversationTime"));
    AppStyle::setText(time, TextSize::small, TextTone::inkFaint);
    rowLayout->addWidget(time, 0, Qt::AlignTop);
    return tile;
}
