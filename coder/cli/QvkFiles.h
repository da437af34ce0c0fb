// qvk's file handling: names, temporary outputs, renames, removal of inputs and
// the error lines. One file at a time; each failure is reported as one line
// "qvk: NAME: reason" on standard error and the next file is still tried.
#pragma once

#include "QvkOptions.h"

#include <string>

// Codes or restores every file of `options` (standard input/output when there
// is none). Returns the exit status: 0 if every file succeeded, 1 otherwise.
int RunQvk(const QvkOptions &options);

// `name` as qvk's messages show it: control characters, bytes that are no
// UTF-8 and backslashes escaped as `ls -b` escapes them (\n, \033, \\), so
// that a file's name cannot move the terminal's cursor or forge a line.
std::string PrintableName(const std::string &name);
