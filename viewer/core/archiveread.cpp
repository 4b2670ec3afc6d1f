#include "archiveread.h"

#include <algorithm>

#include "records.h"
#include "viewerlink.h"

namespace korsel {

namespace {

// Clears the running flag however the read ends, exceptions included.
class Running {
public:
    explicit Running(bool& flag) : flag_(flag) { flag_ = true; }
    ~Running() { flag_ = false; }
    Running(const Running&) = delete;
    Running& operator=(const Running&) = delete;

private:
    bool& flag_;
};

}  // namespace

const char* ArchiveReader::failureText(Outcome o)
{
    switch (o) {
    case Outcome::TxError: return "TX Error";
    case Outcome::RxError: return "RX Error";
    default: return "";
    }
}

// Attempts one block until it arrives whole or a count passes its limit.
// Each attempt writes the request anew: a handler that ran during the pump
// may have used the shared cells.
bool ArchiveReader::readBlock(uint32_t offset, const Events& ev, int& tx, int& rx, Outcome& failed)
{
    for (;;) {
        auto& buf = link_.TxBuf;
        buf[0] = uint8_t(offset);
        buf[1] = uint8_t(offset >> 8);
        buf[2] = uint8_t(offset >> 16);
        buf[3] = uint8_t(offset >> 24);
        buf[4] = link_.BlockSize;
        if (!link_.send(zl::Cmd::ArcRd, 5)) {
            ++tx;
            if (ev.txFailure)
                ev.txFailure(tx);
            if (tx > kFailureLimit) {
                failed = Outcome::TxError;
                return false;
            }
        }
        // A reply of another size than asked would shift every later record:
        // it counts as missing and the block is asked again.
        if (link_.receive(link_.timing.viewerReplyMs) && link_.TxLen == link_.BlockSize)
            return true;
        ++rx;
        if (ev.rxFailure)
            ev.rxFailure(rx);
        if (rx > kFailureLimit) {
            failed = Outcome::RxError;
            return false;
        }
    }
}

ArchiveReader::Result ArchiveReader::read(const Events& ev)
{
    Result result;
    if (running_)
        return result;  // Busy
    Running running(running_);

    const auto now = [&ev] { return ev.now ? ev.now() : Clock::now(); };
    std::vector<uint8_t> image;
    image.reserve(zl::kArchiveSize);
    int tx = 0, rx = 0;
    uint32_t offset = 0, reported = 0;
    auto report = [&] {
        if (ev.progress && offset != reported)
            ev.progress(offset);
        reported = offset;
    };
    bool due = true;  // the first block pumps
    Clock::time_point lastPump;
    while (offset < zl::kArchiveSize) {
        if (due) {
            if (ev.pump)
                ev.pump();
            lastPump = now();
            if (ev.stopped && ev.stopped()) {
                result.outcome = Outcome::Stopped;
                return result;
            }
        }
        link_.BlockSize = uint8_t(std::min<uint32_t>(zl::kArchiveBlockSize, zl::kArchiveSize - offset));
        Outcome failed = Outcome::Done;
        if (!readBlock(offset, ev, tx, rx, failed)) {
            report();  // the bar stays where the read stopped
            result.outcome = failed;
            return result;
        }
        image.insert(image.end(), link_.RxBuf.begin(), link_.RxBuf.begin() + link_.BlockSize);
        const bool first = offset == 0;
        offset += link_.BlockSize;
        due = ev.interval <= std::chrono::milliseconds::zero() || now() - lastPump >= ev.interval;
        if (due || first || offset == zl::kArchiveSize)
            report();
    }
    result.outcome = Outcome::Done;
    result.image = std::move(image);
    return result;
}

}  // namespace korsel
