#pragma once
// The whole archive memory read block by block (command 30) on the window's
// thread. Events are pumped once before each block so the window stays
// alive; a failed block is asked again until either failure count passes
// its limit over the whole read. One read at a time.
#include <cstdint>
#include <functional>
#include <vector>

namespace korsel {

class ViewerLink;

class ArchiveReader {
public:
    // Failures of each kind a read survives; the next one ends it.
    static constexpr int kFailureLimit = 20;

    enum class Outcome {
        Done,      // the image holds the whole memory
        TxError,   // more than kFailureLimit frames could not be sent
        RxError,   // more than kFailureLimit replies missing or of the wrong size
        Stopped,   // `stopped` said so: the window is closing
        Busy,      // a read was already running; nothing was sent
    };

    struct Events {
        std::function<void()> pump;                  // before each block's first attempt
        std::function<bool()> stopped;               // asked after each pump
        std::function<void(uint32_t bytes)> progress;  // after each block
        std::function<void(int count)> txFailure;    // the count so far, at each failure
        std::function<void(int count)> rxFailure;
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
