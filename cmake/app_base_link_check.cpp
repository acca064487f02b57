// Links one layer of the application with nothing above it: a file of that layer that uses a symbol
// of a layer above (data from core; a screen, controller or widget from the base) fails this link.
int main()
{
    return 0;
}
