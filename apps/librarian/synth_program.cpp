// synth-program: the librarian of the synth's program files. Shows what a
// file holds, checks it, converts a sound between the float and the fixed
// program, keeps it as text, and lists the sixteen slots of a directory.
// One program for both number types: it reads every Sample field as a raw
// word and interprets it as either.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "apps/librarian/ProgramConversion.h"
#include "apps/librarian/ProgramReading.h"
#include "apps/librarian/ProgramReport.h"
#include "apps/librarian/ProgramText.h"
#include "apps/librarian/SampleWord.h"
#include "platform/FileReplacement.h"
#include "platform/PrintableText.h"
#include "platform/RegularFileReading.h"
#include "programs/ProgramParser.h"
#include "programs/ProgramSlots.h"
#include "programs/ProgramStorage.h"

using librarian::convertedProgram;
using platform::printableText;
using librarian::FileProblem;
using librarian::NumberTypeVerdict;
using librarian::parseProgramText;
using librarian::ProblemClass;
using librarian::problemLine;
using librarian::ProgramReading;
using librarian::programText;
using librarian::readProgram;
using librarian::readProgramAt;
using librarian::sampleFormatName;
using librarian::sampleText;
using librarian::showReport;
using librarian::summaryLine;
using librarian::TextError;
using librarian::wordAt;
using programs::kProgramFields;
using programs::kProgramFileSize;
using programs::kProgramSlots;
using programs::ProgramImage;
using programs::programSlotFileName;
using programs::SampleFormat;
using programs::writeProgramFile;

