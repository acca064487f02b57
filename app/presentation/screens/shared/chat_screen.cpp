/*
 * Holds a conversation view and its report flag for the sides that derive from it. Construction
 * takes two steps: the constructor makes the flag, then build creates the parts from the side's
 * options and lays out their view. Until build has run, m_parts and m_view are null, so the
 * accessors that go through them must not be called. After closeView the same holds for those that
 * use the view.
 */
#include "presentation/screens/shared/chat_screen.h"

#include "core/theme/app_theme.h"
#include "l10n/app_localizations.h"
#include "l10n/texts_common.h"
#include "presentation/screens/shared/conversation_view.h"
#include "presentation/widgets/common/icon_button.h"

#include "kit/spawn.h"

#include <QEvent>
#include <QVBoxLayout>

namespace {

constexpr char16_t kFlag = 0xE153;

} // namespace

ChatScreen::ChatScreen(const Names &names, QWidget *parent)
    : QWidget(parent), m_flag(new IconButton(kFlag, 22, AppTheme::error(), names.flag))
{
    setObjectName(names.screen);
    setAttribute(Qt::WA_StyledBackground);
    m_flag->setFixedSize(names.flagSize);
    // m_parts is read at the click, not now, so the connection can be made before build sets it.
    connect(m_flag, &QToolButton::clicked, this,
            [this] { kit::spawn(m_parts->reportChat(), "chat report"); });
    retranslate();
}

void ChatScreen::build(Session &session, ChatScreenParts::Options options)
{
    // The message list only: the composer's field keeps the theme's fill.
    setStyleSheet(QStringLiteral("#%1, #%2, #%2 > QWidget { background: %3; }")
                      .arg(objectName(), options.listName, AppTheme::white().name()));
    // Read before the options are moved into the parts below.
    m_notice = options.notice;
    options.flag = m_flag;
    m_parts = new ChatScreenParts(session, std::move(options), this);
    m_view = m_parts->view();

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(m_view);
}

// The view goes first: its list builds rows through the screen's callbacks, and a scroll
// settling while QWidget deletes the children would call them on a screen already gone.
ChatScreen::~ChatScreen()
{
    closeView();
}

void ChatScreen::closeView()
{
    // Runs twice when a side's destructor has called it already; the pointer is null by then, and
    // deleting null does nothing.
    delete m_view;
    m_view = nullptr;
}

const QList<MessageModel> &ChatScreen::messages() const
{
    return m_view->messages();
}

kit::LazyList *ChatScreen::list() const
{
    return m_view->list();
}

BackHeader *ChatScreen::header() const
{
    return m_view->header();
}

QToolButton *ChatScreen::flagButton() const
{
    return m_flag;
}

ChatComposer *ChatScreen::inputBar() const
{
    return m_parts->composer();
}

ConversationBlockGate *ChatScreen::gate() const
{
    return m_view->gate();
}

supabase::RealtimeChannel *ChatScreen::channel() const
{
    return m_view->feed()->channel();
}

void ChatScreen::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange || event->type() == QEvent::LocaleChange)
        retranslate();
    QWidget::changeEvent(event);
}

void ChatScreen::retranslate()
{
    m_flag->setToolTip(Texts::report(AppLocalizations::current()));
}
