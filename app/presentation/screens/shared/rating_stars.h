#pragma once

#include "presentation/widgets/common/tap_surface.h"

#include <QCoroTask>
#include <QPointer>
#include <QString>

#include <optional>

class Session;
class StarRow;

// The average rating of one thing ("order", "shop" or "customer"), loaded on creation. With a
// dialog title the row carries a pencil and opens the rating dialog on a tap, then reloads.
class RatingStars : public TapSurface
{
    Q_OBJECT
public:
    RatingStars(Session &session, QString type, QString targetId, double size,
                std::optional<QString> editTitle = std::nullopt, QWidget *parent = nullptr);

    StarRow *row() const { return m_row; }
    bool isEditable() const { return m_editTitle.has_value(); }

    QCoro::Task<> load();

private:
    QCoro::Task<> _openDialog();

    QPointer<Session> m_session;
    QString m_type;
    QString m_targetId;
    std::optional<QString> m_editTitle;
    StarRow *m_row;
};
