#pragma once
// multipart/form-data bodies, as browsers and the JavaScript client send file uploads.
#include <QByteArray>
#include <QList>

namespace backend {

struct MultipartPart
{
    QByteArray name;     // the form field's name
    QByteArray filename; // set for file parts
    bool hasFilename = false;
    QByteArray contentType; // as sent, empty when absent
    QByteArray body;
};

// The boundary of a multipart/form-data content type; empty for any other type.
QByteArray multipartBoundary(const QByteArray &contentType);
// Splits a body at its boundary; false when it is not well formed.
bool parseMultipart(const QByteArray &body, const QByteArray &boundary, QList<MultipartPart> *parts);

} // namespace backend
