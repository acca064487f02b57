#pragma once

#include <QMetaType>
#include <QStringList>
#include <QVariant>

// What a route's screen reads from the route's argument: nothing, a map with named keys, or a
// model record of one type.
struct RouteArgument
{
    enum class Kind { None, Map, Model };

    Kind kind = Kind::None;
    // Map keys; the map itself is optional when no key is required.
    QStringList requiredKeys;
    QStringList optionalKeys;
    // The record type of a Model argument.
    QMetaType model;

    static RouteArgument none() { return {}; }
    static RouteArgument map(QStringList required, QStringList optional = {})
    {
        return {Kind::Map, std::move(required), std::move(optional), {}};
    }
    template<typename Model> static RouteArgument of()
    {
        return {Kind::Model, {}, {}, QMetaType::fromType<Model>()};
    }

    // Whether `argument` is what a Model screen needs: a record of its type. Other kinds accept
    // anything (their screens fall back on their own defaults).
    bool accepts(const QVariant &argument) const
    {
        return kind != Kind::Model || argument.metaType() == model;
    }
};
