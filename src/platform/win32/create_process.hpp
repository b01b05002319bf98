// CreateProcessW for every program this one starts (the watchdog, the
// program it restarts, a new version, the editor), with one allowance for
// Wine: there a start fails now and then inside Wine's own start-up of the
// new process, with ERROR_INTERNAL_ERROR, whatever the program (about one
// start in two thousand, seen with a program that only returns). Such a
// start is tried again, three times in all; any other failure is returned at
// once with its error left for GetLastError.
#pragma once

#include <windows.h>

#include <string>

namespace qlws {

BOOL create_process(const wchar_t* program, std::wstring& command, BOOL inherit, DWORD flags, void* environment,
                    const wchar_t* dir, STARTUPINFOW& startup, PROCESS_INFORMATION& info);

}  // namespace qlws
