#pragma once

#include <QJsonObject>
#include <QMetaType>
#include <QVariant>

#include <functional>
#include <optional>

// What a route's screen reads from the route's argument: nothing, a value of one type that may be
// missing (the screen then takes its defaults), or a value of one type it cannot do without (a
// model record, or arguments with a required part).
struct RouteArgument
{
    enum class Kind { None, Optional, Model };
    // Reads the argument from a notification's data; none when the data makes no argument.
    using FromData = std::function<std::optional<QVariant>(const QJsonObject &data)>;

    Kind kind = Kind::None;
    // The value's type for Optional and Model.
    QMetaType model;
    // Set for the argument types a notification may name; a model record is never made from data.
    FromData fromData;

    static RouteArgument none() { return {}; }
    template<typename Model> static RouteArgument of()
    {
        return {Kind::Model, QMetaType::fromType<Model>(), {}};
    }
    // Arguments with a `fromData`: required or optional.
    template<typename Args> static RouteArgument required() { return typed<Args>(Kind::Model); }
    template<typename Args> static RouteArgument optional() { return typed<Args>(Kind::Optional); }

    // Whether `argument` is what a Model screen needs: a value of its type. Other kinds accept
    // anything (their screens fall back on their own defaults).
    bool accepts(const QVariant &argument) const
    {
        return kind != Kind::Model || argument.metaType() == model;
    }

private:
    template<typename Args> static RouteArgument typed(Kind kind)
    {
        return {kind, QMetaType::fromType<Args>(), [](const QJsonObject &data) -> std::optional<QVariant> {
                    if (const std::optional<Args> args = Args::fromData(data))
                        return QVariant::fromValue(*args);
                    return std::nullopt;
                }};
    }
};
