// qvk's options, names, refusals and error lines, over real files.
#include "QvkHarness.h"

#include <fcntl.h>
#include <pty.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

const std::string A = "a small file, a small file, a small file\n";
const std::string B = "and another one\n";

// One entry of a folder, to set up or to expect.
struct Entry {
    // CodedFile and HardLink exist for setting up: in a listing the first is a file holding coded
    // bytes, and the second cannot be told from any other file.
    enum Kind { File, CodedFile, Folder, Link, HardLink, Fifo } kind;
    std::string name;
    std::string text; // contents (CodedFile: the contents before coding), or the link's target

    // As QvkTest::listing() shows it. A hard link is listed as the file it is.
    std::string expectedName() const { return kind == Folder ? name + "/" : name; }
    // Coded bytes come from the codec in this process, so a comparison checks how qvk handles
    // files and streams around the codec, not the coded format itself.
    std::string expectedContents() const
    {
        // There is no default, so a compiler that checks enum switches can point out a kind added
        // later. HardLink leaves the switch and fails the test; an `after` list names such an
        // entry with file(), as RefusesHardLinked does for "h".
        switch (kind) {
        case File: return text;
        case CodedFile: return Coded(text);
        case Folder: return "";
        case Link: return "-> " + text;
        case HardLink: break;
        case Fifo: return "(special)";
        }
        ADD_FAILURE() << "a hard link is expected as a file";
        return {};
    }
};

// file("", "") also serves as the expected standard output of a run that prints nothing there.
Entry file(const std::string &name, const std::string &text) { return {Entry::File, name, text}; }
Entry coded(const std::string &name, const std::string &text) { return {Entry::CodedFile, name, text}; }
Entry folder(const std::string &name) { return {Entry::Folder, name, {}}; }
// The target is stored in the link as written and need not exist: RefusesExistingLink uses a
// dangling one, which still counts as an existing output.
Entry link(const std::string &name, const std::string &target) { return {Entry::Link, name, target}; }
// The target is a name in the test's folder, and its entry must come earlier in the same list.
Entry hardLink(const std::string &name, const std::string &target) { return {Entry::HardLink, name, target}; }
Entry fifo(const std::string &name) { return {Entry::Fifo, name, {}}; }

// One run of qvk: `before` is created, `args` are run in that folder, and `after` is the whole
// folder afterwards. An entry missing from `after`, such as a leftover temporary file or an input
// that should have been removed, therefore fails the case.
struct FileCase {
    const char *name;
    std::vector<Entry> before;
    std::vector<std::string> args;
    std::string input;   // standard input
    int status;
    std::string err;     // everything on standard error
    Entry out;           // standard output (a File or CodedFile entry; its name is unused)
    std::vector<Entry> after;
};
// gtest finds this by argument-dependent lookup and prints the name where it would otherwise dump
// the bytes of the struct.
void PrintTo(const FileCase &c, std::ostream *os) { *os << c.name; }

// Follows "qvk: " and the output's name, which is the coded name when coding and the bare name
// when restoring.
const std::string AlreadyExists = ": already exists; not overwritten (use -f to overwrite)\n";
// A group of eight literals, then a group whose first item, a reference, has
// lost its second byte; the same without that byte; and a group of literals
// cut after its flags byte. The coder never writes a group without items.
const std::string CutShort = std::string("\xff" "abcdefgh" "\x00" "\x01", 11);
// Lengths are passed because the strings hold zero bytes, at which a constructor without a length
// would stop. Here it is one flags byte, eight literals and one more flags byte: 10. The literals
// are split after each escape because "\xff" would otherwise take the letters a to f as further
// hex digits.
const std::string EndsAfterFlags = std::string("\xff" "abcdefgh" "\x00", 10);
// The second flags byte promises literals where the one above promises a reference, so both kinds
// of missing first item are covered.
const std::string EndsAfterLiteralFlags = std::string("\xff" "abcdefgh" "\xff", 10);
// The last group may end early after an item: not cut short.
const std::string EndsAfterAnItem = std::string("\xff" "abcdefgh" "\xff" "i", 11);
// Only coding is refused: RestoresSeveralToStdout gets A + B from two coded files. The refusal
// holds for the whole run, so a single line is printed and no file is touched.
const std::string RunTogether =
    "qvk: stdout: coded files run together cannot be restored -- nothing coded (tar several files first)\n";
