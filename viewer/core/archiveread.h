#pragma once
// The whole archive memory read block by block (command 30) on the window's
// thread. Events are pumped before the first block and then every few tens
// of milliseconds between blocks, so the window stays alive without paying
// for a pump per block; a failed block is asked again until either failure
// count passes its limit over the whole read. One read at a time.
#include <chrono>
#include <cstdint>
#include <functional>
#include <vector>

namespace korsel {

class ViewerLink;

class ArchiveReader {
public:
    // Failures of each kind a read survives; the next one ends it.
    static constexpr int kFailureLimit = 20;
    // How often a read pumps events and reports its progress.
    static constexpr std::chrono::milliseconds kPumpInterval{25};
    using Clock = std::chrono::steady_clock;

    enum class Outcome {
        Done,     // the image holds the whole memory
        TxError,  // more than kFailureLimit frames could not be sent
        RxError,  // more than kFailureLimit replies missing or of the wrong size
        Stopped,  // `stopped` said so: the window is closing
        Busy,     // a read was already running; nothing was sent
    };

    struct Events {
        // Before the first block, then before the next block once `interval`
        // has passed since the last pump; never between attempts of a block.
        std::function<void()> pump;
        std::function<bool()> stopped;  // asked after each pump
        // The bytes read so far: after the first block, before each later
        // pump, after the last block and where a failure ends the read.
        std::function<void(uint32_t bytes)> progress;
        std::function<void(int count)> txFailure;  // the count so far, at each failure
        std::function<void(int count)> rxFailure;
        // Zero pumps and reports before and after every block.
        std::chrono::milliseconds interval = kPumpInterval;
        std::function<Clock::time_point()> now;  // empty: the steady clock
    };

    struct Result {
        Outcome outcome = Outcome::Busy;
        std::vector<uint8_t> image;  // zl::kArchiveSize bytes when Done, else empty
    };

    explicit ArchiveReader(ViewerLink& link) : link_(link) {}

    bool running() const { return running_; }
    Result read(const Events& events);

    // "TX Error" or "RX Error"; empty for the other outcomes.
    static const char* failureText(Outcome o);

private:
    bool readBlock(uint32_t offset, const Events& ev, int& tx, int& rx, Outcome& failed);

    ViewerLink& link_;
    bool running_ = false;
};

}  // namespace korsel
