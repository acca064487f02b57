#pragma once

#include "kit/router.h"

#include <QCoroTask>
#include <QDateTime>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <chrono>
#include <optional>

class AppLocalizations;
class AuthController;
class BanActivityChart;
class QLabel;
class QPushButton;
class QVBoxLayout;
class Session;

namespace kit {
class ClockTimer;
}

// The only screen of a suspended user: the ban, its reason and time left, the orders of the 14
// days up to the ban, and three ways on: download the data, contest the ban once, log out. The
// user's back does nothing here.
class BanScreen : public QWidget, public kit::BackGuard
{
    Q_OBJECT
public:
    struct DayBar
    {
        QString label; // day of the month, no leading zero
        double count = 0;
    };

    explicit BanScreen(Session &session, QWidget *parent = nullptr);
    ~BanScreen() override;

    bool allowBack() override { return false; }

    bool isPermanent() const;
    QString titleText() const;
    QWidget *reasonCard() const { return m_reasonCard; }
    QWidget *timeLeftCard() const { return m_timeCard; }
    QString timeLeftText() const;
    bool isChartLoading() const { return m_chartLoading; }
    const QList<DayBar> &bars() const { return m_bars; }
    // Shown once the bars hold an order; "Aucune activité" otherwise.
    BanActivityChart *chart() const { return m_chart; }
    QLabel *noActivityLabel() const { return m_noActivity; }
    QPushButton *exportButton() const { return m_export; }
    QPushButton *noteButton() const { return m_note; }
    QPushButton *logoutButton() const { return m_logout; }
    bool isNoteSent() const { return m_noteSent; }
    bool isAppealStateLoaded() const { return m_appealStateLoaded; }

    // The one way tests reach the private parts below; defined by the tests that need it.
    struct ForTests;

protected:
    void changeEvent(QEvent *event) override;

private:
    // "HH:MM:SS", or with whole days "d j HH:MM:SS" / "d يوم HH:MM:SS".
    static QString _fmt(std::chrono::seconds left, const AppLocalizations &l);

    QCoro::Task<> _loadChart();
    QCoro::Task<> _loadAppealState();
    QCoro::Task<> _sendAppeal();
    QCoro::Task<> _exportData();

    void buildHeading(QWidget *content, QVBoxLayout *column);
    void buildReasonCard(const QString &reason, QWidget *content, QVBoxLayout *column);
    void buildTimeCard(QWidget *content, QVBoxLayout *column);
    void buildActivityCard(QWidget *content, QVBoxLayout *column);
    void buildActions(QWidget *content, QVBoxLayout *column);
    void tick();
    void rebuildActivity();
    void refreshButtons();
    void retranslate();

    // The suspended user's: the chart, the note and the data export go through it.
    QPointer<Session> m_session;
    AuthController *m_auth;
    std::optional<QDateTime> m_end;
    std::chrono::seconds m_left{0};
    kit::ClockTimer *m_timer = nullptr;
    bool m_exporting = false;
    bool m_noteSent = false;
    bool m_appealStateLoaded = false;
    QList<DayBar> m_bars;
    bool m_chartLoading = true;
    std::optional<QString> m_banRecordId;

    QLabel *m_title;
    QLabel *m_subtitle;
    QWidget *m_reasonCard = nullptr;
    QLabel *m_reasonCaption = nullptr;
    QWidget *m_timeCard = nullptr;
    QLabel *m_timeCaption = nullptr;
    QLabel *m_timeLeft = nullptr;
    QLabel *m_activityTitle;
    QVBoxLayout *m_activityBody;
    QWidget *m_spinner = nullptr;
    QLabel *m_noActivity = nullptr;
    BanActivityChart *m_chart = nullptr;
    QPushButton *m_export;
    QPushButton *m_note;
    QPushButton *m_logout;
};
