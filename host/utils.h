#pragma once

#include <string>
#include <vector>

// Opens a console of the program's own and points the standard output and error at it.
void AttachDebugConsole();

// The process's arguments, UTF-8 encoded, without the program name. An argument that cannot be
// converted keeps its place as an empty string.
std::vector<std::string> CommandLineArgumentsUtf8();

// UTF-8 form of a UTF-16 string; "" for no string or one that is not valid UTF-16.
std::string Utf16ToUtf8(const wchar_t *utf16);