namespace {

// The exit codes are also spelled out in the help texts, and scripts may test them, so both have
// to change together.
constexpr int kSuccess = 0;
constexpr int kProblem = 1;  // a problem found, a file refused, or a write failed
constexpr int kUsage = 2;

// The longest text import reads. A program's text is about 2 KB; the bound
// leaves room for any comments and keeps an endless or wrong input (a
// device, a sound file) from taking the memory.
constexpr int kMaxTextBytes = 1 << 20;

const char* const kToolName = "synth-program";

// Each command listed here needs a row in kCommands, and the reverse; nothing checks that the two
// agree.
const char* const kMainHelp =
    "usage: synth-program COMMAND [OPTIONS] ARGUMENTS\n"
    "\n"
    "The librarian of the synth's program files (PRG00.QRB .. PRG15.QRB). The\n"
    "float and the fixed program store the same layout with different numbers,\n"
    "so neither reads the other's files; this program reads both.\n"
    "\n"
    "Commands:\n"
    "  show FILE...                   every field with its value and knob position\n"
    "  check FILE...                  report every problem; exit 0 only when none\n"
    "  convert --to float|fixed IN OUT    the same sound for the other program\n"
    "  export FILE                    the program as text, on standard output\n"
    "  import --to float|fixed TEXT OUT   a program file from its text\n"
    "  list DIR                       the sixteen slots of a directory\n"
    "\n"
    "The number type of a file is told from its data; --float or --fixed before\n"
    "the file names says it instead (show, check, convert, export, list).\n"
    "'synth-program COMMAND --help' describes a command.\n"
    "\n"
    "Exit status: 0 done, 1 a problem found, a file refused or not written,\n"
    "2 bad usage.\n";

// One row of the command table. runCommand checks the options and the number of operands against
// the row before it calls run, so the run functions index their operands and dereference a
// required --to without testing again.
struct Command {
    const char* name;
    const char* help;
    int (*run)(const std::vector<std::string>& operands, std::optional<SampleFormat> type,
               std::optional<SampleFormat> to);
    bool takesTo;    // --to float|fixed is required
    bool takesType;  // --float / --fixed are accepted
    int operandsMin;
    // Only a value of 0 or more is applied as a limit.
    int operandsMax;  // -1: any number
};

// Every message goes through the escaping for terminals: the names and texts
// from outside in it (paths, options, the reasons a text is refused) then
// cannot move the cursor or clear the screen, and our own words are plain.
void message(const std::string& text) {
    // Messages go to standard error because standard output carries results: export writes the
    // program text there, and a warning in between would spoil it.
    std::fprintf(stderr, "%s: %s\n", kToolName, printableText(text).c_str());
}

// With an empty command the hint names the main help, as in 'synth-program --help'; otherwise it
// names the command's own, as in 'synth-program show --help'. The return value is the exit status,
// so callers can return the call itself.
int usageError(const std::string& command, const std::string& text) {
    message(text);
    std::fprintf(stderr, "Try '%s %s--help'.\n", kToolName, command.empty() ? "" : (command + " ").c_str());
    return kUsage;
}

// Reads a program file for a command that writes something from it: false,
// with the reason said, when it cannot be read, is damaged or its number
// type cannot be told. Other problems are warned about and carried over.
bool readForUse(const std::string& path, std::optional<SampleFormat> type, ProgramReading* r) {
    std::string error;
    // A file that cannot be opened or read leaves no reading to examine, so this comes before any
    // look at r.
    if (!readProgramAt(path, type, r, &error)) {
        message("cannot read " + path + ": " + error);
        return false;
    }
    // Both conditions stop the command, because there would be no reliable values to write. Only
    // the problems that explain the refusal are printed; the lesser ones would distract from it.
    if (r->damaged || !r->typeKnown) {
        message(path + (r->damaged ? " is damaged; the programs refuse it" : ": the number type cannot be told"));
        for (const FileProblem& p : r->problems)
            if (p.kind == ProblemClass::Damage || p.kind == ProblemClass::UnknownType) message(problemLine(path, p));
        return false;
    }
    // Not an error, since zero words mean the same to both programs, but the user is told which
    // type was picked.
    if (!r->typeGiven && r->guess.verdict == NumberTypeVerdict::Either)
        message(path + ": every Sample field is 0, which both programs read alike; taken as float");
    // Damage and unknown types have returned above, so what remains are values that change on
    // loading or lie out of range. They are written on as the file holds them.
    for (const FileProblem& p : r->problems) message("warning: " + problemLine(path, p) + " (kept as it is)");
    return true;
}

// Exactly kProgramFileSize bytes of the image are written, so bytes that an input file held inside
// or after its blocks do not reach the output.
bool writeProgram(const std::string& path, const ProgramImage& image) {
    int reason = 0;
    // Zero means success. On failure reason holds an error number for strerror, used here in place
    // of errno.
    if (writeProgramFile(path.c_str(), image.bytes(), kProgramFileSize, &reason) == 0) return true;
    message("cannot write " + path + ": " + std::strerror(reason) + "; any file there is as it was");
    return false;
}

// A file that fails does not stop the run: the remaining files are still shown, and the status
// stays at kProblem once it is set.
int runShow(const std::vector<std::string>& files, std::optional<SampleFormat> type,
            std::optional<SampleFormat>) {
    int status = kSuccess;
    for (std::size_t i = 0; i < files.size(); ++i) {
        ProgramReading r;
        std::string error;
        if (!readProgramAt(files[i], type, &r, &error)) {
            message("cannot read " + files[i] + ": " + error);
            status = kProblem;
            continue;
        }
        if (i > 0) std::fputs("\n", stdout);
        // This goes straight to standard output, past the escaping in message, so the path has to
        // be escaped here.
        std::fputs(showReport(printableText(files[i]), r).c_str(), stdout);
        if (!r.problems.empty()) status = kProblem;
    }
    return status;
}

// Unlike show, an unreadable file is reported on standard output, because for this command the
// failure is itself a finding and belongs among the problem lines. A file without problems prints
// nothing.
int runCheck(const std::vector<std::string>& files, std::optional<SampleFormat> type,
             std::optional<SampleFormat>) {
    int status = kSuccess;
    for (const std::string& file : files) {
        ProgramReading r;
        std::string error;
        if (!readProgramAt(file, type, &r, &error)) {
            std::printf("%s: cannot be read: %s\n", printableText(file).c_str(), printableText(error).c_str());
            status = kProblem;
            continue;
        }
        // The path is escaped before the line is built, since printf writes it without going
        // through message.
        for (const FileProblem& p : r.problems) std::printf("%s\n", problemLine(printableText(file), p).c_str());
        if (!r.problems.empty()) status = kProblem;
    }
    return status;
}

int runConvert(const std::vector<std::string>& paths, std::optional<SampleFormat> type,
               std::optional<SampleFormat> to) {
    ProgramReading r;
    if (!readForUse(paths[0], type, &r)) return kProblem;
    // A file already of the wanted type is still written, so OUT exists after every successful
    // run. When all Sample fields are zero the type was only assumed, and this note is left out.
    if (r.format == *to && (r.typeGiven || r.guess.verdict != NumberTypeVerdict::Either))
        message(paths[0] + " is already a " + sampleFormatName(*to) + " program; " + paths[1] + " gets it unchanged");
    // Collects the indices of the fields that did not fit. A float of 3000 would be 3145728000 as
    // a raw value, beyond the int32 maximum of 2147483647, so it ends just under 2048.
    std::vector<int> saturated;
    const ProgramImage out = convertedProgram(r.written, r.format, *to, &saturated);
    // The value is taken from r.written, the image before conversion, so the warning shows what
    // the file held and not the value it was cut to.
    for (int field : saturated)
        message(std::string("warning: ") + kProgramFields[field].name + " " + sampleText(wordAt(r.written, field), r.format) +
                " lies beyond the fixed-point range and is cut to its end");
    // Cut values do not change the exit status; only a failed write does.
    return writeProgram(paths[1], out) ? kSuccess : kProblem;
}

// The text is built completely before any of it is printed, so a refused file leaves standard
// output empty.
int runExport(const std::vector<std::string>& paths, std::optional<SampleFormat> type,
              std::optional<SampleFormat>) {
    ProgramReading r;
    if (!readForUse(paths[0], type, &r)) return kProblem;
    const std::string text = programText(r.written, r.format);
    // fwrite may only fill the stream's buffer, in which case a full disk shows up first in
    // fflush. Flushing here lets the failure be reported with its errno while that is still fresh.
    if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout) != 0) {
        message("cannot write the text: " + std::string(std::strerror(errno)));
        return kProblem;
    }
    return kSuccess;
}

