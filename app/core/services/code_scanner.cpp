/*
 * Picks the scanner that instance() answers: the one given to install(), else a static one that
 * opens the customer scan route and awaits its result. The installed scanner and the camera probe
 * sit in function-local statics, created at first use.
 */
#include "core/services/code_scanner.h"

#include "core/navigation/route_names.h"

#include "kit/router.h"

#include <QVariant>

namespace {

CodeScanner::CameraProbe &cameraProbe()
{
    static CodeScanner::CameraProbe probe;
    return probe;
}

// The camera screen closes with the text of the first code it reads, or with nothing.
class RouteCodeScanner final : public CodeScanner
{
public:
    QCoro::Task<std::optional<QString>> scan() override
    {
        const QVariant result = co_await kit::Router::instance().toNamed(Routes::customerScan);
        // A screen closed without a result gives a variant that holds no QString, which counts as
        // giving up.
        if (result.typeId() != QMetaType::QString)
            co_return std::nullopt;
        co_return result.toString();
    }

    bool hasCamera() const override
    {
        const CameraProbe &probe = cameraProbe();
        return !probe || probe();
    }
};

std::shared_ptr<CodeScanner> &installed()
{
    static std::shared_ptr<CodeScanner> scanner;
    return scanner;
}

} // namespace

CodeScanner::~CodeScanner() = default;

CodeScanner &CodeScanner::instance()
{
    static RouteCodeScanner camera;
    // The caller gets a plain reference, so the scanner must stay installed, or be owned
    // elsewhere, until its scan() has ended.
    if (const std::shared_ptr<CodeScanner> &scanner = installed())
        return *scanner;
    return camera;
}

void CodeScanner::install(std::shared_ptr<CodeScanner> scanner)
{
    installed() = std::move(scanner);
}

void CodeScanner::setCameraProbe(CameraProbe probe)
{
    cameraProbe() = std::move(probe);
}
