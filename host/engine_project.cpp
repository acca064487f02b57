/*
 * Builds the three UTF-8 paths the engine needs from one project folder. A relative folder is
 * joined to the directory part of the executable's own file name, while an absolute or
 * drive-relative one is used as it stands.
 */
#include "engine_project.h"

#include "utils.h"

#include <windows.h>

namespace {

bool IsRelative(const std::wstring &path)
{
    // "C:\..." and "\\server\..." are absolute; "\..." (drive-relative) is left alone too.
    if (path.size() >= 2 && path[1] == L':') {
        return false;
    }
    return path.empty() || (path[0] != L'\\' && path[0] != L'/');
}

} // namespace

std::wstring ProgramFolder()
{
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length =
            ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0) {
            return {};
        }
        // A name too long for the buffer is cut and reported as the full buffer size, so only a
        // smaller length proves the path whole. Otherwise the buffer doubles, 260 to 520
        // characters, and the call repeats.
        if (length < path.size()) {
            path.resize(length);
            break;
        }
        path.resize(path.size() * 2);
    }
    const size_t separator = path.find_last_of(L"\\/");
    return separator == std::wstring::npos ? std::wstring() : path.substr(0, separator);
}

EngineProject::EngineProject(const std::wstring &folder)
{
    std::wstring base = folder;
    if (IsRelative(folder)) {
        const std::wstring program = ProgramFolder();
        if (!program.empty()) {
            base = program + L"\\" + folder;
        }
    }
    m_assetsPath = Utf16ToUtf8((base + L"\\ui_assets").c_str());
    m_icuDataPath = Utf16ToUtf8((base + L"\\icudtl.dat").c_str());
    m_appLibraryPath = Utf16ToUtf8((base + L"\\app.so").c_str());
}