// Reads the text of a program from source ("-": standard input): false, with
// the reason said, when it cannot be read, is not a regular file or is longer
// than kMaxTextBytes, of which no more is read.
bool readText(const std::string& source, const std::string& name, std::string* text) {
    std::vector<char> buffer(kMaxTextBytes + 1);  // a byte more tells a text that goes on beyond the bound
    std::size_t size = 0;
    if (source == "-") {
        // fread keeps reading until the buffer is full or the input ends, so a pipe that delivers
        // in pieces is collected whole. A short count can mean the end or an error, and ferror
        // tells which.
        size = std::fread(buffer.data(), 1, buffer.size(), stdin);
        if (std::ferror(stdin)) {
            message("cannot read standard input: " + std::string(std::strerror(errno)));
            return false;
        }
    } else {
        const char* why = nullptr;
        const int n = platform::readRegularFile(source.c_str(), buffer.data(), static_cast<int>(buffer.size()), &why);
        // A negative count is a failure. The reason is optional, so a general wording stands in
        // when it is null.
        if (n < 0) {
            message("cannot read " + source + ": " + (why ? why : "cannot be read"));
            return false;
        }
        size = static_cast<std::size_t>(n);
    }
    // The buffer holds one byte more than the limit: exactly 1048576 bytes pass, and 1048577 mean
    // the text goes on.
    if (size > static_cast<std::size_t>(kMaxTextBytes)) {
        message(name + " is longer than 1 MiB, far more than a program's text; nothing written");
        return false;
    }
    // The length is passed along because the buffer has no terminator.
    text->assign(buffer.data(), size);
    return true;
}

