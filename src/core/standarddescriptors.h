// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// A program started with standard input, output or error closed would get
// its own files and sockets on those numbers: the first one opened would be
// written to as standard output, or read as standard input. Called first
// in main, before anything opens a descriptor: each of 0, 1 and 2 that is
// closed is opened on /dev/null, and remembered as closed. Main thread,
// before any other thread exists.
void OpenClosedStandardDescriptors() noexcept;

// Whether the descriptor (0, 1 or 2) was closed when the program started.
// Any thread.
bool StandardDescriptorWasClosed(int fd) noexcept;
