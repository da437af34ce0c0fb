// qvk's command line, parsed into one struct (gzip's conventions).
#pragma once

#include <string>
#include <vector>

struct QvkOptions {
    bool decode = false;    // -d: restore FILE.qvk to FILE
    bool toStdout = false;  // -c: write to standard output, keep the input
    bool keep = false;      // -k: keep the input file
    bool force = false;     // -f: overwrite, code to a terminal, follow links
    bool verbose = false;   // -v: the codec's progress and summary on standard error
    std::vector<std::string> files; // empty: standard input; "-" also names it
};

enum class QvkCommand { Run, Help, Version, Error };

// Parses argv. On Error, `error` holds the one line to print (without "qvk: ").
QvkCommand ParseQvkOptions(int argc, char **argv, QvkOptions &options, std::string &error);

// The text printed for -h.
const char *QvkUsage();
