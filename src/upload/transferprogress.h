// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <atomic>
#include <cstdint>

// The counts of the transfer under way, written by the upload worker inside
// the HTTP client's progress events and read by the window whenever it
// redraws. Writing never waits: the counts are atomics, kept consistent as a
// whole by a sequence number, so a reader never mixes two phases.
class TransferProgress
{
public:
    struct Snapshot
    {
        int64_t FileSize = 0;     // the file being sent; 0 while no file is shown
        int64_t BytesSent = 0;    // moved so far in the current phase
        int64_t PhaseStartNs = 0; // steady clock, when the phase began
        int64_t LastEventNs = 0;  // steady clock, the last progress event
        int64_t BarMaximum = 0;   // the count the phase announced
        int64_t BarPosition = 0;
        uint64_t PhaseEnds = 0; // how many phases have ended so far
        bool PhaseActive = false;
    };

    TransferProgress() = default;
    TransferProgress(const TransferProgress &) = delete;
    TransferProgress &operator=(const TransferProgress &) = delete;

    // The writer's side: one thread only.
    void SetFileSize(int64_t size) noexcept;
    void Begin(int64_t countToMove) noexcept;
    void Progress(int64_t countSoFar) noexcept;
    // Ends the phase: the file is no longer shown, the bar goes back to 0.
    void End() noexcept;

    // Any thread.
    Snapshot Read() const noexcept;

    // A change waits to be drawn. MarkChanged returns true when none was
    // waiting before, so the writer knows to post one notice; the reader
    // clears the mark before it reads.
    bool MarkChanged() noexcept { return !changed.exchange(true, std::memory_order_acq_rel); }
    bool TakeChanged() noexcept { return changed.exchange(false, std::memory_order_acq_rel); }
    bool HasChanged() const noexcept { return changed.load(std::memory_order_acquire); }

private:
    template <typename Change> void write(Change change) noexcept;

    std::atomic<uint64_t> sequence{0};
    std::atomic<int64_t> fileSize{0};
    std::atomic<int64_t> bytesSent{0};
    std::atomic<int64_t> phaseStartNs{0};
    std::atomic<int64_t> lastEventNs{0};
    std::atomic<int64_t> barMaximum{0};
    std::atomic<int64_t> barPosition{0};
    std::atomic<uint64_t> phaseEnds{0};
    std::atomic<bool> phaseActive{false};
    std::atomic<bool> changed{false};
};
