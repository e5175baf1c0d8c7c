// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// User-interface thread only.

// A seam for tests that run the real program. When the environment variable
// PARCELO_UPLOADER_TEST_ANSWERS names an answers file, the program's message
// boxes are answered from it, and every box is recorded, one line each, in
// the file of the same name with ".log" added. Nothing else is read from the
// file, and no other file is written.
//
// The answers file must be this user's own, writable by nobody else, and
// begin with the line "parcelo-uploader test answers". Each further line
// answers the next box: "Yes", "No" or "OK". A box without a fitting answer
// gets its refusing answer (No, else OK) and is recorded with "none". The
// list of missing files is answered as a warning (it has only OK), its text
// being its sentence and then its files, one a line. Other dialogs are
// recorded and left to the user. A log line reads "<kind> <answer> <text>",
// the kind being question, warning, error, information, list or dialog, the
// text with "\" as "\\", CR as "\r", LF as "\n".
namespace ScriptedAnswers {

inline constexpr char VariableName[] = "PARCELO_UPLOADER_TEST_ANSWERS";

// Answers the boxes from the file when the variable is set. False, after a
// warning on stderr, when it is set but names no valid answers file; the
// boxes are then shown as usual.
bool InstallFromEnvironment();

} // namespace ScriptedAnswers
