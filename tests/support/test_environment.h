#pragma once
// Every process-wide seam of the application saved when a test starts and put back when it ends,
// in one place, so that what one test installs never reaches the next. A fixture holds one as its
// first member (destroyed last) and may call restore() earlier, where its tear-down used to undo
// things by hand (or between two rounds of one test); destruction restores once more. The clock
// goes back only at destruction: a fixture's manual clock keeps running its whole tear-down.
//
// Saved and put back: the kit's clock, every platform service, the interface-language reader, the
// kit's language with Qt's default locale and layout direction, the overlay's host, the backend
// client, the lifecycle's foreground and the environment variables the tests set. Emptied: the
// router's routes and the registry (controllers belong to the test). Seams that only take a
// replacement go back to their defaults: the message-bar presenter, the code scanner, the code
// detector, the package query, the text scale, the route stand-ins, the help marks' storage and
// seen set, the loaded legal pages and the picture cache (its folder and decoded pictures).
#include "core/utils/app_snackbar.h"

#include "korvani/platform.h"

#include <QList>
#include <QPair>
#include <QString>

#include <memory>

namespace testsupport {

class TestEnvironment
{
public:
    TestEnvironment();
    ~TestEnvironment();
    TestEnvironment(const TestEnvironment &) = delete;
    TestEnvironment &operator=(const TestEnvironment &) = delete;

    void restore();

    using Bars = QList<QPair<AppSnackbar::Kind, QString>>;
    // Message bars appended to `bars`; with `show` also shown in the overlay as the app shows them.
    static void recordBars(Bars *bars, bool show);

private:
    struct Saved;
    std::unique_ptr<Saved> m_saved;
};

} // namespace testsupport
