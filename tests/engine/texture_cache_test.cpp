// The texture caches: bounded by bytes, oldest first, and letting go of what
// the screens in play stopped using.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/sdl/SdlDraw.h"

namespace {

struct Freed {
    static std::vector<int>& log() {
        static std::vector<int> freed;
        return freed;
    }
    void operator()(int& v) const { log().push_back(v); }
};

using Cache = platform::LruCache<int, Freed>;

} // namespace

TEST(TextureCache, EvictsTheLeastRecentlyUsedPastItsBytes) {
    Freed::log().clear();
    {
        Cache cache(100);
        cache.put(1, 1, 40);
        cache.put(2, 2, 40);
        ASSERT_NE(cache.find(1), nullptr); // 1 is now the newest
        cache.put(3, 3, 40);               // 120 bytes: the oldest (2) goes
        EXPECT_EQ(cache.find(2), nullptr);
        EXPECT_NE(cache.find(1), nullptr);
        EXPECT_EQ(cache.bytes(), 80u);
        EXPECT_EQ(Freed::log(), std::vector<int>{2});

        cache.put(3, 30, 10); // replacing frees the old value and its bytes
        EXPECT_EQ(*cache.find(3), 30);
        EXPECT_EQ(cache.bytes(), 50u);

        cache.put(4, 4, 500); // bigger than the whole cache: kept alone, the rest goes
        EXPECT_EQ(cache.size(), 1u);
        EXPECT_NE(cache.find(4), nullptr);
    }
    EXPECT_EQ(Freed::log().back(), 4); // the destructor frees what is left
}

TEST(TextureCache, LetsGoOfWhatWasNotUsedSinceATick) {
    Freed::log().clear();
    Cache cache(1000);
    cache.setTick(1);
    cache.put(1, 1, 10);
    cache.put(2, 2, 10);
    cache.setTick(2);
    cache.put(3, 3, 10);
    cache.find(1); // still on screen
    cache.setTick(3);
    cache.evictUsedBefore(2);
    EXPECT_EQ(cache.find(2), nullptr);
    EXPECT_NE(cache.find(1), nullptr);
    EXPECT_NE(cache.find(3), nullptr);
    EXPECT_EQ(Freed::log(), std::vector<int>{2});
}

TEST(TextureCache, DigestsTellApartWhatLooksAlike) {
    using platform::KeyDigest;
    const auto key = [](const std::string& name, int w, int h) {
        return KeyDigest{}.add(name).add(static_cast<uint64_t>(w)).add(static_cast<uint64_t>(h)).value;
    };
    EXPECT_EQ(key("1f41d", 64, 64), key("1f41d", 64, 64));
    EXPECT_NE(key("1f41d", 64, 64), key("1f41d", 64, 72));
    EXPECT_NE(key("1f41d", 64, 64), key("1f41e", 64, 64));
    // The length is part of the digest, so moving bytes between fields changes it.
    EXPECT_NE(KeyDigest{}.add("ab").add("c").value, KeyDigest{}.add("a").add("bc").value);
}
