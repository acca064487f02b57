#pragma once

#include <QCoroTask>

// Shows the remote what's-new slide show once per revision, when a role's home screen opens.
class WhatsNewService
{
public:
    WhatsNewService() = delete;

    static constexpr const char *seenPreference = "whats_new_seen_rev";

    // Shows the slide show over the column when the setting is on, has content and a revision the
    // user has not finished yet; waits until it is closed. One at a time.
    static QCoro::Task<> maybeShowWhatsNew();

    static inline bool _showing = false;
};
