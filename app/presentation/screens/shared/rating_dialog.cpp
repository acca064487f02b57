/*
 * Loads a rating and shows it in a dialog, where a user who has not rated yet can choose one to
 * five stars and send them. The summary is read first, so the dialog is built with its final
 * layout and a failed read opens none. Inside the dialog, choose and setSending change the state,
 * and refreshStars derives the icons and enabled states from it. Sending runs in a static
 * coroutine with its own copies, and its outcome either reopens the controls or closes the dialog.
 */
#include "presentation/screens/shared/rating_dialog.h"

#include "core/theme/app_theme.h"
#include "core/utils/app_snackbar.h"
#include "l10n/interface_language.h"
#include "l10n/texts_common.h"
#include "l10n/texts_shared.h"
#include "presentation/controllers/session/session.h"
#include "presentation/errors/friendly_error.h"
#include "presentation/widgets/common/icon_button.h"
#include "presentation/widgets/common/material_icon.h"
#include "presentation/widgets/common/star_row.h"

#include "kit/overlay.h"
#include "kit/spawn.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr char16_t kStar = 0xE838;
constexpr char16_t kStarBorder = 0xE83A;
constexpr int kChooserStar = 34;

// The texts and the callback are taken by value, so they live in the coroutine through both waits.
QCoro::Task<> ratingDialog(QPointer<Session> session, QWidget *context, QString id, QString title,
                           QString type, std::function<void()> onDone)
{
    // Tracks the calling widget across the load; it serves only to tell whether that widget still
    // exists.
    const QPointer<QWidget> view(context);
    const bool arabic = InterfaceLanguage::isArabic();
    RatingSummary rating;
    try {
        rating = co_await Session::of(session).rating(type, id);
    } catch (const std::exception &error) {
        AppSnackbar::error(friendlyError(error));
        co_return;
    }
    // Either can vanish while the rating loads. The dialog's constructor takes a reference, so a
    // null session must stop here.
    if (!view || !session)
        co_return;
    auto *dialog = new RatingDialog(*session, title, type, id, rating, arabic, std::move(onDone));
    co_await kit::Overlay::instance().dialog(dialog);
}

} // namespace

// Not a coroutine itself: the session reference becomes a tracked pointer before anything waits.
QCoro::Task<> openRatingDialog(Session &session, QWidget *context, QString id, QString title, QString type,
                               std::function<void()> onDone)
{
    return ratingDialog(&session, context, std::move(id), std::move(title), std::move(type),
                        std::move(onDone));
}

RatingDialog::RatingDialog(Session &session, const QString &title, QString type, QString id, Summary summary,
                           bool arabic, std::function<void()> onDone, QWidget *parent)
    : DialogCard(title, parent), m_session(&session), m_type(std::move(type)), m_id(std::move(id)),
      m_arabic(arabic), m_onDone(std::move(onDone)),
      m_average(new StarRow(summary.average.toDouble(), 20, summary.count, true))
{
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(m_average, 0, Qt::AlignHCenter);
    column->addSpacing(16);
    auto *prompt = new QLabel;
    prompt->setTextFormat(Qt::PlainText);
    prompt->setProperty("textStyle", "bodyMedium");
    prompt->setWordWrap(true);
    prompt->setAlignment(Qt::AlignCenter);
    column->addWidget(prompt);
    // A rating of their own above zero makes the dialog read-only: m_stars stays empty and m_send
    // stays null. With zero, the five buttons here and the send action below are created.
    if (summary.mine > 0) {
        prompt->setText(Texts::yourFinalRating.pick(arabic));
        column->addSpacing(6);
        column->addWidget(new StarRow(summary.mine, 28, 0, false), 0, Qt::AlignHCenter);
    } else {
        prompt->setText(Texts::chooseFinalRating.pick(arabic));
        column->addSpacing(8);
        auto *row = new QHBoxLayout;
        row->setSpacing(0);
        row->addStretch(1);
        for (int k = 1; k <= 5; ++k) {
            auto *star = new IconButton(kStarBorder, kChooserStar, StarRow::starColor(),
                                        QStringLiteral("ratingStar%1").arg(k));
            // The tap target of a raised tool button around the star.
            star->setFixedSize(kChooserStar + 8, kChooserStar + 7);
            // k is captured by value and is the number of stars itself, one more than the button's
            // index in m_stars.
            connect(star, &QToolButton::clicked, this, [this, k] { choose(k); });
            m_stars.append(star);
            row->addWidget(star);
        }
        row->addStretch(1);
        column->addLayout(row);
    }
    addContent(body);

    m_close = addTextAction(Texts::close.pick(arabic));
    connect(m_close, &QPushButton::clicked, this, [this] { kit::Overlay::close(this); });
    if (summary.mine == 0) {
        m_send = addRaisedAction(Texts::send.pick(arabic));
        connect(m_send, &QPushButton::clicked, this, &RatingDialog::_send);
    }
    // Sets the first state: no star is chosen yet, so a send button starts disabled.
    refreshStars();
}

void RatingDialog::choose(int stars)
{
    // The choice is frozen during a send, so the stars on screen match the number being sent.
    if (m_sending)
        return;
    m_chosen = stars;
    refreshStars();
}

void RatingDialog::refreshStars()
{
    for (int i = 0; i < m_stars.size(); ++i) {
        // Indexes start at 0: with 3 chosen, buttons 0, 1 and 2 are full while 3 and 4 show the
        // border.
        const bool full = i < m_chosen;
        m_stars[i]->setIcon(MaterialIcon::icon(full ? kStar : kStarBorder, kChooserStar, StarRow::starColor(),
                                               AppTheme::outline()));
        m_stars[i]->setEnabled(!m_sending);
    }
    // Null when the user has already rated. Otherwise sending needs at least one star and no send
    // under way.
    if (m_send)
        m_send->setEnabled(!m_sending && m_chosen >= 1);
}

void RatingDialog::setSending(bool sending)
{
    m_sending = sending;
    refreshStars();
}

void RatingDialog::_send()
{
    // Repeats the condition that enables the button, so no call can send zero stars or start a
    // second send.
    if (m_chosen < 1 || m_sending)
        return;
    setSending(true);
    // The send outlives the dialog: closing it meanwhile does not cancel the rating.
    kit::spawn(sendRating(m_session, kit::Guard(this), m_type, m_id, m_chosen, m_arabic, m_onDone), "rating");
}

// Static, so it cannot reach the dialog except through the guard; everything else it needs is
// copied in.
QCoro::Task<> RatingDialog::sendRating(QPointer<Session> session, kit::Guard<RatingDialog> dialog,
                                       QString type, QString id, int stars, bool arabic,
                                       std::function<void()> onDone)
{
    try {
        co_await Session::of(session).rate(type, id, stars);
    } catch (const std::exception &error) {
        // If the dialog is still there, its controls work again with the chosen stars kept, ready
        // for another try.
        if (dialog)
            dialog->setSending(false);
        AppSnackbar::error(friendlyError(error));
        co_return;
    }
    // The guard is tested before close uses the dialog. If the dialog is gone or close returns
    // false, the thanks and onDone are both skipped, even though the rate call has succeeded.
    if (!dialog || !kit::Overlay::close(dialog))
        co_return;
    AppSnackbar::success(Texts::thanksForRating.pick(arabic));
    if (onDone)
        onDone();
}
