/*
 * Gives the host a debug console and its text conversion. The process's wide command line is split
 * by the shell's rules and each argument goes through the same UTF-16 to UTF-8 conversion that is
 * used for the project's paths.
 */
#include "utils.h"

#include <korvani/engine.h>

#include <cstdio>
#include <cwchar>
#include <io.h>
#include <iostream>
#include <shellapi.h>
#include <windows.h>

void AttachDebugConsole()
{
    if (!::AllocConsole()) {
        return;
    }
    FILE *unused = nullptr;
    if (::freopen_s(&unused, "CONOUT$", "w", stdout) != 0) {
        ::_dup2(::_fileno(stdout), 1);
    }
    if (::freopen_s(&unused, "CONOUT$", "w", stderr) != 0) {
        ::_dup2(::_fileno(stdout), 2);
    }
    std::ios::sync_with_stdio();
    UiResyncOutputStreams();
}

std::vector<std::string> CommandLineArgumentsUtf8()
{
    int argc = 0;
    wchar_t **argv = ::CommandLineToArgvW(::GetCommandLineW(), &argc);
    if (argv == nullptr) {
        return {};
    }
    // The converted strings are copies, so the block from CommandLineToArgvW can be freed before
    // they are returned.
    std::vector<std::string> arguments;
    arguments.reserve(argc > 1 ? argc - 1 : 0);
    for (int i = 1; i < argc; ++i) {
        arguments.push_back(Utf16ToUtf8(argv[i]));
    }
    ::LocalFree(argv);
    return arguments;
}

std::string Utf16ToUtf8(const wchar_t *utf16)
{
    if (utf16 == nullptr) {
        return {};
    }
    // The size query counts the terminating zero; 0 means the text is not valid UTF-16 (an
    // unpaired surrogate, say), and must not turn into a huge buffer.
    const int size = ::WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, utf16, -1, nullptr, 0,
                                           nullptr, nullptr);
    if (size <= 1) {
        return {};
    }
    // The terminator is left out: for a lone "é" the query gives 3, two bytes and the zero, so the
    // string holds 2 and the second call, given the length without the zero, fills exactly those.
    std::string utf8(static_cast<size_t>(size - 1), '\0');
    const int length = static_cast<int>(std::wcslen(utf16));
    const int converted = ::WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, utf16, length,
                                                utf8.data(), size - 1, nullptr, nullptr);
    if (converted == 0) {
        return {};
    }
    return utf8;
}
