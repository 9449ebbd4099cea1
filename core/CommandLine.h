#pragma once

#include <QStringList>

#include <optional>

class QCommandLineOption;
class QCommandLineParser;

// The command line as each of Avelin's programs reads it: -h/--help, --help-all and
// -V/--version; -v is --verbose, as in the tools its users know. A wrong call is
// told in German, with the way to the help, and ends with exit code 2.
namespace CommandLine {

// The help and version options. Made once Qt's German texts are installed: the help
// options take their words when they are added.
void addStandardOptions(QCommandLineParser& parser);
// -v, --verbose, with the program's own description.
QCommandLineOption verboseOption(const QString& description);
// Parses the arguments. For a wrong call, or positional arguments where the program
// takes none, what is wrong, in German.
std::optional<QString> parse(QCommandLineParser& parser, const QStringList& arguments, bool takesArguments);
// Whether the call asks only for the help or the version.
bool onlyPrints(const QCommandLineParser& parser);
// Answers --help, --help-all and --version, if asked, by printing and ending the program.
void answerHelpOrVersion(QCommandLineParser& parser);

} // namespace CommandLine