int runImport(const std::vector<std::string>& paths, std::optional<SampleFormat>,
              std::optional<SampleFormat> to) {
    const std::string& source = paths[0];
    // Messages about the text use this name, so that standard input does not appear as a bare
    // hyphen.
    const std::string name = source == "-" ? "<stdin>" : source;
    std::string text;
    if (!readText(source, name, &text)) return kProblem;
    ProgramImage image;
    // Has no value until parseProgramText succeeds; the failing path returns without reading it.
    SampleFormat from;
    TextError error;
    if (!parseProgramText(text, &image, &from, &error)) {
        message(name + (error.line > 0 ? ":" + std::to_string(error.line) : "") + ": " + error.message +
                "; nothing written");
        return kProblem;
    }
    std::vector<int> saturated;
    // Runs even when both types are equal; convertedWord, which defines the conversion of a word,
    // returns it unchanged in that case.
    const ProgramImage out = convertedProgram(image, from, *to, &saturated);
    if (from != *to) message("note: " + name + " holds a " + sampleFormatName(from) + " program; converted to " + sampleFormatName(*to));
    for (int field : saturated)
        message(std::string("warning: ") + kProgramFields[field].name + " lies beyond the fixed-point range and is cut to its end");
    // What the target program would make of the file, before it is written.
    const ProgramReading check = readProgram(out.bytes(), kProgramFileSize, *to);
    // The finished image is read back as the target type before anything is written, so a program
    // that would be refused leaves an existing OUT alone. The check comes after the conversion
    // because cutting or rounding can alter values.
    if (check.damaged) {
        message(name + " gives a program the " + std::string(sampleFormatName(*to)) + " program refuses; nothing written");
        // These problems are named under OUT, not TEXT, because their offsets are places in the
        // program file.
        for (const FileProblem& p : check.problems)
            if (p.kind == ProblemClass::Damage) message(problemLine(paths[1], p));
        return kProblem;
    }
    // Values that are out of range or changed on loading are only warned about, so import can
    // restore whatever export wrote from such a file.
    for (const FileProblem& p : check.problems) message("warning: " + problemLine(paths[1], p) + " (written as it is)");
    return writeProgram(paths[1], out) ? kSuccess : kProblem;
}

// Where the symbolic link at path points, as it is written.
std::string linkTarget(const std::string& path) {
    // A target longer than 4096 bytes is cut to that length.
    std::vector<char> target(4096);
    const ssize_t n = ::readlink(path.c_str(), target.data(), target.size());
    if (n < 0) return "(unknown: " + std::string(std::strerror(errno)) + ")";
    // readlink adds no terminator, so the string is built from the returned count.
    return std::string(target.data(), static_cast<std::size_t>(n));
}

