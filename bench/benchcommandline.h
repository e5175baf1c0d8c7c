// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <map>
#include <string>
#include <vector>

namespace bench {

// A benchmark's options: "--name value" pairs of numbers, each with a
// default. --help prints the usage and ends the process with 0; anything
// unknown or malformed prints the mistake and the usage and ends it with 2,
// before any work starts.
class CommandLine
{
public:
    struct Option
    {
        const char *name;  // "--runs"
        const char *value; // "N" for a whole number, anything else ("S", "MIB") for a number
        double defaultValue;
        double minimum;
        const char *help;
    };

    CommandLine(const char *program, const char *purpose, std::vector<Option> options);

    void parse(int argc, char **argv);

    double number(const char *name) const;
    int integer(const char *name) const { return int(number(name)); }

    std::string usage() const;

private:
    const Option *find(const std::string &name) const;

    std::string program;
    std::string purpose;
    std::vector<Option> options;
    std::map<std::string, double> values;
};

} // namespace bench
