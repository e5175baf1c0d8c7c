// SPDX-License-Identifier: GPL-3.0-or-later

#include "standinoptions.h"

#include <charconv>
#include <functional>
#include <map>

// Turns the command line into a StandInOptions value, or into an error text and no value. Two
// tables drive the parsing: one maps a name to a setter that takes the next argument, the other
// maps a flag to an action without a value. Both write into the same local object, so arguments
// take effect in the order given; a repeated --port replaces the earlier one, while accounts add
// up. This usage text is kept by hand, so a new option needs an entry both here and in one of the
// tables.
const char StandInUsage[] =
    "Usage: parcelo-standin [options]\n"
    "  --port N               port on 127.0.0.1 (0: a free one, printed on stdout)\n"
    "  --port-file FILE       also write the port there\n"
    "  --storage DIR          where uploaded files are stored\n"
    "  --discard              parse and count uploads, store nothing\n"
    "  --account NAME:PASS    an account (repeatable)\n"
    "  --user-id ID           the user id of the account given last\n"
    "  --verbose              one line per request on stderr\n"
    "  --request-log FILE     one line per request as it arrives (method, path)\n"
    "Faults and answers:\n"
    "  --refuse-login         every login is answered ERROR\n"
    "  --login-answer TEXT    every login is answered TEXT exactly\n"
    "  --login-answer-size N  every login is answered N bytes\n"
    "  --login-status CODE    status of the login answer\n"
    "  --login-location URL   Location header on the login answer\n"
    "  --post-status CODE     status of the upload answer (default 302)\n"
    "  --post-no-location     the upload answer carries no Location\n"
    "  --post-200             same as --post-status 200 --post-no-location\n"
    "  --location-size N      pad the upload answer's Location to N characters\n"
    "  --drop-after N         drop the connection after N bytes of the file\n"
    "  --retry-after S        the upload answer carries Retry-After: S\n"
    "  --faulty-uploads N     the upload faults above hit the first N uploads only;\n"
    "                         later ones are taken and redirected as usual\n"
    "  --no-result-page       result pages answer 404\n"
    "  --result-text TEXT     result pages answer TEXT exactly\n"
    "  --result-junk N        result pages answer N bytes of binary junk\n"
    "  --result-size N        result pages answer OK and N more bytes\n"
    "  --slow-result MS       result pages send one byte, wait MS, send the rest\n"
    "  --delay MS             wait MS before every answer\n"
    "  --hang                 accept connections and never answer\n"
    "  --no-distribution      404 for size.txt, the update file and the package\n"
    "  --size-text TEXT       body of /size.txt\n"
    "  --update-file FILE     body of the update information file\n";

namespace {

// The type of the field decides what fits: a number too large for it is refused, as are empty text
// and a leading plus sign or blank.
template <typename Number>
bool toNumber(const std::string &text, Number &value)
{
    const char *end = text.data() + text.size();
    auto [rest, failure] = std::from_chars(text.data(), end, value);
    // Parsing stops at the first character that is no digit, so "80x" would pass as 80 without the
    // second condition.
    return failure == std::errc() && rest == end;
}

} // namespace

// error is written only when nothing is returned; on success it keeps what the caller had in it.
std::optional<StandInOptions> ParseStandInOptions(int argc, char **argv, std::string &error)
{
    // Fields whose option is not given keep their defaults. The setters below hold references into
    // this object, so it has to be declared before them.
    StandInOptions o;
    using Setter = std::function<bool(const std::string &)>;
    const auto number = [](auto &field) { return Setter([&field](const std::string &v) { return toNumber(v, field); }); };
    const auto text = [](std::string &field) { return Setter([&field](const std::string &v) { field = v; return true; }); };

    const std::map<std::string, Setter> withValue{
        {"--port", number(o.port)},
        {"--port-file", text(o.portFile)},
        {"--request-log", text(o.requestLog)},
        {"--storage", text(o.storage)},
        {"--account",
         [&o](const std::string &v) {
             // Splits at the first colon, so a password may contain more: "jana:a:b" gives the
             // name "jana" and the password "a:b".
             const auto colon = v.find(':');
             // A name is required, a password is not: "jana:" is taken, while ":x" and "jana" are
             // refused.
             if (colon == std::string::npos || colon == 0)
                 return false;
             // The size is read before the account is added, so the first one gets 4700 and the
             // second 4701, unless --user-id follows.
             o.accounts.push_back({v.substr(0, colon), v.substr(colon + 1), std::to_string(4700 + o.accounts.size())});
             return true;
         }},
        {"--user-id",
         [&o](const std::string &v) {
             // Refers to the account given last, so it is refused as a bad value when no --account
             // came before it.
             if (o.accounts.empty())
                 return false;
             o.accounts.back().userId = v;
             return true;
         }},
        {"--login-answer", [&o](const std::string &v) { o.loginAnswer = v; return true; }},
        {"--login-answer-size", number(o.loginAnswerSize)},
        {"--login-status", number(o.loginStatus)},
        {"--login-location", text(o.loginLocation)},
        {"--post-status", number(o.postStatus)},
        {"--location-size", number(o.locationSize)},
        {"--drop-after", number(o.dropAfter)},
        {"--retry-after", number(o.retryAfter)},
        {"--faulty-uploads", number(o.faultyUploads)},
        {"--result-text", [&o](const std::string &v) { o.resultText = v; return true; }},
        {"--result-junk", number(o.resultJunk)},
        {"--result-size", number(o.resultSize)},
        {"--slow-result", number(o.slowResultMs)},
        {"--delay", number(o.delayMs)},
        {"--size-text", text(o.sizeText)},
        {"--update-file", text(o.updateFile)},
    };
    // --post-200 sets two fields, so its place matters: a later --post-status changes the status,
    // but the Location stays left out.
    const std::map<std::string, std::function<void()>> flags{
        {"--discard", [&o] { o.discard = true; }},
        {"--verbose", [&o] { o.verbose = true; }},
        {"--refuse-login", [&o] { o.refuseLogin = true; }},
        {"--post-no-location", [&o] { o.postNoLocation = true; }},
        {"--post-200", [&o] { o.postStatus = 200; o.postNoLocation = true; }},
        {"--no-result-page", [&o] { o.noResultPage = true; }},
        {"--hang", [&o] { o.hang = true; }},
        {"--no-distribution", [&o] { o.noDistribution = true; }},
    };

    for (int i = 1; i < argc; ++i) {
        const std::string name = argv[i];
        if (const auto flag = flags.find(name); flag != flags.end()) {
            flag->second();
            continue;
        }
        const auto option = withValue.find(name);
        if (option == withValue.end()) {
            error = "unknown option " + name;
            return std::nullopt;
        }
        if (i + 1 >= argc) {
            error = name + " needs a value";
            return std::nullopt;
        }
        // Takes the next argument whatever it looks like: "--login-answer --hang" makes "--hang"
        // the answer and does not set the flag.
        const std::string value = argv[++i];
        if (!option->second(value)) {
            error = "bad value for " + name + ": " + value;
            return std::nullopt;
        }
    }
    // Looks at the port given last, after the whole line is read. 0 is allowed and asks for a free
    // port.
    if (o.port < 0 || o.port > 65535) {
        error = "bad port";
        return std::nullopt;
    }
    return o;
}
