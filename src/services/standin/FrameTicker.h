#pragma once
// A stand-in service's own clock: calls tick at the start of every frame while tick asks to go
// on, whatever scene is loaded (the service lives for the run, like an SDK's own thread).
// It rides on the engine's queue; a queued tick lost with its engine is noticed, so Wake works
// again on the next engine.
#include <cstdint>
#include <functional>
#include <memory>

class FrameTicker {
public:
    // tick returns whether it wants another frame.
    explicit FrameTicker(std::function<bool()> tick);
    FrameTicker(const FrameTicker&) = delete;
    FrameTicker& operator=(const FrameTicker&) = delete;

    // Makes sure a tick runs at the start of the next frame.
    void Wake();

private:
    struct Shared {
        std::function<bool()> tick;
        std::uint64_t queued = 0;  // the ticket of the tick waiting in the engine's queue
        std::uint64_t nextTicket = 1;
    };
    static void Queue(const std::shared_ptr<Shared>& shared);
    template <class TicketPtr>
    static void Post(TicketPtr ticket);
    std::shared_ptr<Shared> shared_;
};
