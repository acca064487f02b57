#pragma once

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QString>

#include <functional>

#include "data/models/rating_summary.h"
#include "presentation/widgets/common/dialog_card.h"

#include "kit/guard.h"

class QPushButton;
class QToolButton;
class Session;
class StarRow;

// Loads the rating of one thing, then shows its average and either the user's own final rating
// or a five-star chooser that sends the chosen stars once. Completes when the dialog has closed,
// or at once when the rating cannot be loaded (the mapped error shows in a message bar).
QCoro::Task<> openRatingDialog(Session &session, QWidget *context, QString id, QString title, QString type,
                               std::function<void()> onDone = {});
// The dialog's content: the average, then the user's final stars or the chooser, and the actions.
class RatingDialog : public DialogCard
{
    Q_OBJECT
public:
    using Summary = RatingSummary;

    RatingDialog(Session &session, const QString &title, QString type, QString id, Summary summary,
                 bool arabic, std::function<void()> onDone, QWidget *parent = nullptr);

    int chosen() const { return m_chosen; }
    bool isSending() const { return m_sending; }
    QPushButton *closeButton() const { return m_close; }
    // None when the user has already rated.
    QPushButton *sendButton() const { return m_send; }
    // The five chooser stars (empty when the user has already rated).
    const QList<QToolButton *> &starButtons() const { return m_stars; }

    void choose(int stars);

private:
    void _send();

    static QCoro::Task<> sendRating(QPointer<Session> session, kit::Guard<RatingDialog> dialog, QString type,
                                    QString id, int stars, bool arabic, std::function<void()> onDone);
    void setSending(bool sending);
    void refreshStars();

    QPointer<Session> m_session;
    QString m_type;
    QString m_id;
    bool m_arabic;
    std::function<void()> m_onDone;
    int m_chosen = 0;
    bool m_sending = false;
    StarRow *m_average;
    QList<QToolButton *> m_stars;
    QPushButton *m_close;
    QPushButton *m_send = nullptr;
};
