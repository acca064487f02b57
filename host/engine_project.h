#pragma once

#include <korvani/engine.h>

#include <string>
#include <vector>

// The engine's project: the application library, its assets and the ICU data under one folder,
// plus the arguments for the application's entry point.
class EngineProject
{
public:
    // A relative folder is taken against the program's own folder, so that a program started
    // from a folder someone else controls never loads that folder's application library.
    explicit EngineProject(const std::wstring &folder);

    void SetEntrypointArguments(std::vector<std::string> arguments)
    {
        m_entrypointArguments = std::move(arguments);
    }

    const std::string &AssetsPath() const { return m_assetsPath; }
    const std::string &IcuDataPath() const { return m_icuDataPath; }
    const std::string &AppLibraryPath() const { return m_appLibraryPath; }
    const std::vector<std::string> &EntrypointArguments() const { return m_entrypointArguments; }

private:
    std::string m_assetsPath;
    std::string m_icuDataPath;
    std::string m_appLibraryPath;
    std::vector<std::string> m_entrypointArguments;
};

// The folder holding the running program, without a trailing separator.
std::wstring ProgramFolder();
