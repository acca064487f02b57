#include "core/utils/request_key.h"

#include <QJsonArray>
#include <QJsonDocument>

QUuid RequestKey::forDraft(const QJsonValue &draft)
{
    // Wrapped in an array so any value (a bare string or number too) has a text form.
    const QByteArray text = QJsonDocument(QJsonArray{draft}).toJson(QJsonDocument::Compact);
    if (m_key.isNull() || text != m_draft) {
        m_key = QUuid::createUuid();
        m_draft = text;
    }
    return m_key;
}

QUuid RequestKey::forDraft(const QStringList &parts)
{
    return forDraft(QJsonArray::fromStringList(parts));
}

void RequestKey::addTo(QJsonObject &args, const QUuid &key)
{
    if (!key.isNull())
        args.insert(QStringLiteral("p_request_key"), key.toString(QUuid::WithoutBraces));
}

void RequestKey::done()
{
    m_key = QUuid();
    m_draft.clear();
}
