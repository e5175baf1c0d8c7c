// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "standinoptions.h"

#include <httplib.h>

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>

// The routes of the stand-in: the login, the upload with its result pages
// and downloads, the registration page and the distribution files.
class StandInService
{
public:
    explicit StandInService(StandInOptions options);

    // Binds to 127.0.0.1 (port 0: a free one); returns the port or -1.
    int bind();
    // Serves until the process ends.
    bool run();

private:
    void routes();
    void login(const httplib::Request &req, httplib::Response &res);
    void upload(const httplib::Request &req, httplib::Response &res, const httplib::ContentReader &reader);
    // The upload's answer: the status, Retry-After where asked for, and the
    // Location of the result page of the upload id (none for an empty one).
    void answerUpload(httplib::Response &res, int status, bool faulty, const std::string &id);
    void resultPage(const httplib::Request &req, httplib::Response &res);
    void download(const httplib::Request &req, httplib::Response &res);
    void distributionFile(httplib::Response &res, const std::string &body, const char *type);
    bool knownUser(const std::string &userId) const;
    std::string hostOf(const httplib::Request &req) const;
    void logRequest(const httplib::Request &req);

    StandInOptions o;
    httplib::Server server;
    int port = -1;
    std::atomic<uint64_t> nextUpload{1};
    std::atomic<int64_t> uploadsSeen{0};
    std::mutex resultsMutex;
    std::map<std::string, std::string> results; // upload id -> result page text
    std::mutex requestLogMutex;
};