// `name` is the input's name as given on the command line, or "stdin".
std::string cutShort(const std::string &name)
{
    return "qvk: " + name + ": unexpected end of file -- restored up to the first missing byte, input kept\n";
}

// Filled before main in order of definition, so the strings and helpers used here must stay above
// it; Coded(A) as a standard input even runs the codec at that point. To read a row, take
// KeepsACutShortInput: the folder holds t.qvk with the 11 bytes of CutShort, `-d t.qvk` must exit
// with 1 and one error line, standard output stays empty, and afterwards the folder holds t with
// the eight restored bytes and t.qvk unchanged.
const FileCase FileCases[] = {
    {"Codes", {file("a", A)}, {"a"}, "", 0, "", file("", ""), {coded("a.qvk", A)}},
    {"KeepsWithK", {file("a", A)}, {"-k", "a"}, "", 0, "", file("", ""), {file("a", A), coded("a.qvk", A)}},
    {"Restores", {coded("a.qvk", A)}, {"-d", "a.qvk"}, "", 0, "", file("", ""), {file("a", A)}},
    {"RestoresKeeping", {coded("a.qvk", A)}, {"-dk", "a.qvk"}, "", 0, "", file("", ""),
     {file("a", A), coded("a.qvk", A)}},
    {"LongOptions", {coded("a.qvk", A)}, {"--decompress", "--keep", "a.qvk"}, "", 0, "", file("", ""),
     {file("a", A), coded("a.qvk", A)}},
    {"OptionsAfterNames", {coded("a.qvk", A)}, {"a.qvk", "-k", "-d"}, "", 0, "", file("", ""),
     {file("a", A), coded("a.qvk", A)}},
    {"SeveralFiles", {file("a", A), file("b", B)}, {"a", "b"}, "", 0, "", file("", ""),
     {coded("a.qvk", A), coded("b.qvk", B)}},
    {"EmptyFile", {file("e", "")}, {"e"}, "", 0, "", file("", ""), {file("e.qvk", "")}},
    {"ToStdout", {file("a", A)}, {"-c", "a"}, "", 0, "", coded("", A), {file("a", A)}},
    {"RestoresToStdout", {coded("a.qvk", A)}, {"-dc", "a.qvk"}, "", 0, "", file("", A), {coded("a.qvk", A)}},
    {"RestoresToStdoutWithoutSuffix", {coded("a", A)}, {"-dc", "a"}, "", 0, "", file("", A), {coded("a", A)}},
    {"RefusesSeveralToStdout", {file("a", A), file("b", B)}, {"-c", "a", "b"}, "", 1, RunTogether, file("", ""),
     {file("a", A), file("b", B)}},
    {"RefusesStdinAndAFileToStdout", {file("a", A)}, {"-c", "a", "-"}, A, 1, RunTogether, file("", ""),
     {file("a", A)}},
    {"CodesAFileBesideStdinToStdout", {file("a", A)}, {"a", "-"}, B, 0, "", coded("", B), {coded("a.qvk", A)}},
    {"RestoresSeveralToStdout", {coded("a.qvk", A), coded("b.qvk", B)}, {"-dc", "a.qvk", "b.qvk"}, "", 0, "",
     file("", A + B), {coded("a.qvk", A), coded("b.qvk", B)}},
    {"StdinWithoutNames", {}, {}, A, 0, "", coded("", A), {}},
    {"StdinAsDash", {}, {"-"}, A, 0, "", coded("", A), {}},
    {"RestoresStdin", {}, {"-d"}, Coded(A), 0, "", file("", A), {}},
    {"NameAfterDashDash", {file("-k", A)}, {"--", "-k"}, "", 0, "", file("", ""), {coded("-k.qvk", A)}},
    {"VerboseRestorePrintsNothing", {coded("a.qvk", A)}, {"-dv", "a.qvk"}, "", 0, "", file("", ""), {file("a", A)}},

    {"RefusesExistingOutput", {file("a", A), file("a.qvk", "old")}, {"a"}, "", 1, "qvk: a.qvk" + AlreadyExists,
     file("", ""), {file("a", A), file("a.qvk", "old")}},
    {"ForceOverwrites", {file("a", A), file("a.qvk", "old")}, {"-f", "a"}, "", 0, "", file("", ""),
     {coded("a.qvk", A)}},
    {"RefusesExistingRestored", {coded("a.qvk", A), file("a", "old")}, {"-d", "a.qvk"}, "", 1,
     "qvk: a" + AlreadyExists, file("", ""), {coded("a.qvk", A), file("a", "old")}},
    {"RefusesExistingLink", {file("a", A), link("a.qvk", "elsewhere")}, {"a"}, "", 1, "qvk: a.qvk" + AlreadyExists,
     file("", ""), {file("a", A), link("a.qvk", "elsewhere")}},
    {"RestoreNeedsSuffix", {file("a", A)}, {"-d", "a"}, "", 1, "qvk: a: unknown suffix (not .qvk) -- ignored\n",
     file("", ""), {file("a", A)}},
    {"RestoreNeedsName", {file(".qvk", A)}, {"-d", ".qvk"}, "", 1,
     "qvk: .qvk: unknown suffix (not .qvk) -- ignored\n", file("", ""), {file(".qvk", A)}},
    {"RefusesCodedName", {file("x.qvk", A)}, {"x.qvk"}, "", 1,
     "qvk: x.qvk: already has .qvk suffix -- unchanged (use -f to code it again)\n", file("", ""),
     {file("x.qvk", A)}},
    {"ForceCodesCodedName", {file("x.qvk", A)}, {"-f", "x.qvk"}, "", 0, "", file("", ""), {coded("x.qvk.qvk", A)}},
    {"MissingInput", {}, {"nope"}, "", 1, "qvk: nope: No such file or directory\n", file("", ""), {}},
    {"GoesOnAfterAFailure", {file("a", A)}, {"nope", "a"}, "", 1, "qvk: nope: No such file or directory\n",
     file("", ""), {coded("a.qvk", A)}},
    {"RefusesFolder", {folder("d")}, {"d"}, "", 1, "qvk: d: is a directory -- ignored\n", file("", ""),
     {folder("d")}},
    {"RefusesFolderToStdout", {folder("d")}, {"-c", "d"}, "", 1, "qvk: d: is a directory -- ignored\n",
     file("", ""), {folder("d")}},
    {"RefusesCodedFolder", {folder("d.qvk")}, {"-d", "d.qvk"}, "", 1, "qvk: d.qvk: is a directory -- ignored\n",
     file("", ""), {folder("d.qvk")}},
    {"RefusesFifo", {fifo("p")}, {"p"}, "", 1, "qvk: p: is not a regular file -- ignored (use -c to read it)\n",
     file("", ""), {fifo("p")}},
    {"RefusesDevice", {}, {"/dev/null"}, "", 1,
     "qvk: /dev/null: is not a regular file -- ignored (use -c to read it)\n", file("", ""), {}},
    {"ReadsDeviceToStdout", {}, {"-c", "/dev/null"}, "", 0, "", file("", ""), {}},
    {"RefusesSymlink", {file("a", A), link("l", "a")}, {"l"}, "", 1,
     "qvk: l: is a symbolic link -- ignored (use -f to follow it)\n", file("", ""), {file("a", A), link("l", "a")}},
    {"ForceFollowsSymlink", {file("a", A), link("l", "a")}, {"-f", "l"}, "", 0, "", file("", ""),
     {file("a", A), coded("l.qvk", A)}},
    {"RefusesHardLinked", {file("a", A), hardLink("h", "a")}, {"a"}, "", 1,
     "qvk: a: has 1 other link(s) -- unchanged (use -k or -f)\n", file("", ""), {file("a", A), file("h", A)}},
    {"KeepAllowsHardLinked", {file("a", A), hardLink("h", "a")}, {"-k", "a"}, "", 0, "", file("", ""),
     {file("a", A), file("h", A), coded("a.qvk", A)}},
    {"ForceDoesNotReplaceFolder", {file("a", A), folder("a.qvk")}, {"-f", "a"}, "", 1, "qvk: a.qvk: Is a directory\n",
     file("", ""), {file("a", A), folder("a.qvk")}},
    {"KeepsACutShortInput", {file("t.qvk", CutShort)}, {"-d", "t.qvk"}, "", 1, cutShort("t.qvk"), file("", ""),
     {file("t", "abcdefgh"), file("t.qvk", CutShort)}},
    {"CutShortToStdout", {file("t.qvk", CutShort)}, {"-dc", "t.qvk"}, "", 1, cutShort("t.qvk"), file("", "abcdefgh"),
     {file("t.qvk", CutShort)}},
    {"CutShortStdin", {}, {"-d"}, CutShort, 1, cutShort("stdin"), file("", "abcdefgh"), {}},
    {"AFlagsByteAloneIsCutShort", {file("t.qvk", EndsAfterFlags)}, {"-d", "t.qvk"}, "", 1, cutShort("t.qvk"),
     file("", ""), {file("t", "abcdefgh"), file("t.qvk", EndsAfterFlags)}},
    {"ALiteralsFlagsByteAloneIsCutShort", {}, {"-d"}, EndsAfterLiteralFlags, 1, cutShort("stdin"),
     file("", "abcdefgh"), {}},
    {"AGroupMayEndAfterAnItem", {file("t.qvk", EndsAfterAnItem)}, {"-d", "t.qvk"}, "", 0, "", file("", ""),
     {file("t", "abcdefghi")}},
    {"EscapesNamesInMessages", {}, {"a\nqvk: b\x1b[2J\\\xff\xc2\x9b\xc3\xa9"}, "", 1,
     "qvk: a\\nqvk: b\\033[2J\\\\\\377\\302\\233\xc3\xa9: No such file or directory\n", file("", ""), {}},
    {"EscapesUnknownOptions", {}, {"-\x1b[2J"}, "", 1, "qvk: unknown option '-\\033' (try 'qvk -h')\n", file("", ""),
     {}},
    {"UnknownOption", {file("a", A)}, {"-x", "a"}, "", 1, "qvk: unknown option '-x' (try 'qvk -h')\n", file("", ""),
     {file("a", A)}},
    {"UnknownLongOption", {file("a", A)}, {"--fast", "a"}, "", 1, "qvk: unknown option '--fast' (try 'qvk -h')\n",
     file("", ""), {file("a", A)}},
};

