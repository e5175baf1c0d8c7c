// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct StandInAccount
{
    std::string name;
    std::string password;
    std::string userId;
};

// Everything the command line sets: where to listen and store, the accounts,
// and the answers and faults that tests switch on.
struct StandInOptions
{
    int port = 0;
    std::string portFile;
    std::string storage = "standin-files";
    bool discard = false;
    bool verbose = false;
    std::string requestLog;
    std::vector<StandInAccount> accounts;

    // Login.
    bool refuseLogin = false;
    std::optional<std::string> loginAnswer;
    uint64_t loginAnswerSize = 0;
    int loginStatus = 200;
    std::string loginLocation;

    // Upload.
    int postStatus = 302;
    bool postNoLocation = false;
    uint64_t locationSize = 0;
    int64_t dropAfter = -1;
    int retryAfter = -1;      // seconds for a Retry-After header on the upload answer; none when negative
    int64_t faultyUploads = -1; // the upload faults apply to this many uploads, then none; all when negative

    // Result page.
    bool noResultPage = false;
    std::optional<std::string> resultText;
    uint64_t resultJunk = 0;
    uint64_t resultSize = 0;
    int slowResultMs = 0;

    // Every answer.
    int delayMs = 0;
    bool hang = false;

    // Distribution files.
    bool noDistribution = false;
    std::string sizeText = "2000\r\n";
    std::string updateFile;
};

// Reads the command line; on a mistake returns nothing and fills error.
std::optional<StandInOptions> ParseStandInOptions(int argc, char **argv, std::string &error);

extern const char StandInUsage[];