int runList(const std::vector<std::string>& paths, std::optional<SampleFormat> type,
            std::optional<SampleFormat>) {
    const std::string& dir = paths[0];
    struct stat info;
    // stat follows links, so a symbolic link to a directory can be listed like the directory
    // itself.
    if (::stat(dir.c_str(), &info) != 0) {
        message("cannot list " + dir + ": " + std::strerror(errno));
        return kProblem;
    }
    if (!S_ISDIR(info.st_mode)) {
        message("cannot list " + dir + ": not a directory");
        return kProblem;
    }
    int status = kSuccess;
    // Each slot gets its line whatever is found in it, so the listing always has one row per slot.
    // An empty slot is normal and leaves the status alone.
    for (int slot = 0; slot < kProgramSlots; ++slot) {
        char name[24];  // room for any int, so that no build warns of truncation
        programSlotFileName(name, sizeof name, slot);
        // back() needs a non-empty string. An empty DIR cannot get this far, because stat fails on
        // an empty path.
        const std::string path = dir + (dir.back() == '/' ? "" : "/") + name;
        std::string line;
        struct stat entry, file;
        // lstat looks at the entry itself and not at what a link points to. This separates a slot
        // with nothing in it from one holding a link whose target is gone, which stat alone would
        // report alike.
        if (::lstat(path.c_str(), &entry) != 0 && errno == ENOENT) {
            line = "empty";
        } else if (S_ISLNK(entry.st_mode) && ::stat(path.c_str(), &file) != 0 && errno == ENOENT) {
            // The synth finds no file there and takes the slot as empty; the
            // link is most likely a mistake, so it is a problem of the slot.
            line = "dangling link to " + linkTarget(path);
            status = kProblem;
        } else {
            ProgramReading r;
            std::string error;
            // Directories, devices and other things that are no readable program file end up here
            // with the reason, and the listing goes on with the next slot.
            if (!readProgramAt(path, type, &r, &error)) {
                line = "UNREADABLE: " + error;
                status = kProblem;
            } else {
                line = summaryLine(r);
                if (!r.problems.empty()) status = kProblem;
            }
        }
        // The line can hold a link's target or an error text from outside, so it is escaped as a
        // whole. The slot name is built by the program and needs no escaping.
        std::printf("%s  %s\n", name, printableText(line).c_str());
    }
    return status;
}

// The values after the run function are takesTo, takesType and the least and greatest number of
// operands: convert has true, true, 2, 2, and show has false, true, 1, -1. Import takes no --float
// or --fixed, because its text names its own type.
const Command kCommands[] = {
    {"show",
     "usage: synth-program show [--float|--fixed] FILE...\n"
     "\n"
     "Shows every field of each program file by name: its offset, its value in\n"
     "the engine's units and, where a knob shows it, the knob's position as the\n"
     "panel shows it after loading the program. Says which program wrote the file\n"
     "and how that was told, and names every damaged or out-of-range value.\n"
     "\n"
     "  --float, --fixed   read the Sample fields as this number type instead of\n"
     "                     telling it from the data\n"
     "\n"
     "Exit status: 0 no problem in any file, 1 a problem found or a file not read.\n",
     runShow, false, true, 1, -1},
    {"check",
     "usage: synth-program check [--float|--fixed] FILE...\n"
     "\n"
     "Checks that each file is a program the synth loads as written. Prints one\n"
     "line per problem on standard output:\n"
     "  FILE: offset N: FIELD: damaged|changed when loaded|out of range: WHAT\n"
     "'damaged' files are refused by the program; 'changed when loaded' values\n"
     "load as another value, which the line names (the nearest end of a range, or\n"
     "for a waveform or the second-filter switch the code that is safe); 'out of\n"
     "range' values load as they are but no program writes them of its own. A file\n"
     "whose number type cannot be told gets the line 'FILE: number type: ...'.\n"
     "\n"
     "  --float, --fixed   check as a file of this number type\n"
     "\n"
     "Exit status: 0 every file is without problems, 1 otherwise.\n",
     runCheck, false, true, 1, -1},
    {"convert",
     "usage: synth-program convert [--float|--fixed] --to float|fixed IN OUT\n"
     "\n"
     "Writes to OUT the sound of IN for the other program: every Sample field\n"
     "converted with the fixed-point conversions (from float: times 2^20,\n"
     "truncated, saturated at the Q20 limits; to float: times 2^-20 in single\n"
     "precision, exact within -16.0 .. 16.0, which holds every value the programs\n"
     "write), every integer field copied. A damaged IN is refused. OUT is\n"
     "replaced only once the new file is complete.\n"
     "\n"
     "  --to TYPE          the program OUT is for: float or fixed\n"
     "  --float, --fixed   the number type of IN, instead of telling it from the data\n"
     "\n"
     "Exit status: 0 written, 1 IN refused or OUT not written, 2 bad usage.\n",
     runConvert, true, true, 2, 2},
    {"export",
     "usage: synth-program export [--float|--fixed] FILE\n"
     "\n"
     "Writes the program in FILE as text on standard output: a type line, then\n"
     "one field a line, NAME = VALUE, exact (float values with 9 significant\n"
     "digits, fixed values as Q20 raw integers), a comment after '#'. Import\n"
     "gives back the same 208 bytes. A damaged FILE is refused.\n"
     "\n"
     "  --float, --fixed   the number type of FILE, instead of telling it from the data\n"
     "\n"
     "Exit status: 0 written, 1 FILE refused or the text not written, 2 bad usage.\n",
     runExport, false, true, 1, 1},
    {"import",
     "usage: synth-program import --to float|fixed TEXT OUT\n"
     "\n"
     "Writes the program in TEXT (as export writes it; - reads standard input)\n"
     "to the program file OUT for the program given with --to, converting the\n"
     "values when the text holds the other number type. A text with an unknown,\n"
     "missing or repeated field or a bad value is refused with its line number;\n"
     "so is a text longer than 1 MiB, and a TEXT that is not a regular file.\n"
     "OUT is replaced only once the new file is complete.\n"
     "\n"
     "  --to TYPE          the program OUT is for: float or fixed\n"
     "\n"
     "Exit status: 0 written, 1 TEXT refused or OUT not written, 2 bad usage.\n",
     runImport, true, false, 2, 2},
    {"list",
     "usage: synth-program list [--float|--fixed] DIR\n"
     "\n"
     "One line for each of the sixteen slots PRG00.QRB .. PRG15.QRB in DIR: empty,\n"
     "or the number type (float, fixed; 'float?' when most fields say so but not\n"
     "all, 'either' when every Sample field is 0, 'unknown') and a summary of\n"
     "waveforms, filter and delay; damaged files are marked DAMAGED with their\n"
     "first problem, others with their number of problems. A slot that is a\n"
     "symbolic link to nothing is a 'dangling link to TARGET', one that cannot be\n"
     "read (a directory, a FIFO, a device) UNREADABLE; both count as problems.\n"
     "\n"
     "  --float, --fixed   read every slot as this number type\n"
     "\n"
     "Exit status: 0 no slot with a problem, 1 a problem in a slot or DIR not\n"
     "read, 2 bad usage.\n",
     runList, false, true, 1, 1},
};

