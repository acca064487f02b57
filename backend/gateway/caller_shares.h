#pragma once
// Which requests of one pool (its database connections, or the threads waiting on the functions'
// runtime) run now and which wait their turn. A caller is a signed-in user, or everyone not
// signed in behind one address: it runs at most its share at once and keeps a bounded number
// waiting, so its slow requests cost only its own share. The callers behind one address (its
// accounts and those not signed in) share that address's part too, so that accounts opened by
// the dozen from one address cost no more than one. The last connections of the pool are kept
// for a signed-in user whose address has nothing running, and a few more for callers not signed
// in (sign-in, registration, recovery) and the service key: signed-in users never take those.
// Waiting requests hold neither a connection nor a thread. Used on the thread that accepts
// connections only.
#include <QHash>
#include <QString>
#include <deque>
#include <functional>
#include <map>

namespace backend {

class CallerShares
{
public:
    enum class Kind {
        Service, // the service key: the platform's own functions, bounded before they call
        User,
        Address, // callers not signed in, by the address they come from
    };
    struct Caller
    {
        Kind kind = Kind::Address;
        QString key;     // the user's id or the address; empty for the service key
        QString address; // the address the request came from (IPv6 by its /64); empty for the service key
    };
    struct Limits
    {
        int size = 1;       // connections (or threads) of the pool
        int perCaller = 1;  // one caller's requests running at once
        int perAddress = 1; // requests running at once of all callers behind one address
        qsizetype waitingPerCaller = 0; // of one caller, and of all callers behind one address
        int kept = 0;         // taken only by a signed-in user whose address has nothing running
        int keptForSignIn = 0; // never taken by signed-in users
        int heavy = 1;        // heavy requests running at once
    };

    // Runs `start` now when the request may start, otherwise once it may, callers taking turns and
    // each caller's requests in the order they came. Answers false (and drops `start`) when the
    // caller, or its address, already has `waitingPerCaller` requests waiting.
    bool submit(const Caller &caller, bool heavy, const Limits &limits, std::function<void()> start);
    // A started request has its answer: waiting ones that may start now do.
    void finished(const Caller &caller, bool heavy, const Limits &limits);

    int running() const { return m_running; }
    int running(const Caller &caller) const;
    qsizetype waiting(const Caller &caller) const;
    // Of all callers behind `address`.
    int addressRunning(const QString &address) const;
    qsizetype addressWaiting(const QString &address) const;

private:
    struct Waiting
    {
        QString address; // a user's requests may come from several
        std::function<void()> start;
    };
    struct Share
    {
        Kind kind = Kind::Address;
        int running = 0;
        // Short and heavy requests wait apart: a short one never waits behind a heavy one that
        // only the bound on heavy requests holds back.
        std::deque<Waiting> lanes[2];
        qsizetype waiting() const { return qsizetype(lanes[0].size() + lanes[1].size()); }
    };
    struct Address
    {
        int running = 0;
        qsizetype waiting = 0;
    };
    struct Lane
    {
        QString key;
        bool heavy = false;
    };
    static QString tableKey(const Caller &caller);
    bool mayStart(const Share &share, const QString &address, bool heavy, const Limits &limits) const;
    void launch(Share &share, const QString &address, bool heavy);
    void dropAddressIfIdle(const QString &address);
    void startWaiting(const Limits &limits);

    QHash<QString, Share> m_shares;
    QHash<QString, Address> m_addresses;
    // The lanes with requests waiting, in turn: a lane whose request starts goes to the back, so
    // a caller with many waiting takes its turn with the others instead of before them.
    std::map<quint64, Lane> m_queue;
    quint64 m_turns = 0;
    int m_running = 0;
    int m_heavyRunning = 0;
    // Requests running of callers not signed in and of the service key.
    int m_unsignedRunning = 0;
    bool m_starting = false;
    bool m_startAgain = false;
};

} // namespace backend
