/*
 * Shows an average rating as a row of stars, read from the session on creation and again when the
 * rating dialog reports a sent rating. An edit title decides whether the row has a pencil and
 * reacts to taps. Loading and the dialog run as coroutines that can outlive the widget, so both
 * hold a guard on it.
 */
#include "presentation/screens/shared/rating_stars.h"

#include "core/theme/app_theme.h"
#include "presentation/controllers/session/session.h"
#include "presentation/screens/shared/rating_dialog.h"
#include "presentation/widgets/common/material_icon.h"
#include "presentation/widgets/common/star_row.h"
#include "presentation/widgets/common/tap_surface.h"

#include "kit/guard.h"
#include "kit/spawn.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>

namespace {

constexpr char16_t kEditOutline = 0xE3C9; // edit (the icon font has no outlined variant)

} // namespace

RatingStars::RatingStars(Session &session, QString type, QString targetId, double size,
                         std::optional<QString> editTitle, QWidget *parent)
    : TapSurface(parent), m_session(&session), m_type(std::move(type)), m_targetId(std::move(targetId)),
      m_editTitle(std::move(editTitle)), m_row(new StarRow(0, size, 0, true))
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    layout->addWidget(m_row);
    if (m_editTitle) {
        auto *pencil = new QLabel;
        pencil->setTextFormat(Qt::PlainText);
        // Two less than the star size with its fraction dropped: 16.5 gives 14. A size of 2 would
        // give 0, so the result is kept at 1 or more.
        const int pencilSize = qMax(1, int(size) - 2);
        pencil->setPixmap(MaterialIcon::pixmap(kEditOutline, pencilSize, AppTheme::inkFaint()));
        pencil->setFixedSize(pencilSize, pencilSize);
        layout->addWidget(pencil);
    }
    // Without a title taps are switched off; the connection below is made either way, and
    // _openDialog checks the title again.
    setTappable(m_editTitle.has_value());
    connect(this, &TapSurface::tapped, this, [this] { kit::spawn(_openDialog(), "rating dialog"); });
    kit::spawn(load(), "rating stars");
}

QCoro::Task<> RatingStars::load()
{
    const kit::Guard self(this);
    // Local copies keep the request independent of the members, which disappear if the widget is
    // destroyed during the wait.
    const QPointer<Session> session = m_session;
    const QString type = m_type;
    const QString id = m_targetId;
    RatingSummary summary;
    try {
        summary = co_await Session::of(session).rating(type, id);
    } catch (const std::exception &) {
        co_return; // the shown values stay as they were
    }
    if (!self)
        co_return;
    m_row->setValue(summary.average.toDouble(), summary.count);
    // A new count can change the row's width, and the size policy is Fixed, so the layout has to
    // ask for the size hint again.
    updateGeometry();
}

QCoro::Task<> RatingStars::_openDialog()
{
    if (!m_editTitle)
        co_return;
    const kit::Guard self(this);
    Session *session = m_session;
    // openRatingDialog takes a reference, so a session that has ended stops here.
    if (!session)
        co_return;
    // The callback holds its own copy of the guard, as this widget may be gone by the time the
    // rating is sent.
    co_await openRatingDialog(*session, this, m_targetId, *m_editTitle, m_type, [self] {
        if (self)
            kit::spawn(self->load(), "rating stars");
    });
}