// These are the words the text form uses in its type line. An unknown name leaves *format
// untouched.
bool formatByName(const std::string& name, SampleFormat* format) {
    if (name == "float") *format = SampleFormat::Float;
    else if (name == "fixed") *format = SampleFormat::Q20;
    else return false;
    return true;
}

// Expects argv to start after the command's name. Options and operands may be mixed in any order;
// the checks on what is missing wait until all arguments have been seen.
int runCommand(const Command& c, int argc, char** argv) {
    std::optional<SampleFormat> type;
    std::optional<SampleFormat> to;
    std::vector<std::string> operands;
    bool optionsEnded = false;
    for (int i = 0; i < argc; ++i) {
        const std::string arg = argv[i];
        // A lone hyphen is an operand, since import uses it for standard input. An empty argument
        // is one too, so it fails later as a path and not as an unknown option.
        if (optionsEnded || arg == "-" || arg.empty() || arg[0] != '-') {
            operands.push_back(arg);
        } else if (arg == "--") {
            // From here on everything is an operand, which is how a file whose name starts with a
            // hyphen can be given.
            optionsEnded = true;
        } else if (arg == "--help") {
            // Help ends the parsing at once, so it works without operands or --to. A bad option
            // before it is still reported first.
            std::fputs(c.help, stdout);
            return kSuccess;
        } else if (c.takesType && (arg == "--float" || arg == "--fixed")) {
            const SampleFormat given = arg == "--float" ? SampleFormat::Float : SampleFormat::Q20;
            // Repeating the same option is harmless and accepted; only a contradiction is refused.
            if (type && *type != given) return usageError(c.name, "--float and --fixed together");
            type = given;
        } else if (c.takesTo && arg == "--to") {
            if (i + 1 >= argc) return usageError(c.name, "--to needs float or fixed");
            // Advancing i consumes the value, so it is not taken for an operand on the next round.
            // When --to is given twice the last one counts.
            const std::string name = argv[++i];
            SampleFormat f;
            if (!formatByName(name, &f)) return usageError(c.name, "--to takes float or fixed, not '" + name + "'");
            to = f;
        } else {
            // Also reached by a known option that this command's row does not allow, such as --to
            // with show.
            return usageError(c.name, "unknown option '" + arg + "'");
        }
    }
    // From here on a command with takesTo can rely on to holding a value.
    if (c.takesTo && !to) return usageError(c.name, "--to float or --to fixed is needed");
    const int n = static_cast<int>(operands.size());
    if (n < c.operandsMin) return usageError(c.name, "too few arguments");
    // A negative maximum means no upper limit, so it must not be compared with n.
    if (c.operandsMax >= 0 && n > c.operandsMax) return usageError(c.name, "too many arguments");
    return c.run(operands, type, to);
}

