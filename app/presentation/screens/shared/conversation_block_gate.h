#pragma once

#include <QCoroTask>
#include <QDateTime>
#include <QPointer>
#include <QSizePolicy>
#include <QWidget>

#include <optional>

class QLabel;
class QStackedLayout;

namespace kit {
class ClockTimer;
}
class ConversationBlockWatch;
class Session;

// Wraps a chat's composer: while an administrator's suspension of the shop-customer pair is in
// force it shows a notice with a live countdown instead, and gives the composer back when the
// suspension ends or is lifted. Reads the suspension through ConversationBlockWatch and follows it
// live over the session's client; backend failures are silent and keep the last known state. The
// pair is the one given at creation.
class ConversationBlockGate : public QWidget
{
    Q_OBJECT
public:
    // Takes ownership of `child`.
    ConversationBlockGate(Session &session, QString shopId, QString customerId, QWidget *child,
                          QWidget *parent = nullptr);
    ~ConversationBlockGate() override;

    QWidget *child() const { return m_child; }
    bool isSuspended() const { return m_end.has_value(); }
    QLabel *noticeLabel() const { return m_notice; }
    QLabel *remainingLabel() const { return m_remaining; }

    // "HH:MM:SS", or with whole days "N j HH:MM:SS" / "N يوم و HH:MM:SS".
    static QString remainingText(qint64 seconds, bool arabic);

signals:
    // After every load, whether it changed anything or not.
    void loaded();

protected:
    void changeEvent(QEvent *event) override;

private:
    QCoro::Task<> load();
    void subscribe();
    void apply(const std::optional<QDateTime> &end);
    void tick();
    void redraw();
    // Shows one page; the hidden one is left out of the size, so the band is as tall as what shows.
    void showPage(QWidget *page);

    QString m_shopId;
    QString m_customerId;
    // The pair's suspension as the backend tells it.
    ConversationBlockWatch *m_watch;
    std::optional<QDateTime> m_end;
    kit::ClockTimer *m_ticker;
    QStackedLayout *m_stack;
    QWidget *m_child;
    QWidget *m_panel;
    QSizePolicy m_childPolicy;
    QLabel *m_notice;
    QLabel *m_remaining;
};
