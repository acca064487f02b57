#pragma once

#include <QCoroTask>
#include <QPointer>

class Session;

// The account deletion, dialog after dialog without a view of its own: the warning, the PIN
// (checked), an offer to download the data first, then the request. The backend archives the
// account for 30 days; signing in again within them cancels the deletion.
class DeleteAccountFlow
{
public:
    DeleteAccountFlow() = delete;

    // Completes when the flow ends, whatever the outcome; raises nothing. The checks, the export and
    // the request go through `session`.
    static QCoro::Task<> start(Session &session);

private:
    static QCoro::Task<> run(QPointer<Session> session);
};