// Closes standard output, the last thing written: a report or help text
// that could not be written (a full disk, > /dev/full) makes the run fail.
int closeStandardOutput(int status) {
    // The stream's error flag has to be read before fclose, after which stdout may not be used any
    // more.
    const bool failedBefore = std::ferror(stdout) != 0;
    // Cleared so that an errno left by earlier work is not given as the reason for a failed close.
    errno = 0;
    const bool closeFailed = std::fclose(stdout) != 0;
    if (!failedBefore && !closeFailed) return status;
    // If the failure happened in an earlier write, errno no longer tells why, so the message then
    // goes without a reason.
    const std::string reason = closeFailed && errno != 0 ? std::string(": ") + std::strerror(errno) : "";
    message("cannot write standard output" + reason);
    // Overrides even a success, because a report that was not delivered in full must not look like
    // one that was.
    return kProblem;
}

// The tool's whole work; main adds what an allocation failure ends in.
int toolMain(int argc, char** argv) {
    // Bad usage prints only to standard error, so this path does not need to close standard
    // output.
    if (argc < 2) return usageError("", "no command given");
    const std::string command = argv[1];
    if (command == "--help" || command == "-h") {
        std::fputs(kMainHelp, stdout);
        // Even help goes through the closing step, so help text lost to a full disk gives a
        // failing status.
        return closeStandardOutput(kSuccess);
    }
    for (const Command& c : kCommands)
        if (command == c.name) {
            // The tool's name and the command are skipped, so runCommand sees only options and
            // operands.
            const int status = runCommand(c, argc - 2, argv + 2);
            // export has said so itself when its text could not be written.
            if (c.run == runExport && status != kSuccess) return status;
            return closeStandardOutput(status);
        }
    // The empty command name makes the hint point to the main help, since there is no command
    // whose help could be named.
    return usageError("", "unknown command '" + command + "'");
}

}  // namespace

int main(int argc, char** argv) {
    // Ctrl-C or a kill while OUT is written leaves no temporary beside it.
    platform::removeTemporariesOnSignals();
    // Both signal settings are made before a command can start writing. With the file-size signal
    // ignored, a write past the limit fails with an error that can be reported, where the default
    // action would end the process.
    platform::ignoreFileSizeSignal();
    try {
        return toolMain(argc, argv);
    } catch (const std::bad_alloc&) {
        // Unwound on the way here: an OUT being written has lost its
        // temporary, and the file there before stays.
        std::fprintf(stderr, "%s: out of memory while running %s; any file it writes is as it was\n", kToolName,
                     argc >= 2 ? printableText(argv[1]).c_str() : "it");
        // Running out of memory shares the status of other failures, so a calling script needs no
        // extra case for it.
        return kProblem;
    }
}
