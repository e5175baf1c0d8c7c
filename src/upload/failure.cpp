// SPDX-License-Identifier: GPL-3.0-or-later

#include "upload/failure.h"

#include "core/format.h"
#include "core/translate.h"

namespace {

// The lost answer is handled ahead of the switch, since the plain texts for TimedOut and
// ConnectionLost would hide that the service may hold the file. The texts here know nothing of the
// result page; FailureReason adds that.
QString whatHappened(const Failure &failure)
{
    // The service has the whole file; only what it said of it is missing.
    if (failure.answerLost && (failure.kind == FailureKind::TimedOut || failure.kind == FailureKind::ConnectionLost))
        return failure.kind == FailureKind::TimedOut
                   ? Tr("soubor odeslán celý, služba ale neodpověděla; mohla ho uložit")
                   : Tr("soubor odeslán celý, pak bylo spojení přerušeno; služba ho mohla uložit");
    switch (failure.kind) {
    case FailureKind::None:
        return {};
    case FailureKind::BrokenOff:
        return Tr("přerušeno");
    case FailureKind::ConnectionRefused:
        return Tr("spojení odmítnuto");
    case FailureKind::HostNotFound:
        return Tr("server nenalezen");
    case FailureKind::CannotConnect:
        return Tr("nelze se spojit se serverem");
    // The amount is named only when something went out, so the cast to unsigned never meets a
    // negative number.
    case FailureKind::ConnectionLost:
        // What of the form had gone out when it ended.
        return failure.sent > 0 ? Format(Tr("spojení přerušeno po %s"), {FormatFileSize(uint64_t(failure.sent))})
                                : Tr("spojení přerušeno");
    // Connect, NoAnswer and SlowAnswer have texts of their own; a stall, or a time-out whose limit
    // was not noted, leaves the inner switch for the general one.
    case FailureKind::TimedOut:
        switch (failure.timeOut) {
        case TimeOut::Connect:
            return Tr("nelze se spojit (vypršel časový limit)");
        case TimeOut::NoAnswer:
            return Tr("spojení bylo navázáno, služba neodpověděla");
        case TimeOut::SlowAnswer:
            return Tr("služba odpovídala příliš dlouho");
        case TimeOut::None:
        case TimeOut::Stall:
            break;
        }
        return Tr("vypršel časový limit");
    case FailureKind::ErrorStatus:
        return Format(Tr("HTTP %d"), {failure.status});
    case FailureKind::ProxyRefused:
        return Tr("proxy server nepřijal přihlašovací údaje");
    case FailureKind::ProxyDemanded:
        return Tr("server žádá přihlášení k proxy serveru (HTTP 407), žádný proxy server ale není nastaven");
    case FailureKind::BadAnswer:
        return Tr("nesrozumitelná odpověď služby");
    case FailureKind::NoRedirect:
        return Tr("služba nevrátila adresu souboru");
    case FailureKind::ServiceRefused:
        // The service's own words, where it gave any.
        return failure.detail.isEmpty() ? Tr("služba soubor nepřijala") : failure.detail;
    case FailureKind::RequestNotBuilt:
        return Tr("požadavek nelze sestavit");
    case FailureKind::FileUnreadable:
        return Tr("soubor nelze číst");
    case FailureKind::NotRegularFile:
        return Tr("není to obyčejný soubor");
    case FailureKind::FileChanged:
        return Tr("soubor se při odesílání zkrátil");
    }
    // Reached only by a value outside the enumeration, as each kind above returns.
    return {};
}

} // namespace

bool Unreached(const Failure &failure) noexcept
{
    // A time-out counts only while connecting: with NoAnswer or SlowAnswer the service was
    // reached. Kinds not listed, None among them, give false, so a new kind that means an outage
    // has to be added here.
    switch (failure.kind) {
    case FailureKind::ConnectionRefused:
    case FailureKind::HostNotFound:
    case FailureKind::CannotConnect:
        return true;
    case FailureKind::TimedOut:
        return failure.timeOut == TimeOut::Connect;
    default:
        return false;
    }
}

QString FailureReason(const Failure &failure)
{
    // An empty reason is passed on as it is, so None stays empty even with resultPage set. A
    // refusal keeps the service's own words, because there the page was read. A 503 for the result
    // page, by contrast, becomes the longer sentence with "HTTP 503" in its brackets, which tells
    // the user that the file itself was taken.
    const QString reason = whatHappened(failure);
    // The service has the file; only its result could not be read.
    if (failure.resultPage && !reason.isEmpty() && failure.kind != FailureKind::ServiceRefused)
        return Format(Tr("služba soubor přijala, ale jeho adresu nelze přečíst (stránka s výsledkem: %s)"), {reason});
    return reason;
}