class QvkFileCase : public QvkTest, public ::testing::WithParamInterface<FileCase> {
protected:
    // Creates the entries in list order. The test process does not work inside the folder, so
    // names go through path(). The filesystem calls throw on failure, which gtest reports as a
    // failed test.
    void make(const std::vector<Entry> &entries)
    {
        for (const Entry &entry : entries) {
            switch (entry.kind) {
            case Entry::File: writeFile(entry.name, entry.text); break;
            case Entry::CodedFile: writeFile(entry.name, Coded(entry.text)); break;
            case Entry::Folder: fs::create_directory(path(entry.name)); break;
            // The target is not passed through path(): a relative one is resolved from the link's
            // own folder, and listing() is to show it exactly as the table gives it.
            case Entry::Link: fs::create_symlink(entry.text, path(entry.name)); break;
            case Entry::HardLink: fs::create_hard_link(path(entry.text), path(entry.name)); break;
            case Entry::Fifo: ASSERT_EQ(::mkfifo(path(entry.name).c_str(), 0644), 0); break;
            }
        }
    }

    // Gives the entries in the form listing() returns. The map sorts by name, so the order in a
    // table's `after` list does not matter; of two entries with one name only the later would
    // count.
    std::map<std::string, std::string> expected(const std::vector<Entry> &entries) const
    {
        std::map<std::string, std::string> map;
        for (const Entry &entry : entries)
            map[entry.expectedName()] = entry.expectedContents();
        return map;
    }
};

