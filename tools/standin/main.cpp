// SPDX-License-Identifier: GPL-3.0-or-later

// parcelo-standin: a small HTTP server on 127.0.0.1 that speaks the service
// protocol and serves the distribution files, for trying the program and for
// its tests.

#include "standinoptions.h"
#include "standinservice.h"

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

namespace {

// Written under a temporary name and renamed, so a reader never sees half a number.
bool writePortFile(const std::string &path, int port)
{
    const std::string temporary = path + ".tmp";
    {
        std::ofstream out(temporary, std::ios::trunc);
        out << port << '\n';
        if (!out.flush())
            return false;
    }
    std::error_code error;
    std::filesystem::rename(temporary, path, error);
    return !error;
}

} // namespace

int main(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "--help") {
            std::cout << StandInUsage;
            return 0;
        }
    }
    std::string error;
    const auto options = ParseStandInOptions(argc, argv, error);
    if (!options) {
        std::cerr << "parcelo-standin: " << error << "\n" << StandInUsage;
        return 2;
    }
    std::signal(SIGPIPE, SIG_IGN);

    StandInService service(*options);
    const int port = service.bind();
    if (port <= 0) {
        std::cerr << "parcelo-standin: cannot listen on 127.0.0.1:" << options->port << '\n';
        return 1;
    }
    std::printf("%d\n", port);
    std::fflush(stdout);
    if (!options->portFile.empty() && !writePortFile(options->portFile, port)) {
        std::cerr << "parcelo-standin: cannot write " << options->portFile << '\n';
        return 1;
    }
    return service.run() ? 0 : 1;
}
