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
    auto ticket = std::make_shared<Ticket<Shared>>(Ticket<Shared>{shared, shared->nextTicket++});
    shared->queued = ticket->id;
    std::weak_ptr<Shared> weak = shared;
    Engine::Current().Post([weak, ticket] {
        auto s = weak.lock();
        if (!s || s->queued != ticket->id) return;
        s->queued = 0;
        if (s->tick() && !s->queued) Queue(s);
    });
}
