#pragma once

#include <windows.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

// Starts korvani.exe (beside the test program) with a command line and probe settings, waits for
// it, and returns its exit status with what the probes and the program recorded.
struct HostRun
{
    DWORD exitCode = 0xFFFFFFFF;
    std::vector<std::string> log;   // the probes' lines, in order
    std::string errorOutput;        // the program's standard error

    bool Has(const std::string &line) const;
    // Index of the first line starting with prefix, at or after from; -1 when none.
    int Find(const std::string &prefix, int from = 0) const;
    std::string LineStarting(const std::string &prefix) const;
    int Count(const std::string &prefix) const;
};

struct HostOptions
{
    std::wstring arguments;                      // appended to the quoted program path
    std::map<std::wstring, std::wstring> probe;  // e.g. KORVANI_PROBE_ACTIONS
    std::wstring workingFolder;                  // empty: the test's own
    std::wstring program = L"korvani.exe";       // beside the test program
    DWORD creationFlags = 0;
};

HostRun RunHost(const HostOptions &options);
std::vector<std::string> ReadLines(const std::wstring &path);

std::wstring TestFolder();
std::wstring NewScratchFolder();

// Sets a per-user registry value for the life of the object and restores what was there.
class ScopedUserValue
{
public:
    ScopedUserValue(const std::wstring &key, const std::wstring &name, std::optional<DWORD> value);
    ~ScopedUserValue();

    ScopedUserValue(const ScopedUserValue &) = delete;
    ScopedUserValue &operator=(const ScopedUserValue &) = delete;

private:
    std::wstring m_key;
    std::wstring m_name;
    std::optional<DWORD> m_previous;
};

std::optional<DWORD> ReadUserValue(const std::wstring &key, const std::wstring &name);
void WriteUserValue(const std::wstring &key, const std::wstring &name, std::optional<DWORD> value);
