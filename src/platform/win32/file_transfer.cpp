/*
 * Starts overlapped file-to-socket sends with TransmitFile; the plain send function only reports
 * ERROR_NOT_SUPPORTED.
 */
#include "platform/file_transfer.hpp"

#include <winsock2.h>
#include <mswsock.h>
#include <windows.h>
#include <versionhelpers.h>

namespace qlws {

void hold_broken_pipe_signals_on_this_thread() {}

FileSendResult send_file_bytes(std::intptr_t, const InputFile&, std::uint64_t, std::size_t) {
  return {0, false, ERROR_NOT_SUPPORTED};  // Linux only
}

// Workstation editions of Windows run at most two TransmitFile calls at a time and queue the rest.
bool transmit_file_runs_unqueued() { return IsWindowsServer(); }

int start_transmit_file(std::uintptr_t socket, const InputFile& file, std::uint64_t offset,
                        std::uint32_t count, std::string_view head, void* overlapped) {
  auto* op = static_cast<OVERLAPPED*>(overlapped);
  op->Offset = static_cast<DWORD>(offset & 0xFFFFFFFFu);
  op->OffsetHigh = static_cast<DWORD>(offset >> 32);
  TRANSMIT_FILE_BUFFERS buffers{};
  buffers.Head = const_cast<char*>(head.data());
  buffers.HeadLength = static_cast<DWORD>(head.size());
  const BOOL done = TransmitFile(static_cast<SOCKET>(socket), reinterpret_cast<HANDLE>(file.native_handle()),
                                 count, 0, op, head.empty() ? nullptr : &buffers, 0);
  if (done) return 0;
  const int error = WSAGetLastError();
  // A pending send counts as started: after 0 the outcome comes through the OVERLAPPED, which must
  // stay valid until then. Other values mean that the send did not start.
  return error == ERROR_IO_PENDING || error == WSA_IO_PENDING ? 0 : error;
}

}  // namespace qlws
