#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QHash>
#include <QJsonValue>
#include <QString>

namespace supabase {

class Client;

struct FunctionResponse
{
    int status = 0;
    QJsonValue data; // decoded JSON, or a string for any other content type
};

class Functions
{
public:
    explicit Functions(Client *client) : m_client(client) {}

    // POSTs body (objects and arrays as JSON, strings as text) to /functions/v1/<name>.
    // Outside 200-299 throws FunctionException with the status, decoded body and reason phrase.
    QCoro::Task<FunctionResponse> invoke(QString name, QJsonValue body = {},
                                         QHash<QByteArray, QByteArray> headers = {},
                                         QByteArray method = "POST");

private:
    Client *m_client;
};

} // namespace supabase
