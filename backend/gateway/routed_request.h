#pragma once
// What the gateway's routing makes of a request: an answer given at once (a refusal), or work for
// one of the request runner's pools, counted against its caller's share.
#include "gateway/database.h"
#include "gateway/http.h"

#include <QString>
#include <functional>

namespace backend {

struct RoutedRequest
{
    enum class Work {
        None,     // `answer` is the answer
        Rest,     // on a REST connection
        Platform, // auth, functions and storage: `platform` on one of their connections
        Edge,     // a function of the edge runtime: no database connection held
    };
    Work work = Work::None;
    HttpResponse answer;
    QString restPath;   // or the function's name for Edge
    Caller caller;      // whose share the work takes
    bool heavy = false; // a REST read with many embeds: kept off the connections for short ones
    std::function<HttpResponse(Database &)> platform;
};

} // namespace backend
