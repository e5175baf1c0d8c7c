// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QString>
#include <QStringList>

// The program's command line, read before any application object exists, so
// that the toolkit never sees the file names: with "--" in front, a file
// named like one of the toolkit's options ("-reverse") is a file.
//
//   parcelo-uploader [--] [FILE|FOLDER]...          the window
//   parcelo-uploader --send [OPTIONS] [--] [PATH]...
//   parcelo-uploader --login NAME | --logout
//   parcelo-uploader --help | --version
//
// Long names may be written with one dash or two, as the toolkit's own are,
// and take their value as the next word or after "=". Short options may be
// combined ("-qv0"), except in a word that spells a long option or one of
// the toolkit's ("-reverse" is the toolkit's option, not "-r -e -v ...").
// The toolkit's options (-platform, -style, -reverse, -session, ...) are
// taken before "--" and handed to the window's application object; any
// other word that begins with a dash is a usage error.
// Used on the main thread before anything else runs.
class CommandLine
{
public:
    enum class Mode {
        Window,     // open the window, or hand the files to the running one
        Send,       // send the paths without a window
        Login,      // store a login for the program folder
        Logout,     // remove the stored login
        Help,       // print the usage on standard output
        Version,    // print the program's name and version
        UsageError, // print the problem on standard error, exit status 2
    };

    // arguments[0] is the program as it was started. Each argument is a
    // path as core/filepath.h carries one, so a name's bytes are kept.
    static CommandLine Parse(const QStringList &arguments);

    Mode mode() const noexcept { return Mode_; }
    // The files and folders, in order, exactly as given.
    const QStringList &paths() const noexcept { return Paths; }
    bool json() const noexcept { return Json; }
    bool quiet() const noexcept { return Quiet; }
    bool verbose() const noexcept { return Verbose; }
    bool dryRun() const noexcept { return DryRun; }
    // The list of further names (--files-from), "-" for standard input;
    // empty when none is given.
    const QString &filesFrom() const noexcept { return FilesFrom; }
    // The list's names are separated by NUL bytes rather than line ends.
    bool nullSeparated() const noexcept { return NullSeparated; }
    // The name of --login.
    const QString &loginName() const noexcept { return LoginName_; }
    // The program and the toolkit's options with their values, for the
    // window's application object.
    const QStringList &toolkitArguments() const noexcept { return Toolkit; }

    // The texts, in the language in force when they are asked for.
    static QString HelpText();
    // The problem of a UsageError, with a pointer to --help.
    QString UsageErrorText() const;

private:
    enum class Problem {
        None,
        UnknownOption,    // Offending: the word as typed
        MissingValue,     // Offending: the option as typed
        UnexpectedValue,  // Offending: the option as typed, without its value
        OptionWithoutSend,
        VerboseWithoutForm,
        NullWithoutList,
        Conflict,         // Offending and Other: two forms that exclude each other
        ArgumentWithLogin,
        SendWithoutPaths,
    };
    void fail(Problem problem, const QString &offending, const QString &other = {});

    Mode Mode_ = Mode::Window;
    QStringList Paths;
    bool Json = false;
    bool Quiet = false;
    bool Verbose = false;
    bool DryRun = false;
    bool NullSeparated = false;
    QString FilesFrom;
    QString LoginName_;
    QStringList Toolkit;
    Problem Problem_ = Problem::None;
    QString Offending;
    QString Other;
};
