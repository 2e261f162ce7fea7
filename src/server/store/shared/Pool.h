#pragma once

#include "server/store/shared/StoreErrors.h"

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace server::shared {

// Connections kept for reuse across the server's threads. A lease hands one back when it
// ends unless it was marked broken, so a dropped connection is never handed out again; a
// new one is made when none is idle.
template <typename Connection>
class Pool {
public:
    using Factory = std::function<std::unique_ptr<Connection>()>;

    explicit Pool(Factory make, std::size_t keepIdle = 64) : make_(std::move(make)), keepIdle_(keepIdle) {}

    class Lease {
    public:
        Lease(Pool& pool, std::unique_ptr<Connection> c) : pool_(&pool), c_(std::move(c)) {}
        Lease(Lease&& other) noexcept = default;
        Lease& operator=(Lease&&) = delete;
        ~Lease() {
            if (c_ && !broken_) pool_->giveBack(std::move(c_));
        }
        Connection& operator*() const { return *c_; }
        Connection* operator->() const { return c_.get(); }
        void markBroken() { broken_ = true; }

    private:
        Pool* pool_;
        std::unique_ptr<Connection> c_;
        bool broken_ = false;
    };

    Lease lease() {
        {
            std::lock_guard lock(mutex_);
            if (!idle_.empty()) {
                auto c = std::move(idle_.back());
                idle_.pop_back();
                return Lease(*this, std::move(c));
            }
        }
        return Lease(*this, make_());
    }

    // Runs f on a leased connection; a connection that lost its server is not kept.
    template <typename F>
    decltype(auto) use(F&& f) {
        auto c = lease();
        try {
            return f(*c);
        } catch (const StoreUnreachable&) {
            c.markBroken();
            throw;
        }
    }

    // Drops every idle connection (after the far end restarted, say).
    void clear() {
        std::lock_guard lock(mutex_);
        idle_.clear();
    }

private:
    void giveBack(std::unique_ptr<Connection> c) {
        std::lock_guard lock(mutex_);
        if (idle_.size() < keepIdle_) idle_.push_back(std::move(c));
    }

    Factory make_;
    std::size_t keepIdle_;
    std::mutex mutex_;
    std::vector<std::unique_ptr<Connection>> idle_;
};

} // namespace server::shared