TEST_P(QvkFileCase, Run)
{
    const FileCase &c = GetParam();
    make(c.before);
    QvkStreams streams;
    // Cases with an empty input still have a standard input, a file at its end, so a run that
    // wrongly reads it finishes instead of waiting.
    streams.input = c.input;
    const QvkResult result = run(c.args, streams);
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(result.err, c.err);
    EXPECT_EQ(result.out, c.out.expectedContents());
    // Compared for failing runs as well, which is what proves that a refusal left the folder as it
    // was.
    EXPECT_EQ(listing(), expected(c.after));
}

// The case's name becomes part of the test's name, so it must be unique in the table and consist
// of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Qvk, QvkFileCase, ::testing::ValuesIn(FileCases),
                         [](const ::testing::TestParamInfo<FileCase> &info) { return std::string(info.param.name); });

TEST_F(QvkTest, HelpAndVersionGoToStdout)
{
    for (const char *option : {"-h", "--help"}) {
        const QvkResult help = run({option});
        EXPECT_EQ(help.status, 0) << option;
        // rfind with position 0 can match only at the very start, so this tests a prefix and
        // leaves the rest of the help text free to change.
        EXPECT_EQ(help.out.rfind("Usage: qvk [OPTION]... [FILE]...\n", 0), 0u) << option;
        EXPECT_EQ(help.err, "") << option;
    }
    const QvkResult version = run({"--version"});
    EXPECT_EQ(version.status, 0);
    // Only the part before the version number is fixed.
    EXPECT_EQ(version.out.rfind("qvk (Quillvane) ", 0), 0u) << version.out;
    EXPECT_EQ(version.err, "");
    EXPECT_TRUE(listing().empty());
}

