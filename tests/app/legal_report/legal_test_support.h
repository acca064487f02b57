#pragma once

// Small helpers shared by the legal, feedback, report and gate tests.
#include "kit/spawn.h"
#include "wait.h"

#include <QCoroTask>
#include <QLabel>
#include <QStringList>
#include <QTest>
#include <QWidget>

#include <functional>
#include <memory>

namespace legaltest {

// Starts a task now and tells when it has finished (for tasks that wait on the manual clock).
inline std::shared_ptr<bool> start(QCoro::Task<> task)
{
    auto done = std::make_shared<bool>(false);
    auto run = [](QCoro::Task<> inner, std::shared_ptr<bool> flag) -> QCoro::Task<> {
        co_await std::move(inner);
        *flag = true;
    };
    kit::spawn(run(std::move(task), done), "test task");
    return done;
}

inline bool waitFor(const std::function<bool()> &done, int timeoutMs = 10000)
{
    return testsupport::waitFor(done, timeoutMs);
}

// The texts of the visible labels under `root` with that object name, in layout order.
inline QStringList labelTexts(const QWidget *root, const QString &objectName)
{
    QStringList texts;
    for (const QLabel *label : root->findChildren<QLabel *>(objectName))
        texts.append(label->text());
    return texts;
}

} // namespace legaltest
