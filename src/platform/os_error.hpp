// One form for every operating-system error the operator sees: the system's own
// message, then " (os error {code})". On Windows the code is the Win32 code and
// the message comes from FormatMessageW; mingw's C runtime and std::filesystem
// report errno values, which are turned back into Win32 codes here.
#pragma once

#include <string>
#include <system_error>

namespace qlws {

// Text for a native error code: errno on Linux, a Win32 or WinSock code on Windows.
std::string os_error_text(int native_code);

// Text for an error code from the standard library or from Asio.
std::string os_error_text(const std::error_code& ec);

// The native code an error_code stands for (errno / Win32).
int native_error_code(const std::error_code& ec);

// The calling thread's last error (errno / GetLastError).
int last_native_error();

// True when a bind failed because another socket holds the port
// (EADDRINUSE; on Windows WSAEADDRINUSE or WSAEACCES).
bool is_address_in_use(int native_code);

}  // namespace qlws
