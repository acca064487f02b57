// The application side of app_bench as a program of its own: it links the application, the engine
// and the plug-ins, as the launcher loads them, and none of the benchmark's database tooling.
//   app_bench_child home <username> <pin>
//   app_bench_child lists <username> <pin> [openings]
//   app_bench_child tabs <username> <pin> [switches]
//   app_bench_child start
#include "app_child.h"

#include <algorithm>
#include <cstdlib>
#include <string>

int main(int argc, char **argv)
{
    if (argc < 2)
        return 2;
    const std::string mode = argv[1];
    if (mode == "start")
        return appbench::startRun();
    if (argc < 4)
        return 2;
    if (mode == "home")
        return appbench::homeRun(argv[2], argv[3]);
    if (mode == "lists")
        return appbench::listsRun(argv[2], argv[3], argc > 4 ? std::max(1, std::atoi(argv[4])) : 3);
    if (mode == "tabs")
        return appbench::tabsRun(argv[2], argv[3], argc > 4 ? std::max(1, std::atoi(argv[4])) : 1000);
    return 2;
}
