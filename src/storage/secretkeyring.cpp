// SPDX-License-Identifier: GPL-3.0-or-later

#include "storage/secretkeyring.h"

#include <libsecret/secret.h>
#include <sodium.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>

namespace {

const SecretSchema *passwordSchema()
{
    static const SecretSchema schema = [] {
        SecretSchema s{};
        s.name = "parcelo-uploader.Password";
        s.flags = SECRET_SCHEMA_NONE;
        s.attributes[0] = {"entry", SECRET_SCHEMA_ATTRIBUTE_STRING};
        s.attributes[1] = {"folder", SECRET_SCHEMA_ATTRIBUTE_STRING};
        return s;
    }();
    return &schema;
}

std::atomic<int> abandoned{0};

// After a call was given up, the service is taken as absent for a while: a
// bus that stalls once stalls the next call too, and the load or save would
// otherwise wait once per password.
constexpr std::chrono::seconds RestAfterStall{30};
std::atomic<std::chrono::steady_clock::rep> lastStall{0};
std::atomic<bool> stalledOnce{false};

bool resting()
{
    if (abandoned.load() > 0)
        return true;
    if (!stalledOnce.load())
        return false;
    const auto since = std::chrono::steady_clock::now().time_since_epoch().count() - lastStall.load();
    return std::chrono::steady_clock::duration(since) < RestAfterStall;
}

// One call's data, shared by the caller and the thread, so that a thread
// given up on never touches anything the caller has freed.
struct Call
{
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    bool givenUp = false;
    GCancellable *cancellable = g_cancellable_new();

    std::string entry;
    std::string folder;
    std::string secret; // the password, in or out
    bool answered = false;
    bool found = false;

    Call() = default;
    Call(const Call &) = delete;
    Call &operator=(const Call &) = delete;
    ~Call()
    {
        sodium_memzero(secret.data(), secret.size());
        g_object_unref(cancellable);
    }
};

// The shared session bus connection must not end the process when the bus
// goes away, which is what GLib does by default.
void keepRunningWhenTheBusEnds(GCancellable *cancellable)
{
    if (GDBusConnection *bus = g_bus_get_sync(G_BUS_TYPE_SESSION, cancellable, nullptr)) {
        g_dbus_connection_set_exit_on_close(bus, FALSE);
        g_object_unref(bus);
    }
}

// Reports, without the message: errors could quote what was asked.
bool succeeded(GError *error)
{
    if (!error)
        return true;
    g_error_free(error);
    return false;
}

void lookupBody(Call &call)
{
    GError *error = nullptr;
    gchar *password = secret_password_lookup_nonpageable_sync(passwordSchema(), call.cancellable, &error, "entry",
                                                              call.entry.c_str(), "folder", call.folder.c_str(),
                                                              nullptr);
    call.answered = succeeded(error);
    if (password) {
        call.found = true;
        call.secret = password;
        secret_password_free(password);
    }
}

void storeBody(Call &call)
{
    const std::string label = "Parcelo Uploader (" + call.entry + ", " + call.folder + ")";
    GError *error = nullptr;
    const gboolean stored =
        secret_password_store_sync(passwordSchema(), SECRET_COLLECTION_DEFAULT, label.c_str(), call.secret.c_str(),
                                   call.cancellable, &error, "entry", call.entry.c_str(), "folder",
                                   call.folder.c_str(), nullptr);
    call.answered = succeeded(error) && stored;
}

void removeBody(Call &call)
{
    GError *error = nullptr;
    secret_password_clear_sync(passwordSchema(), call.cancellable, &error, "entry", call.entry.c_str(), "folder",
                               call.folder.c_str(), nullptr);
    call.answered = succeeded(error);
}

// Runs the body on its own thread; false when it did not end in time.
bool runBounded(const std::shared_ptr<Call> &call, void (*body)(Call &))
{
    if (resting())
        return false;
    try {
        std::thread([call, body] {
            keepRunningWhenTheBusEnds(call->cancellable);
            body(*call);
            bool givenUp;
            {
                std::lock_guard<std::mutex> hold(call->mutex);
                call->done = true;
                givenUp = call->givenUp;
            }
            call->finished.notify_all();
            if (givenUp)
                --abandoned;
        }).detach();
    } catch (const std::system_error &) {
        return false;
    }
    std::unique_lock<std::mutex> hold(call->mutex);
    if (call->finished.wait_for(hold, SecretKeyring::AnswerTimeout, [&call] { return call->done; }))
        return true;
    call->givenUp = true;
    ++abandoned;
    lastStall = std::chrono::steady_clock::now().time_since_epoch().count();
    stalledOnce = true;
    g_cancellable_cancel(call->cancellable);
    return false;
}

std::shared_ptr<Call> newCall(const QString &entry, const QString &folder)
{
    auto call = std::make_shared<Call>();
    call->entry = entry.toStdString();
    call->folder = folder.toStdString();
    return call;
}

} // namespace

SecretKeyring::SecretKeyring(QString programFolder) : folder(std::move(programFolder)) {}

int SecretKeyring::abandonedCalls() noexcept
{
    return abandoned.load();
}

std::optional<QString> SecretKeyring::lookup(const QString &entry) const
{
    const auto call = newCall(entry, folder);
    if (!runBounded(call, lookupBody) || !call->answered || !call->found)
        return std::nullopt;
    return QString::fromStdString(call->secret);
}

bool SecretKeyring::store(const QString &entry, const QString &password) const
{
    const auto call = newCall(entry, folder);
    QByteArray bytes = password.toUtf8();
    call->secret.assign(bytes.constData(), size_t(bytes.size()));
    sodium_memzero(bytes.data(), size_t(bytes.size()));
    return runBounded(call, storeBody) && call->answered;
}

bool SecretKeyring::remove(const QString &entry) const
{
    const auto call = newCall(entry, folder);
    return runBounded(call, removeBody) && call->answered;
}