// Coded files, restored files and the -v lines are those of the codec run in
// this process, over data of every kind and size, through files and pipes.
TEST_F(QvkTest, OutputIsTheCodecs)
{
    // The zeros need the length constructor, and text, random and zeros are each longer than 64
    // KiB, so they do not fit one buffer of that size.
    const struct {
        const char *name;
        std::string bytes;
    } inputs[] = {
        {"empty", ""},
        {"one byte", "x"},
        {"repeats", "abcabcabcabc"},
        {"text", TextBytes(300 * 1024)},
        {"random", RandomBytes(100 * 1024)},
        {"zeros", std::string(70000, '\0')},
    };
    for (const auto &input : inputs) {
        SCOPED_TRACE(input.name);
        std::string diagnostics;
        // A single run gives both references: the coded bytes and the lines that -v has to print.
        const std::string code = CodecBytes(CodecDirection::Encode, input.bytes, false, &diagnostics);

        writeFile("f", input.bytes);
        const QvkResult coding = run({"-v", "f"});
        EXPECT_EQ(coding.status, 0);
        EXPECT_EQ(coding.err, diagnostics);
        EXPECT_EQ(coding.out, "");
        EXPECT_EQ(readFile("f.qvk"), code);

        // No -f is given, so this succeeds only because coding has removed f; otherwise qvk would
        // refuse the existing output.
        const QvkResult restoring = run({"-d", "f.qvk"});
        EXPECT_EQ(restoring.status, 0);
        EXPECT_EQ(restoring.err, "");
        // f alone is left, so restoring has removed f.qvk in turn.
        EXPECT_EQ(listing(), (std::map<std::string, std::string>{{"f", input.bytes}}));

        // The same bytes without names. The harness connects standard input and output to files,
        // so this covers redirected streams; a real pipe is used in
        // ACutShortStreamThroughAPipeFails.
        QvkStreams streams;
        streams.input = input.bytes;
        const QvkResult piped = run({"-v"}, streams);
        EXPECT_EQ(piped.status, 0);
        EXPECT_EQ(piped.out, code);
        EXPECT_EQ(piped.err, diagnostics);

        streams.input = code;
        const QvkResult pipedBack = run({"-d"}, streams);
        EXPECT_EQ(pipedBack.status, 0);
        EXPECT_EQ(pipedBack.out, input.bytes);
        fs::remove(path("f"));
    }
}

// A coded stream cut short is noticed where it cannot be read twice: on a pipe.
TEST_F(QvkTest, ACutShortStreamThroughAPipeFails)
{
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    // The 11 bytes fit in the pipe's buffer, so writing them before a reader exists does not
    // block. The writing end must be closed before run() forks: a copy left open in qvk itself
    // would keep the end of the stream from ever arriving.
    ASSERT_EQ(::write(ends[1], CutShort.data(), CutShort.size()), static_cast<ssize_t>(CutShort.size()));
    ::close(ends[1]);
    QvkStreams streams;
    streams.in = ends[0];
    const QvkResult result = run({"-d"}, streams);
    ::close(ends[0]);
    EXPECT_EQ(result.status, 1);
    // What was restored before the cut is still delivered; only the status and the message tell
    // that it is incomplete.
    EXPECT_EQ(result.out, "abcdefgh");
    EXPECT_EQ(result.err, cutShort("stdin"));
}

