#pragma once
// A busy flag that routines running at once may hold together: each holder adds one while it
// runs and takes it away however it ends (a Hold kept in its frame), and the flag reads set
// while anyone holds it. So the first of two overlapping drops to end does not clear the
// other's flag.
#include <cstdint>
#include <utility>

class BusyCount {
public:
    class Hold {
    public:
        Hold(Hold&& other) noexcept : count_(std::exchange(other.count_, nullptr)), era_(other.era_) {}
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;
        Hold& operator=(Hold&&) = delete;
        ~Hold() { Release(); }
        // Lets go early; a second call does nothing.
        void Release() {
            if (count_ && count_->era_ == era_) --count_->holders_;
            count_ = nullptr;
        }

    private:
        friend class BusyCount;
        explicit Hold(BusyCount& count) : count_(&count), era_(count.era_) {
            ++count.holders_;
            ++count.taken_;
        }
        BusyCount* count_;
        std::uint64_t era_;
    };

    [[nodiscard]] Hold Take() { return Hold(*this); }
    explicit operator bool() const { return holders_ > 0; }
    int Holders() const { return holders_; }
    // How many holds were ever taken: a holder that finds it unchanged at its end ran with no
    // newcomer beside it.
    std::uint64_t TimesTaken() const { return taken_; }

    // Nobody holds it any more (a new run of the game); holds taken before let go of nothing.
    void Reset() {
        holders_ = 0;
        ++era_;
    }

private:
    int holders_ = 0;
    std::uint64_t taken_ = 0;
    std::uint64_t era_ = 0;
};
