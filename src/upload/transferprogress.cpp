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

} // namespace

template <typename Change> void TTransferProgress::write(Change change) noexcept
{
    // An odd sequence number tells a reader that a change is half done.
    const uint64_t start = sequence.load(relaxed);
    sequence.store(start + 1, relaxed);
    std::atomic_thread_fence(std::memory_order_release);
    change();
    sequence.store(start + 2, std::memory_order_release);
}

void TTransferProgress::SetFileSize(int64_t size) noexcept
{
    write([&] { fileSize.store(size, relaxed); });
}

void TTransferProgress::Begin(int64_t countToMove) noexcept
{
    const int64_t now = nowNs();
    write([&] {
        phaseStartNs.store(now, relaxed);
        lastEventNs.store(now, relaxed);
        bytesSent.store(0, relaxed);
        barMaximum.store(countToMove, relaxed);
        barPosition.store(0, relaxed);
        phaseActive.store(true, relaxed);
    });
}

void TTransferProgress::Progress(int64_t countSoFar) noexcept
{
    const int64_t now = nowNs();
    write([&] {
        bytesSent.store(countSoFar, relaxed);
        barPosition.store(countSoFar, relaxed);
        lastEventNs.store(now, relaxed);
    });
}

void TTransferProgress::End() noexcept
{
    write([&] {
        fileSize.store(0, relaxed);
        barPosition.store(0, relaxed);
        phaseActive.store(false, relaxed);
        phaseEnds.store(phaseEnds.load(relaxed) + 1, relaxed);
    });
}

TTransferProgress::Snapshot TTransferProgress::Read() const noexcept
{
    Snapshot s;
    for (int attempt = 0;; ++attempt) {
        const uint64_t before = sequence.load(std::memory_order_acquire);
        if (!(before & 1)) {
            s.FileSize = fileSize.load(relaxed);
            s.BytesSent = bytesSent.load(relaxed);
            s.PhaseStartNs = phaseStartNs.load(relaxed);
            s.LastEventNs = lastEventNs.load(relaxed);
            s.BarMaximum = barMaximum.load(relaxed);
            s.BarPosition = barPosition.load(relaxed);
            s.PhaseEnds = phaseEnds.load(relaxed);
            s.PhaseActive = phaseActive.load(relaxed);
            std::atomic_thread_fence(std::memory_order_acquire);
            if (sequence.load(relaxed) == before)
                return s;
        }
        // The writer's stretch is a handful of stores; it is only ever
        // interrupted by the scheduler.
        if (attempt > 64)
            std::this_thread::yield();
    }
}