// Several files in one call give what one call per file gives: each starts
// from the program-start state, not from the ring bytes the previous file left.
TEST_F(QvkTest, EachFileStartsFromTheProgramStartState)
{
    // Coded after "aa aaa aa" in one process, "aaa   " picks another of two
    // equally long matches than it does in a fresh process.
    const std::string first = "aa aaa aa";
    const std::string second = "aaa   ";
    // Run for its effect alone: it leaves the codec in the state that the next line carries over.
    // No other codec call may come between the two, since Coded() resets that state.
    CodecBytes(CodecDirection::Encode, first);
    const std::string carriedOver = CodecBytes(CodecDirection::Encode, second, true);
    // Guards the test data. If both ways gave the same bytes, the comparisons below would pass
    // even for a qvk that carried its state over.
    ASSERT_NE(carriedOver, Coded(second)) << "the pair no longer shows the carried-over state";

    writeFile("a", first);
    writeFile("b", second);
    // Both names go to one process, since separate processes would start afresh in any case.
    EXPECT_EQ(run({"a", "b"}).status, 0);
    EXPECT_EQ(readFile("a.qvk"), Coded(first));
    EXPECT_EQ(readFile("b.qvk"), Coded(second));

    // A reference to ring position 4078 before anything was written there
    // restores the program-start zero bytes, not the previous file's "abc".
    writeFile("x.qvk", Coded("abc"));
    // A flags byte announcing a reference, then the two bytes of a reference three bytes long. The
    // length is passed because the string begins with a zero byte.
    writeFile("y.qvk", std::string("\x00\xEE\xF0", 3));
    CodecBytes(CodecDirection::Decode, Coded("abc"));
    // The guard for restoring: with the state carried over, the reference does pick up "abc". It
    // reads y.qvk now because the run below removes that file.
    ASSERT_EQ(CodecBytes(CodecDirection::Decode, readFile("y.qvk"), true), "abc");
    EXPECT_EQ(run({"-d", "x.qvk", "y.qvk"}).status, 0);
    EXPECT_EQ(readFile("x"), "abc");
    EXPECT_EQ(readFile("y"), std::string(3, '\0'));
}

// Reading the file standard output appends to would go on until the disk is
// full; through `1<>` it would overwrite what is still to be read.
TEST_F(QvkTest, RefusesToReadItsOwnOutput)
{
    // The last case names g, which does not exist, yet expects only the refusal of several files:
    // that check comes before any input is opened.
    const struct {
        std::vector<std::string> args;
        bool asStdin;
        std::string err;
    } cases[] = {
        {{"-c", "f"}, false, "qvk: f: input file is output file\n"},
        {{"-dc", "f"}, false, "qvk: f: input file is output file\n"},
        {{}, true, "qvk: stdin: input file is output file\n"},
        {{"-c", "g", "f"}, false, RunTogether},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.err);
        // Plain bytes for the cases that code, coded ones for -dc. The empty list is tested first
        // because args[0] would not exist there.
        const std::string bytes = c.args.empty() || c.args[0] == "-c" ? A : Coded(A);
        writeFile("f", bytes);
        QvkStreams streams;
        // Opened after writeFile(), without O_TRUNC, so the input is whole when qvk starts and any
        // byte written would show as an addition at its end.
        streams.out = ::open(path("f").c_str(), O_WRONLY | O_APPEND);
        ASSERT_GE(streams.out, 0);
        if (c.asStdin)
            streams.in = ::open(path("f").c_str(), O_RDONLY);
        const QvkResult result = run(c.args, streams);
        ::close(streams.out);
        if (c.asStdin)
            ::close(streams.in);
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.err, c.err);
        EXPECT_EQ(readFile("f"), bytes);
    }

    // Another file written to the same folder is fine.
    writeFile("f", A);
    QvkStreams streams;
    // O_EXCL makes sure g.qvk is a new file. Output goes there instead of into the capture, hence
    // the comparison reads the file and not result.out.
    streams.out = ::open(path("g.qvk").c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    ASSERT_GE(streams.out, 0);
    const QvkResult result = run({"-c", "f"}, streams);
    ::close(streams.out);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(readFile("g.qvk"), Coded(A));
}

