// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QString>
#include <QStringList>

// The program's command line, read before any application object exists, so
// that the toolkit never sees the file names: with "--" in front, a file
// named like one of the toolkit's options ("-reverse") is a file.
//
//   parcelo-uploader [--] [FILE|FOLDER]...          the window
//   parcelo-uploader --send [--json] [--quiet] [--] PATH...
//   parcelo-uploader --help | --version
//
// Long names may be written with one dash or two, as the toolkit's own are.
// The toolkit's options (-platform, -style, -reverse, -session, ...) are
// taken before "--" and handed to the window's application object; any
// other word that begins with a dash is a usage error.
//
// Made on the main thread before any other; read-only afterwards, so any
// thread may read it.
class CommandLine
{
public:
    enum class Mode {
        Window,     // open the window, or hand the files to the running one
        Send,       // send the paths without a window
        Help,       // print the usage on standard output
        Version,    // print the program's name and version
        UsageError, // print the problem on standard error, exit status 2
    };

    // arguments[0] is the program as it was started.
    static CommandLine Parse(const QStringList &arguments);

    Mode mode() const noexcept { return Mode_; }
    // The files and folders, in order, exactly as given.
    const QStringList &paths() const noexcept { return Paths; }
    bool json() const noexcept { return Json; }
    bool quiet() const noexcept { return Quiet; }
    // The program and the toolkit's options with their values, for the
    // window's application object.
    const QStringList &toolkitArguments() const noexcept { return Toolkit; }

    // The texts, in the language in force when they are asked for.
    static QString HelpText();
    // The problem of a UsageError, with a pointer to --help.
    QString UsageErrorText() const;

private:
    enum class Problem { None, Parser, OptionWithoutSend, SendWithoutPaths };

    Mode Mode_ = Mode::Window;
    QStringList Paths;
    bool Json = false;
    bool Quiet = false;
    QStringList Toolkit;
    // Kept to make the problem's text again in the language then in force.
    QStringList Arguments;
    Problem Problem_ = Problem::None;
    QString OffendingOption;
};
