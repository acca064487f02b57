// The small world every rule test starts from: shop A with its customer, a stranger shop B
// with its own customer, and one row of every table between A and its customer.
#pragma once

#include "scratch_database.h"

#include <gtest/gtest.h>

#include <QHash>

namespace rulestest {

struct Ids {
    static inline const QString shopA = uuidOf(0xa, 1);
    static inline const QString shopB = uuidOf(0xa, 2);
    static inline const QString customer = uuidOf(0xc, 1);
    static inline const QString stranger = uuidOf(0xc, 2);
    static inline const QString offlineA = uuidOf(0xe, 1);
    static inline const QString offlineB = uuidOf(0xe, 2);
    static inline const QString productA = uuidOf(0xd, 1);
    static inline const QString productB = uuidOf(0xd, 2);
    static inline const QString pendingOrder = uuidOf(0xf, 1);
    static inline const QString preparingOrder = uuidOf(0xf, 2);
    static inline const QString proof = uuidOf(0xb, 1);
    static inline const QString closeRequest = uuidOf(0xb, 2);
    static inline const QString message = uuidOf(0xb, 3);
    static inline const QString notification = uuidOf(0xb, 4);
    static inline const QString expense = uuidOf(0xb, 5);
    static inline const QString loss = uuidOf(0xb, 6);
    static inline const QString ban = uuidOf(0xb, 7);
};

// Replaces {A}, {B}, {CUST}, {STR}, {OA}, {OB}, {PA}, {PB}, {O1}, {O2}, {PP}, {CR}, {MSG},
// {NOTE}, {EXP}, {LOSS} and {BAN} by the world's ids.
QString withIds(QString sql);

// Gives each test a fresh copy of the seeded world.
class WorldTest : public ::testing::Test
{
protected:
    void SetUp() override;
    Connection &db() { return *m_db; }
    void fresh();

    // Runs `sql` (with ids substituted) as the user named by its world key.
    Outcome as(const QString &who, const QString &sql, const QJsonObject &appMetadata = {});
    Outcome su(const QString &sql) { return m_db->exec(withIds(sql)); }

    static QString idOf(const QString &who);

private:
    std::unique_ptr<Connection> m_db;
};

} // namespace rulestest