// Which standard streams are a terminal, and what qvk makes of it. A stream that is not one stays
// with the harness, so standard error can be compared in each case.
struct TerminalCase {
    const char *name;
    std::vector<std::string> args;
    bool stdinIsTerminal;
    bool stdoutIsTerminal;
    int status;
    std::string err;
    // Whether the file "a" is still there afterwards. Only FileWhileOnTerminal codes it to a file
    // and so removes it.
    bool inputKept;
};
void PrintTo(const TerminalCase &c, std::ostream *os) { *os << c.name; }

const std::string NotToTerminal = "qvk: stdout: coded data not written to a terminal (use -f to force)\n";

// Coded data is held back from a terminal in both directions unless -f is given, while restored
// data may be shown without it. FileWhileOnTerminal shows that a terminal does not matter when the
// run works on named files alone.
const TerminalCase TerminalCases[] = {
    {"CodedStdinToTerminal", {}, false, true, 1, NotToTerminal, true},
    {"CodedFileToTerminal", {"-c", "a"}, false, true, 1, NotToTerminal, true},
    {"CodedFromTerminal", {"-d"}, true, false, 1, "qvk: stdin: coded data not read from a terminal (use -f to force)\n",
     true},
    {"ForcedToTerminal", {"-f"}, false, true, 0, "", true},
    {"ForcedFileToTerminal", {"-fc", "a"}, false, true, 0, "", true},
    {"RestoredToTerminal", {"-dc", "b.qvk"}, false, true, 0, "", true},
    {"FileWhileOnTerminal", {"a"}, true, true, 0, "", false},
};

class QvkTerminalCase : public QvkTest, public ::testing::WithParamInterface<TerminalCase> {};

TEST_P(QvkTerminalCase, Run)
{
    const TerminalCase &c = GetParam();
    writeFile("a", A);
    writeFile("b.qvk", Coded(B));
    // The master end must stay open until the run is over, or the terminal would count as hung up.
    // Nobody reads or writes it: output has to stay small enough for the terminal's buffer, and a
    // run that did read from the terminal would wait forever, so CodedFromTerminal relies on the
    // refusal coming before the first read.
    int master = -1;
    int terminal = -1;
    ASSERT_EQ(::openpty(&master, &terminal, nullptr, nullptr, nullptr), 0);
    QvkStreams streams;
    streams.input = A;
    if (c.stdinIsTerminal)
        streams.in = terminal;
    if (c.stdoutIsTerminal)
        streams.out = terminal;
    const QvkResult result = run(c.args, streams);
    ::close(terminal);
    ::close(master);
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(result.err, c.err);
    EXPECT_EQ(fs::exists(path("a")), c.inputKept);
}

INSTANTIATE_TEST_SUITE_P(Qvk, QvkTerminalCase, ::testing::ValuesIn(TerminalCases),
                         [](const ::testing::TestParamInfo<TerminalCase> &info) {
                             return std::string(info.param.name);
                         });

