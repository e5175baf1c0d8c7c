// SPDX-License-Identifier: GPL-3.0-or-later

#include "benchcommandline.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace bench {

// Turns a table of numeric options into a map of checked values. The constructor seeds the map
// with the defaults, parse() overwrites entries from argv, and number() reads them back, so
// parse() has to run before results are read. The usage text and the argument lookup work from the
// same table, and parse() ends the process itself on help or on a mistake.
CommandLine::CommandLine(const char *program, const char *purpose, std::vector<Option> options)
    : program(program), purpose(purpose), options(std::move(options))
{
    for (const Option &option : this->options)
        values[option.name] = option.defaultValue;
}

const CommandLine::Option *CommandLine::find(const std::string &name) const
{
    for (const Option &option : options)
        if (name == option.name)
            return &option;
    return nullptr;
}

std::string CommandLine::usage() const
{
    std::string text = "Usage: " + program;
    for (const Option &option : options)
        text += std::string(" [") + option.name + ' ' + option.value + ']';
    text += "\n" + purpose + "\n\nOptions:\n";
    char line[256];
    for (const Option &option : options) {
        std::snprintf(line, sizeof line, "  %-22s %s (default %g)\n",
                      (std::string(option.name) + ' ' + option.value).c_str(), option.help, option.defaultValue);
        text += line;
    }
    text += "  --help                 this text\n"
            "SIGTERM or SIGINT ends the benchmark; its temporary files are removed either way.\n";
    return text;
}

void CommandLine::parse(int argc, char **argv)
{
    // Does not return, because it exits. The code after each check relies on that: past the lookup
    // below, option is never null.
    const auto mistake = [this](const std::string &message) {
        std::fprintf(stderr, "%s: %s\n%s", program.c_str(), message.c_str(), usage().c_str());
        std::exit(2);
    };
    for (int i = 1; i < argc; ++i) {
        const std::string name = argv[i];
        if (name == "--help" || name == "-h") {
            std::fputs(usage().c_str(), stdout);
            std::exit(0);
        }
        const Option *option = find(name);
        if (!option)
            mistake("unknown argument " + name);
        if (i + 1 >= argc)
            mistake(name + " needs a value");
        // Stepping i here consumes the value, so a value is not taken for an option name.
        const char *text = argv[++i];
        char *stop = nullptr;
        const double value = std::strtod(text, &stop);
        const bool whole = std::strcmp(option->value, "N") == 0;
        // strtod must stop at the terminator, so "12x" is refused, and isfinite rejects "nan" and
        // "inf", which strtod accepts. An "N" option also refuses 2.5 and anything above
        // 2147483647, the largest value integer() can convert.
        if (*text == '\0' || *stop != '\0' || !std::isfinite(value) || value < option->minimum
            || (whole && (value != std::floor(value) || value > 2147483647.0)))
            mistake("bad value for " + name + ": " + text);
        // When an option is repeated, the last value wins.
        values[name] = value;
    }
}

double CommandLine::number(const char *name) const
{
    // A name outside the table yields 0.
    const auto found = values.find(name);
    return found == values.end() ? 0 : found->second;
}

} // namespace bench
