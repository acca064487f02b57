#pragma once

#include <QCoroTask>
#include <QString>

#include <optional>

class QWidget;

// The ban screen's note dialog: a four-line text of at most 500 characters with its counter.
// Answers the text as typed when "Envoyer" is pressed, none when cancelled or dismissed.
class BanAppealDialog
{
public:
    BanAppealDialog() = delete;

    static constexpr int maxLength = 500;

    static QCoro::Task<std::optional<QString>> show(const QWidget *context);
};