// The output takes the input's permissions and modification time, as with gzip.
// Another user's file planted at the output's name in a shared folder is not
// written into, even with -f: its owner would read what was coded.
TEST_F(QvkTest, AnotherUsersPlantedOutputInASharedFolderIsLeftAlone)
{
    // Only root may give a file away, so the test is skipped for other users.
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to give the planted file another owner";
    const std::string shared = path("shared");
    ASSERT_EQ(::mkdir(shared.c_str(), 0777), 0);
    // The mode passed to mkdir is cut by the umask, so chmod sets it exactly: writable by
    // everyone, with the sticky bit, as /tmp usually is.
    ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
    writeFile("shared/in", A);
    writeFile("shared/in.qvk", "");
    // Writable by everyone, so the permission bits alone would not stop qvk from writing into the
    // file.
    ASSERT_EQ(::chmod(path("shared/in.qvk").c_str(), 0666), 0);
    // 65534 is neither root, who runs qvk here, nor the owner of the folder, which root has just
    // made: both halves of the expected message apply.
    ASSERT_EQ(::chown(path("shared/in.qvk").c_str(), 65534, 65534), 0);

    const QvkResult result = run({"-kf", "shared/in"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err,
              "qvk: shared/in.qvk: File in a shared folder, owned by neither you nor the folder's owner: not written\n");
    EXPECT_EQ(readFile("shared/in.qvk"), "");
}

TEST_F(QvkTest, OutputKeepsModeAndTime)
{
    writeFile("a", A);
    // 0640: the group may read and others may not, which a new file would not get from the usual
    // umask of 022.
    fs::permissions(path("a"), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    // Two days back, so a time set by the run itself cannot match by accident.
    const auto old = fs::file_time_type::clock::now() - std::chrono::hours(48);
    fs::last_write_time(path("a"), old);
    ASSERT_EQ(run({"a"}).status, 0);
    EXPECT_EQ(fs::status(path("a.qvk")).permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    // Compared exactly, so qvk has to copy the time without rounding it, and the file system under
    // the temporary folder must keep the clock's full resolution.
    EXPECT_EQ(fs::last_write_time(path("a.qvk")), old);
    ASSERT_EQ(run({"-d", "a.qvk"}).status, 0);
    // The time has now gone through two copies, from a to a.qvk and back.
    EXPECT_EQ(fs::last_write_time(path("a")), old);
    EXPECT_EQ(readFile("a"), A);
}

// A closed standard descriptor is not handed to the next file opened: with
// standard input and error closed, the input would take the one and the coded
// file the other, and the -v lines would end up inside the coded file.
TEST_F(QvkTest, ClosedStandardDescriptorsStayOutOfTheOutput)
{
    const std::string text = TextBytes(3000);
    writeFile("a", text);
    QvkStreams streams;
    streams.in = streams.err = QvkStreams::ClosedFd;
    // The -v lines have nowhere to go, and that must not fail the run.
    EXPECT_EQ(run({"-v", "a"}, streams).status, 0);
    EXPECT_EQ(listing(), (std::map<std::string, std::string>{{"a.qvk", Coded(text)}}));

    // Standard input and error are still closed in `streams`, so the restoring run starts with
    // none of the three.
    streams.out = QvkStreams::ClosedFd;
    EXPECT_EQ(run({"-v", "-d", "a.qvk"}, streams).status, 0);
    EXPECT_EQ(listing(), (std::map<std::string, std::string>{{"a", text}}));
}

// Yet a run that would read or write a closed standard descriptor fails, as
// gzip's does, instead of coding an empty input or dropping its output.
TEST_F(QvkTest, ARunOnAClosedStandardDescriptorFails)
{
    struct Case {
        std::vector<std::string> args;
        bool inClosed;
        bool outClosed;
        std::string err;
    };
    const std::string text = TextBytes(3000);
    // Covers coding and restoring, with the standard stream implied by missing names, by -c or by
    // "-". Standard error stays open throughout, so the message can be compared.
    const Case cases[] = {
        {{"-c", "a"}, false, true, "qvk: stdout: Bad file descriptor\n"},
        {{}, false, true, "qvk: stdout: Bad file descriptor\n"},
        {{"-dc", "a.qvk"}, false, true, "qvk: stdout: Bad file descriptor\n"},
        {{}, true, false, "qvk: stdin: Bad file descriptor\n"},
        {{"-d", "-"}, true, false, "qvk: stdin: Bad file descriptor\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.args.empty() ? "(none)" : c.args[0]);
        // Both files are written anew each round, so that a round which changed them does not
        // affect the next.
        writeFile("a", text);
        writeFile("a.qvk", Coded(text));
        QvkStreams streams;
        streams.input = text;
        if (c.inClosed)
            streams.in = QvkStreams::ClosedFd;
        if (c.outClosed)
            streams.out = QvkStreams::ClosedFd;
        const QvkResult result = run(c.args, streams);
        // With standard input closed, the status and the message are what count: an empty input
        // codes to an empty output, so result.out would be empty even if qvk had taken the closed
        // descriptor for an empty file.
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.err, c.err);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(listing(), (std::map<std::string, std::string>{{"a", text}, {"a.qvk", Coded(text)}}));
    }
}

} // namespace
