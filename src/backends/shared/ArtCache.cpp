#include "backends/shared/ArtCache.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <vector>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "backends/shared/Art.h"
#include "backends/shared/FrameKeeping.h"
#include "engine/Log.h"

namespace {
// About five seconds at 60 frames a second.
constexpr std::uint64_t kKeepFrames = 300;
constexpr int kMaxSide = 4096;
// The backdrop is soft, so a quarter of the pixels do, scaled up.
constexpr int kBackdropDivisor = 4;

// Where a picture's name lies picks its place among the recent ones (the key decides).
std::size_t RecentSlot(const std::string& name, int width, int height, std::size_t slots) {
    auto at = reinterpret_cast<std::uintptr_t>(name.data());
    return static_cast<std::size_t>((at >> 3) ^ static_cast<std::uintptr_t>(width * 31 + height)) % slots;
}

#if defined(__GLIBC__)
// Letting go of this many bytes of pictures at once hands the heap's free pages back.
constexpr std::size_t kTrimAfter = 512 * 1024;
#endif
// Every 64 frames is often enough to look for art gone out of use.
constexpr std::uint64_t kSweepEvery = 64;
// More than a played frame ever draws (some 140 at the most) and the Menu's pulsing button
// in all its sizes: a screen that keeps asking for new sizes cannot pile up more.
constexpr std::size_t kMaxPictures = 192;
// New pictures painted in a frame after its first, on a back end that paints on its only
// thread: a tile or two, or one timer bar, some milliseconds on a phone.
constexpr std::size_t kPixelsAFrame = 16384;
// A screen's art is what it draws in its first second (its fade-in, its board dealt), a few
// dozen pictures at most.
constexpr std::uint64_t kLearnFrames = 60;
constexpr std::size_t kMostLearned = 96;

}  // namespace

int ArtCache::BackdropBlock() { return kBackdropDivisor; }
std::size_t ArtCache::MaxPictures() { return kMaxPictures; }
std::size_t ArtCache::PixelsAFrame() { return kPixelsAFrame; }

ArtCache::~ArtCache() {
    for (auto& [key, entry] : entries_) uploader_.Release(entry.texture);
}

template <class Paint>
void* ArtCache::Get(const KeyView& key, Paint paint, bool opaque) {
    auto it = entries_.find(key);
    if (it == entries_.end()) {
        Picture picture(std::get<1>(key), std::get<2>(key));
        paint(picture);
        void* texture = uploader_.Upload(picture, opaque);
        paintedPixels_ += static_cast<std::size_t>(std::get<1>(key)) * static_cast<std::size_t>(std::get<2>(key));
        ++picturesPainted_;
        Key owned{std::string(std::get<0>(key)), std::get<1>(key), std::get<2>(key), std::get<3>(key)};
        it = entries_.emplace(std::move(owned), Entry{texture, 0}).first;
    }
    it->second.lastUsed = frame_;
    return it->second.texture;
}

void* ArtCache::FromRecent(const std::string& name, int width, int height, bool captioned) {
    Recent& r = recent_[RecentSlot(name, width, height, std::size(recent_))];
    if (!r.key || *r.key != KeyView{name, width, height, captioned}) return nullptr;
    r.entry->lastUsed = frame_;
    return r.entry->texture;
}

void ArtCache::Remember(const std::string& name, int width, int height, bool captioned) {
    auto it = entries_.find(KeyView{name, width, height, captioned});
    if (it != entries_.end()) recent_[RecentSlot(name, width, height, std::size(recent_))] = {&it->first, &it->second};
}

void* ArtCache::PaintSprite(const KeyView& key) {
    return Get(key, [&](Picture& picture) {
        const std::string name(std::get<0>(key));
        ArtEntry art = ArtFor(name, std::get<3>(key));
        if (!art.known && reportedUnknown_.insert(name).second)
            Log::Info("Art: no picture for the sprite \"" + name + "\"; it is drawn as a plain panel");
        art.paint(picture);
    });
}

void* ArtCache::Sprite(const std::string& name, int width, int height, bool captioned) {
    width = std::clamp(width, 1, kMaxSide);
    height = std::clamp(height, 1, kMaxSide);
    if (void* texture = FromRecent(name, width, height, captioned)) return texture;
    void* texture = PaintSprite({name, width, height, captioned});
    Remember(name, width, height, captioned);
    return texture;
}

bool ArtCache::Affordable(std::size_t pixels) const {
    // The first frame shows everything it asks for, and a frame paints at least one picture.
    return newSizes_ == NewSizes::Painted || frame_ == 0 || paintedPixels_ == 0 || paintedPixels_ + pixels <= kPixelsAFrame;
}

