#pragma once
// The program's commands, run without windows: kxarchive COMMAND [options] [arguments].
// Every command is one row of CommandLine::Commands(): its words, arguments, options and the
// function that runs it. The parser, --help, the usage and the manual page kxarchive(1) are all
// made from that table, so a command added there is documented everywhere at once.
// Messages go to the standard streams. Exit codes: 0 done, 1 failed (the reason on the standard
// error), 2 a command line that names no command, an unknown option or a missing argument.
#include <QCommandLineOption>
#include <QList>
#include <QStringList>

#include <cstdio>

class QCommandLineParser;

namespace CommandLine {

enum TExit { Done = 0, Failed = 1, Usage = 2 };

struct TArgument {
    QString Name; // as the usage shows it: "目录"
    QString Description;
    bool Optional = false; // the last ones only; the command's Run tells when it is wanted
};

// Whether an option must be given; neighbouring OneOf options form a group of which exactly one
// is given ("--pdf FILE | --xlsx FILE").
enum class TNeed { Optional, Required, OneOf };

struct TOption {
    QCommandLineOption Option;
    TNeed Need = TNeed::Optional;
};

struct TCommand {
    QString Name;    // "backup", or words ("audit verify")
    QString Summary; // one line
    QList<TArgument> Arguments; // in this order, required ones first
    QList<TOption> Options;
    QStringList Notes; // further paragraphs of --help and the manual
    bool Paints = false; // draws pages: runs with a (windowless) GUI application
    // Runs with the parsed command line; the positional arguments are the command's own (its
    // words left out), their count already checked.
    int (*Run)(const QCommandLineParser &parser) = nullptr;
};

const QList<TCommand> &Commands();
// The command the arguments (program name left out) begin with; null when none.
const TCommand *Find(const QStringList &arguments);

QString Version();
// "kxarchive backup 目录 [--keep 份数]"
QString Synopsis(const TCommand &command);
// The whole usage: every command and the general options.
QString UsageText();
// One command's --help.
QString HelpText(const TCommand &command);
// The manual page kxarchive(1) in man(7) form.
QString ManPage();

// DataPath and AppPath from the alias; the database itself may be missing (a restore brings it).
// Without them (report: the reason on the standard error) false.
bool FindDataFolder(bool report = true);

// Writes text and a line end to stream; returns code.
int Say(FILE *stream, const QString &text, int code);

} // namespace CommandLine

// True when the program was started as a command, not as windows: any argument but a file (the
// designer opens the template file named first) or an option of the window system.
bool IsCommandLine(int argc, char *argv[]);
// True when that command draws pages (it needs fonts and a paint device, no window).
bool CommandLinePaints(int argc, char *argv[]);
int RunCommandLine(const QStringList &arguments);
