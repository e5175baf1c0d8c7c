// SPDX-License-Identifier: GPL-3.0-or-later

#include "upload/transferprogress.h"

#include <chrono>
#include <thread>

namespace {

int64_t nowNs() noexcept
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

constexpr auto relaxed = std::memory_order_relaxed;
// The counts are stored with release and loaded with acquire: a reader that
// sees one new count also sees the odd sequence number stored before it, so
// no fences are needed (and a thread sanitizer can follow the ordering).
constexpr auto publish = std::memory_order_release;
constexpr auto take = std::memory_order_acquire;

} // namespace

template <typename Change> void TransferProgress::write(Change change) noexcept
{
    // An odd sequence number tells a reader that a change is half done.
    const uint64_t start = sequence.load(relaxed);
    sequence.store(start + 1, relaxed);
    change();
    sequence.store(start + 2, std::memory_order_release);
}

void TransferProgress::SetFileSize(int64_t size) noexcept
{
    write([&] { fileSize.store(size, publish); });
}

void TransferProgress::Begin(int64_t countToMove) noexcept
{
    const int64_t now = nowNs();
    write([&] {
        phaseStartNs.store(now, publish);
        lastEventNs.store(now, publish);
        bytesSent.store(0, publish);
        barMaximum.store(countToMove, publish);
        barPosition.store(0, publish);
        phaseActive.store(true, publish);
    });
}

void TransferProgress::Progress(int64_t countSoFar) noexcept
{
    const int64_t now = nowNs();
    write([&] {
        bytesSent.store(countSoFar, publish);
        barPosition.store(countSoFar, publish);
        lastEventNs.store(now, publish);
    });
}

void TransferProgress::End() noexcept
{
    write([&] {
        fileSize.store(0, publish);
        barPosition.store(0, publish);
        phaseActive.store(false, publish);
        phaseEnds.store(phaseEnds.load(relaxed) + 1, publish);
    });
}

TransferProgress::Snapshot TransferProgress::Read() const noexcept
{
    Snapshot s;
    for (int attempt = 0;; ++attempt) {
        const uint64_t before = sequence.load(std::memory_order_acquire);
        if (!(before & 1)) {
            s.FileSize = fileSize.load(take);
            s.BytesSent = bytesSent.load(take);
            s.PhaseStartNs = phaseStartNs.load(take);
            s.LastEventNs = lastEventNs.load(take);
            s.BarMaximum = barMaximum.load(take);
            s.BarPosition = barPosition.load(take);
            s.PhaseEnds = phaseEnds.load(take);
            s.PhaseActive = phaseActive.load(take);
            if (sequence.load(relaxed) == before)
                return s;
        }
        // The writer's stretch is a handful of stores; it is only ever
        // interrupted by the scheduler.
        if (attempt > 64)
            std::this_thread::yield();
    }
}
