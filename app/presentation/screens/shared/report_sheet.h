#pragma once

#include "data/models/report_evidence.h"

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class AppButton;
class KvTextField;
class QComboBox;
class Session;

// A reason offered by a report: the key is sent, the label shown.
struct ReportReason
{
    QString key;
    QString label;
};

// The one sheet every report goes through (a shop, a customer, an order, a repayment): a reason,
// optional details and, for some reasons, evidence gathered by the caller's collector before the
// row is written to "reports". Validation and backend failures keep the sheet open.
class ReportSheet : public QWidget
{
    Q_OBJECT
public:
    // Evidence for the chosen reason (its summary goes in front of the details, the rest is the
    // report's context snapshot), or none when the user gave up.
    using CollectExtras = std::function<QCoro::Task<std::optional<ReportEvidence>>(QString reasonKey)>;

    struct Options
    {
        std::optional<QString> orderId;
        std::optional<QString> paymentId;
        CollectExtras collectExtras;
    };

    // `reasons` holds at least one reason; the first is chosen. Completes when the sheet closes.
    static QCoro::Task<> show(Session &session, QList<ReportReason> reasons, QString context,
                              std::optional<QString> targetUserId = std::nullopt, Options options = {});

    // The details sent: the summary and the details, each only when not empty, a line feed apart.
    static QString detailsText(const QString &summary, const QString &details);

    QString reasonKey() const { return m_reasonKey; }
    bool isSending() const { return m_sending; }
    QComboBox *reasonBox() const { return m_reasons; }
    KvTextField *detailsField() const { return m_details; }
    AppButton *sendButton() const { return m_send; }

    static constexpr int maxDetails = 1000;

private:
    ReportSheet(Session *session, QList<ReportReason> reasons, QString context,
                std::optional<QString> targetUserId, Options options, QWidget *parent = nullptr);
    static QCoro::Task<> showSheet(ReportSheet *sheet);
    QCoro::Task<> send();

    QPointer<Session> m_session;
    QList<ReportReason> m_reasonList;
    QString m_context;
    std::optional<QString> m_targetUserId;
    Options m_options;
    QString m_reasonKey;
    bool m_sending = false;
    QComboBox *m_reasons;
    KvTextField *m_details;
    AppButton *m_send;
};
