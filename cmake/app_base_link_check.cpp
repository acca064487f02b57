// Links the whole application base with nothing above it: a base file that uses a screen,
// controller or widget leaves an undefined symbol and fails this link.
int main()
{
    return 0;
}
