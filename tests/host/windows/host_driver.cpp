/*
 * Runs a program from the test's own folder as a child process and turns what it leaves behind
 * into a HostRun that tests can search. Settings reach the child through environment variables;
 * results come back through two files in a scratch folder, the probe log and the redirected output
 * streams. The registry helpers let a test change a per-user setting around a run and put it back
 * afterwards.
 */
#include "host_driver.h"

#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

// A file that cannot be opened reads as an empty string, so a child that wrote no log yields no
// lines instead of an error.
std::string ReadFile(const std::wstring &path)
{
    std::ifstream stream(std::filesystem::path(path), std::ios::binary);
    std::stringstream text;
    text << stream.rdbuf();
    return text.str();
}

std::vector<std::string> Lines(const std::string &text)
{
    std::vector<std::string> lines;
    std::stringstream stream(text);
    std::string line;
    while (std::getline(stream, line)) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        lines.push_back(line);
    }
    return lines;
}

} // namespace

std::vector<std::string> ReadLines(const std::wstring &path)
{
    return Lines(ReadFile(path));
}

bool HostRun::Has(const std::string &line) const
{
    for (const std::string &entry : log) {
        if (entry == line) {
            return true;
        }
    }
    return false;
}

// With position 0, rfind can match only at the start of an entry, so the same text further along a
// line does not count.
int HostRun::Find(const std::string &prefix, int from) const
{
    for (int i = from; i < static_cast<int>(log.size()); ++i) {
        if (log[i].rfind(prefix, 0) == 0) {
            return i;
        }
    }
    return -1;
}

std::string HostRun::LineStarting(const std::string &prefix) const
{
    const int index = Find(prefix);
    return index < 0 ? std::string() : log[index];
}

int HostRun::Count(const std::string &prefix) const
{
    int count = 0;
    for (const std::string &entry : log) {
        count += entry.rfind(prefix, 0) == 0 ? 1 : 0;
    }
    return count;
}

std::wstring TestFolder()
{
    wchar_t path[MAX_PATH];
    const DWORD length = ::GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring folder(path, length);
    return folder.substr(0, folder.find_last_of(L"\\/"));
}

// The process id keeps parallel test processes apart and the counter keeps calls within one
// process apart. The caller removes the folder.
std::wstring NewScratchFolder()
{
    wchar_t temp[MAX_PATH];
    ::GetTempPathW(MAX_PATH, temp);
    static unsigned counter = 0;
    const std::wstring folder = std::wstring(temp) + L"korvani-host-" +
                                std::to_wstring(::GetCurrentProcessId()) + L"-" +
                                std::to_wstring(++counter);
    ::CreateDirectoryW(folder.c_str(), nullptr);
    return folder;
}

HostRun RunHost(const HostOptions &options)
{
    const std::wstring scratch = NewScratchFolder();
    const std::wstring logPath = scratch + L"\\probe.log";
    const std::wstring errorPath = scratch + L"\\stderr.txt";

    ::SetEnvironmentVariableW(L"KORVANI_PROBE_LOG", logPath.c_str());
    ::SetEnvironmentVariableW(L"KORVANI_PROBE_ACTIONS", nullptr);
    ::SetEnvironmentVariableW(L"KORVANI_PROBE_FAIL", nullptr);
    // Prefer the probe dwmapi beside the program over Wine's own.
    ::SetEnvironmentVariableW(L"WINEDLLOVERRIDES", L"dwmapi=n,b");
    // The child inherits this process's environment, so the settings are made here first. Actions
    // and failure were cleared above, which keeps one test's choice from reaching the next run.
    for (const auto &[name, value] : options.probe) {
        ::SetEnvironmentVariableW(name.c_str(), value.c_str());
    }

    // The handle has to be inheritable, and CreateProcessW told to inherit, for the child to write
    // to this file.
    SECURITY_ATTRIBUTES inherit{sizeof(inherit), nullptr, TRUE};
    HANDLE errorFile = ::CreateFileW(errorPath.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit,
                                     CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);

    const std::wstring program = TestFolder() + L"\\" + options.program;
    std::wstring commandLine = L"\"" + program + L"\"";
    if (!options.arguments.empty()) {
        commandLine += L" " + options.arguments;
    }

    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = nullptr;
    startup.hStdOutput = errorFile;
    startup.hStdError = errorFile;
    PROCESS_INFORMATION process{};
    HostRun run;
    // CreateProcessW may modify the command line in place, so it gets the string's own writable
    // buffer.
    const BOOL started = ::CreateProcessW(
        program.c_str(), commandLine.data(), nullptr, nullptr, TRUE, options.creationFlags, nullptr,
        options.workingFolder.empty() ? nullptr : options.workingFolder.c_str(), &startup, &process);
    ::SetEnvironmentVariableW(L"WINEDLLOVERRIDES", nullptr);
    if (started) {
        // A child still running after 60 seconds is ended with 0xDEAD, which fails a test
        // expecting 0 or 1. The second wait gives it time to go before its files are read. If the
        // start itself fails, exitCode keeps 0xFFFFFFFF.
        if (::WaitForSingleObject(process.hProcess, 60000) != WAIT_OBJECT_0) {
            ::TerminateProcess(process.hProcess, 0xDEAD);
            ::WaitForSingleObject(process.hProcess, 10000);
        }
        ::GetExitCodeProcess(process.hProcess, &run.exitCode);
        ::CloseHandle(process.hThread);
        ::CloseHandle(process.hProcess);
    }
    ::CloseHandle(errorFile);
    run.log = ReadLines(logPath);
    run.errorOutput = ReadFile(errorPath);
    ::DeleteFileW(logPath.c_str());
    ::DeleteFileW(errorPath.c_str());
    ::RemoveDirectoryW(scratch.c_str());
    return run;
}

std::optional<DWORD> ReadUserValue(const std::wstring &key, const std::wstring &name)
{
    DWORD value = 0;
    DWORD size = sizeof(value);
    if (::RegGetValueW(HKEY_CURRENT_USER, key.c_str(), name.c_str(), RRF_RT_REG_DWORD, nullptr,
                       &value, &size) != ERROR_SUCCESS) {
        return std::nullopt;
    }
    return value;
}

void WriteUserValue(const std::wstring &key, const std::wstring &name, std::optional<DWORD> value)
{
    // No value means delete, so a setting that was absent before a test can be made absent again.
    if (value) {
        const DWORD data = *value;
        ::RegSetKeyValueW(HKEY_CURRENT_USER, key.c_str(), name.c_str(), REG_DWORD, &data,
                          sizeof(data));
    } else {
        ::RegDeleteKeyValueW(HKEY_CURRENT_USER, key.c_str(), name.c_str());
    }
}

// The old value is read in the initialiser list, before the body overwrites it.
ScopedUserValue::ScopedUserValue(const std::wstring &key, const std::wstring &name,
                                 std::optional<DWORD> value)
    : m_key(key), m_name(name), m_previous(ReadUserValue(key, name))
{
    WriteUserValue(key, name, value);
}

ScopedUserValue::~ScopedUserValue()
{
    WriteUserValue(m_key, m_name, m_previous);
}
