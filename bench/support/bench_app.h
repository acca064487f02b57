#pragma once

#include <QApplication>

namespace bench {

// The application a screen benchmark runs in: offscreen unless QT_QPA_PLATFORM says otherwise, with
// the app's theme, so the screens draw as they do for a user.
class BenchApp : public QApplication
{
public:
    BenchApp(int &argc, char **argv);

private:
    static int &offscreenUnlessSet(int &argc);
};

} // namespace bench
