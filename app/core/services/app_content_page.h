#pragma once

#include <QString>

#include <optional>

// One page of the legal information screen ("terms", "privacy", "guide" or "support"). Bodies are
// plain text: a line beginning with "# " is a heading; "{phone}" stands for the contact phone.
struct AppContentPage
{
    QString key;
    QString bodyAr;
    QString bodyFr;
    std::optional<QString> contactPhone;
    std::optional<QString> contactEmail;

    friend bool operator==(const AppContentPage &, const AppContentPage &) = default;
};
