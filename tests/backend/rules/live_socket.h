// A realtime connection to the test gateway for the rule tests: joins channels with a session's
// token and reads the frames in arrival order, each wait bounded.
#pragma once

#include "backend_fixture.h"

#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QTimer>
#include <QUrl>
#include <QWebSocket>

namespace rulestest {

// A realtime connection whose every frame is kept, read in arrival order.
class LiveSocket
{
public:
    LiveSocket()
    {
        auto &b = testsupport::Backend::instance();
        QUrl url = b.url();
        url.setScheme(QStringLiteral("ws"));
        url.setPath(QStringLiteral("/realtime/v1/websocket"));
        url.setQuery(QStringLiteral("apikey=%1&vsn=2.0.0").arg(b.publishableKey()));
        QObject::connect(&m_ws, &QWebSocket::textMessageReceived, [this](const QString &t) {
            m_frames.append(QJsonDocument::fromJson(t.toUtf8()).array());
        });
        QEventLoop loop;
        QObject::connect(&m_ws, &QWebSocket::connected, &loop, &QEventLoop::quit);
        QTimer::singleShot(10000, &loop, &QEventLoop::quit);
        m_ws.open(url);
        loop.exec();
    }

    bool isOpen() const { return m_ws.state() == QAbstractSocket::ConnectedState; }

    // Joins `topic` with the bindings and answers the binding ids the gateway gave, in order.
    QList<int> join(const QString &topic, const QString &token, const QJsonArray &bindings)
    {
        m_ws.sendTextMessage(QString::fromUtf8(
            QJsonDocument(QJsonArray{"1", "1", topic, "phx_join",
                                     QJsonObject{{"config", QJsonObject{{"postgres_changes", bindings}}},
                                                 {"access_token", token}}})
                .toJson(QJsonDocument::Compact)));
        const QJsonArray reply = next(QStringLiteral("phx_reply"));
        QList<int> ids;
        if (reply.at(4)[QLatin1String("status")].toString() != QLatin1String("ok"))
            return ids;
        for (const QJsonValue &b :
             reply.at(4)[QLatin1String("response")][QLatin1String("postgres_changes")].toArray())
            ids.append(b[QLatin1String("id")].toInt());
        return ids;
    }

    // The next frame with this event, skipping others; empty when none came within the bound.
    QJsonArray next(const QString &event)
    {
        QEventLoop loop;
        QTimer bound;
        bound.setSingleShot(true);
        QObject::connect(&bound, &QTimer::timeout, &loop, &QEventLoop::quit);
        bound.start(10000);
        for (;;) {
            while (!m_frames.isEmpty()) {
                const QJsonArray frame = m_frames.takeFirst();
                if (frame.at(3).toString() == event)
                    return frame;
            }
            if (!bound.isActive())
                return {};
            QObject::connect(&m_ws, &QWebSocket::textMessageReceived, &loop, &QEventLoop::quit,
                             Qt::SingleShotConnection);
            loop.exec();
        }
    }

private:
    QWebSocket m_ws;
    QList<QJsonArray> m_frames;
};

} // namespace rulestest
