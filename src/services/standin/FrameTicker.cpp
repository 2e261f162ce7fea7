#include "services/standin/FrameTicker.h"

#include "engine/Engine.h"

namespace {
// Forgets the queued tick when the task holding it is dropped unrun (its engine went away).
template <class Shared>
struct Ticket {
    std::weak_ptr<Shared> shared;
    std::uint64_t id;
    ~Ticket() {
        if (auto s = shared.lock(); s && s->queued == id) s->queued = 0;
    }
};
}  // namespace

FrameTicker::FrameTicker(std::function<bool()> tick) : shared_(std::make_shared<Shared>()) {
    shared_->tick = std::move(tick);
}

void FrameTicker::Wake() {
    if (!shared_->queued) Queue(shared_);
}

void FrameTicker::Queue(const std::shared_ptr<Shared>& shared) {
    if (!Engine::Exists()) return;
    // Made apart from the call: the temporary it is copied from must be gone (its destructor
    // looks at `queued`) before Post marks the ticket queued.
    auto ticket = std::make_shared<Ticket<Shared>>(Ticket<Shared>{shared, shared->nextTicket++});
    Post(std::move(ticket));
}

// A tick that asks for another frame goes back in the queue on the same ticket, so a ticker
// running every frame allocates no ticket per frame.
template <class TicketPtr>
void FrameTicker::Post(TicketPtr ticket) {
    auto s = ticket->shared.lock();
    if (!s) return;
    s->queued = ticket->id;
    Engine::Current().Post([ticket = std::move(ticket)]() mutable {
        auto s = ticket->shared.lock();
        if (!s || s->queued != ticket->id) return;
        s->queued = 0;
        if (s->tick() && !s->queued && Engine::Exists()) Post(std::move(ticket));
    });
}
