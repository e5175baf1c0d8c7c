// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

struct SinkAccount
{
    std::string name;
    std::string password;
    std::string userId;
};

// What every connection of the sink shares: the accounts, the result pages
// of the uploads so far and the counts that /stats reports.
class SinkService
{
public:
    // answerDelayMs: how long each upload's answer waits once its form is in.
    explicit SinkService(std::vector<SinkAccount> accounts, int answerDelayMs = 0)
        : answerDelayMs(answerDelayMs), accounts(std::move(accounts))
    {
    }

    // The user id for the name and password, or "ERROR".
    std::string login(const std::string &name, const std::string &password);
    bool knownUser(const std::string &userId) const;

    // The id of a new upload, and the text of its result page.
    uint64_t newId() noexcept { return nextId++; }
    void setResult(uint64_t id, std::string text);
    // The result page of the upload, false when there is none.
    bool result(const std::string &id, std::string &text);

    std::string statsText() const;

    std::atomic<uint64_t> connections{0};
    std::atomic<uint64_t> requests{0};
    std::atomic<uint64_t> logins{0};
    std::atomic<uint64_t> uploads{0};      // POSTs answered with a redirect
    std::atomic<uint64_t> failedForms{0};  // of those, forms without the file part
    std::atomic<uint64_t> fileBytes{0};    // file part bytes of the answered uploads
    std::atomic<uint64_t> bodyBytes{0};    // request body bytes read so far, also of uploads under way
    std::atomic<uint64_t> resultPages{0};  // result pages served
    std::atomic<uint64_t> uploadsUnderWay{0}; // POSTs begun and not yet answered
    std::atomic<uint64_t> mostAtOnce{0};      // the most of them at any moment
    const int answerDelayMs;

private:
    const std::vector<SinkAccount> accounts;
    std::atomic<uint64_t> nextId{1};
    std::mutex resultsMutex;
    std::map<uint64_t, std::string> results;
};

// Serves one connection until the peer closes it or a request cannot be read.
void ServeConnection(SinkService &service, int socket);
