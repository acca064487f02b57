// An application library without the entry point.
extern "C" __attribute__((visibility("default"))) int korvani_not_the_entry()
{
    return 0;
}