void ArtCache::Learn(const KeyView& key) {
    if (showing_.empty() || frame_ - showingSince_ >= kLearnFrames || learning_.size() >= kMostLearned) return;
    if (learning_.find(key) == learning_.end())
        learning_.emplace(std::string(std::get<0>(key)), std::get<1>(key), std::get<2>(key), std::get<3>(key));
}

SizedPicture ArtCache::SpriteToDraw(const std::string& name, int width, int height, bool captioned) {
    width = std::clamp(width, 1, kMaxSide);
    height = std::clamp(height, 1, kMaxSide);
    const KeyView key{name, width, height, captioned};
    if (newSizes_ == NewSizes::ScaledWhileChanging && !FromRecent(name, width, height, captioned) &&
        entries_.find(key) == entries_.end()) {
        const bool affordable = Affordable(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
        const bool held = waitedBefore_.find(key) != waitedBefore_.end();
        // A size that holds is the screen's, painted now or not.
        if (held) Learn(key);
        if (!affordable || !held) {
            // The nearest width among the pictures of this art already painted.
            auto first = entries_.lower_bound(KeyView{name, 0, 0, false});
            Entry* nearest = nullptr;
            int w = 0, h = 0;
            for (auto it = first; it != entries_.end() && std::get<0>(it->first) == name; ++it) {
                if (std::get<3>(it->first) != captioned) continue;
                int across = std::get<1>(it->first);
                if (!nearest || std::abs(across - width) < std::abs(w - width)) {
                    nearest = &it->second;
                    w = across;
                    h = std::get<2>(it->first);
                }
            }
            if (nearest || !affordable) waiting_.emplace(name, width, height, captioned);
            if (nearest) {
                nearest->lastUsed = frame_;
                return {nearest->texture, w, h};
            }
            if (!affordable) return {nullptr, width, height};
        }
    }
    Learn(key);
    return {Sprite(name, width, height, captioned), width, height};
}

void ArtCache::Showing(const std::string& screen) {
    if (!showing_.empty() && !learning_.empty()) screens_[showing_] = std::move(learning_);
    learning_.clear();
    showing_ = screen;
    showingSince_ = frame_;
}

bool ArtCache::PaintAhead(const std::string& screen) {
    auto learned = screens_.find(screen);
    if (learned == screens_.end()) return false;
    bool painted = false, left = false;
    for (const Key& key : learned->second) {
        auto it = entries_.find(key);
        if (it != entries_.end()) {
            it->second.lastUsed = frame_;  // ready for when the screen shows
        } else if (painted) {
            left = true;
        } else {
            PaintSprite(KeyLess::View(key));
            painted = true;
        }
    }
    return left;
}

void ArtCache::ForgetScreens() {
    screens_.clear();
    learning_.clear();
    showingSince_ = frame_;
}

BackdropPicture ArtCache::Backdrop(int width, int height) {
    int w = std::clamp(width / kBackdropDivisor, 1, kMaxSide), h = std::clamp(height / kBackdropDivisor, 1, kMaxSide);
    void* texture = Get({"\x01" "backdrop", w, h, false}, PaintBackdrop, true);
    return {texture, w, h};
}

std::size_t ArtCache::Bytes() const {
    std::size_t bytes = 0;
    for (const auto& [key, entry] : entries_) bytes += static_cast<std::size_t>(std::get<1>(key)) * static_cast<std::size_t>(std::get<2>(key)) * 4;
    return bytes;
}

void ArtCache::EndFrame() {
    std::size_t freed = 0;
    std::size_t gone = frame_keeping::LetGo(entries_, frame_, kKeepFrames, kMaxPictures, frame_ % kSweepEvery == 0, [&](auto it) {
        freed += static_cast<std::size_t>(std::get<1>(it->first)) * static_cast<std::size_t>(std::get<2>(it->first)) * 4;
        uploader_.Release(it->second.texture);
    });
    ++frame_;
    paintedPixels_ = 0;
    if (!showing_.empty() && frame_ - showingSince_ == kLearnFrames && !learning_.empty()) {
        screens_[showing_] = std::move(learning_);
        learning_.clear();
    }
    waitedBefore_.swap(waiting_);
    waiting_.clear();
    if (gone > 0)
        for (Recent& r : recent_) r = {};
#if defined(__GLIBC__)
    // Pictures of a screen that has gone (a game-over panel, an ad's page) free megabytes
    // among what stays; without this the heap keeps their pages and RSS steps up with each.
    if (freed >= kTrimAfter) malloc_trim(0);
#else
    (void)freed;  // elsewhere the allocator has no trim of its own
#endif
}
