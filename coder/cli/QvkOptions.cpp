/*
 * Turns qvk's arguments into a filled QvkOptions and the command to run. ParseQvkOptions walks
 * them once, left to right; long names are looked up in LongOptions and become the letters that
 * short clusters use, so setShort alone changes flags and command. The first unknown option ends
 * the walk with Error, leaving set whatever came before it.
 */
#include "QvkOptions.h"

#include <cstring>

namespace {

// Later letters override earlier ones: "-dz" ends with decode false, "-hV" with Version. False
// means the letter is unknown and nothing was changed.
bool setShort(char c, QvkOptions &o, QvkCommand &command)
{
    switch (c) {
    case 'd': o.decode = true; return true;
    case 'z': o.decode = false; return true;
    case 'c': o.toStdout = true; return true;
    case 'k': o.keep = true; return true;
    case 'f': o.force = true; return true;
    case 'v': o.verbose = true; return true;
    case 'h': command = QvkCommand::Help; return true;
    case 'V': command = QvkCommand::Version; return true;
    default: return false;
    }
}

struct LongOption {
    const char *name;
    char letter;
};

// Each letter here needs a case in setShort, because the long-name lookup ignores its result.
const LongOption LongOptions[] = {
    {"decompress", 'd'}, {"decode", 'd'},  {"uncompress", 'd'}, {"compress", 'z'}, {"stdout", 'c'},
    {"to-stdout", 'c'},  {"keep", 'k'},    {"force", 'f'},      {"verbose", 'v'},  {"help", 'h'},
    {"version", 'V'},
};

} // namespace

QvkCommand ParseQvkOptions(int argc, char **argv, QvkOptions &options, std::string &error)
{
    QvkCommand command = QvkCommand::Run;
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const char *arg = argv[i];
        // After "--" even "-d" or a second "--" is a file name; a lone "-" and an empty argument
        // are file names anywhere. Past this test arg[1] is a real character, not the terminator.
        if (optionsEnded || arg[0] != '-' || std::strcmp(arg, "-") == 0) {
            options.files.emplace_back(arg);
            continue;
        }
        if (std::strcmp(arg, "--") == 0) {
            optionsEnded = true;
            continue;
        }
        if (arg[1] == '-') {
            bool known = false;
            for (const LongOption &option : LongOptions) {
                // Whole names only: "--dec" or "--keep=1" matches nothing and is reported as
                // unknown.
                if (std::strcmp(arg + 2, option.name) == 0) {
                    setShort(option.letter, options, command);
                    known = true;
                    break;
                }
            }
            if (!known) {
                error = std::string("unknown option '") + arg + "' (try 'qvk -h')";
                return QvkCommand::Error;
            }
            continue;
        }
        // "-dkc" sets three flags; "-dx" sets decode, then fails naming only -x.
        for (const char *p = arg + 1; *p != '\0'; ++p) {
            if (!setShort(*p, options, command)) {
                error = std::string("unknown option '-") + *p + "' (try 'qvk -h')";
                return QvkCommand::Error;
            }
        }
    }
    // Help and Version also wait for the whole walk, so "-h -x" gives Error.
    return command;
}

const char *QvkUsage()
{
    return "Usage: qvk [OPTION]... [FILE]...\n"
           "Code FILEs with Quillvane's LZSS coder (FILE becomes FILE.qvk), or restore them.\n"
           "With no FILE, or when FILE is -, read standard input and write standard output.\n"
           "\n"
           "  -d, --decompress  restore: FILE.qvk becomes FILE\n"
           "  -c, --stdout      write to standard output, keep the input files\n"
           "  -k, --keep        keep the input files\n"
           "  -f, --force       overwrite existing output files, write coded data to a\n"
           "                    terminal, follow links, code files with other links or\n"
           "                    already ending in .qvk\n"
           "  -v, --verbose     print the coder's progress and summary on standard error\n"
           "  -h, --help        print this help and exit\n"
           "      --version     print the version and exit\n"
           "\n"
           "The input file is removed only after its output is completely written and\n"
           "closed. A failed run removes its partial output and keeps its input; only a\n"
           "coded file cut short is restored as far as it goes, and counts as failed.\n"
           "Exit status: 0 on success, 1 if any file failed.\n";
}
