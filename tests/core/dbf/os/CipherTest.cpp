#include "core/dbf/os/Cipher.h"

#include <gtest/gtest.h>

#include <vector>

namespace tarlo::dbf::os {
namespace {

Cipher::Salt saltOf(std::uint8_t b)
{
    Cipher::Salt s;
    s.fill(b);
    return s;
}

std::vector<std::uint8_t> sample(std::size_t n)
{
    std::vector<std::uint8_t> v(n);
    for (std::size_t i = 0; i < n; ++i)
        v[i] = static_cast<std::uint8_t>('A' + i % 26);
    return v;
}

TEST(Cipher, RoundTripsEveryLength)
{
    auto c = Cipher::forPassword("k#r#vbo", saltOf(1));
    for (std::size_t n : {1, 2, 15, 16, 17, 31, 32, 100, 651, 4096}) {
        SCOPED_TRACE(n);
        auto plain = sample(n);
        auto data = plain;
        c->encrypt(42, data.data(), n);
        EXPECT_NE(data, plain);
        c->decrypt(42, data.data(), n);
        EXPECT_EQ(data, plain);
    }
}

TEST(Cipher, EqualPlaintextsDifferByPlaceSaltAndPassword)
{
    auto plain = sample(64);
    auto at = [&](const Cipher &c, std::uint64_t tweak) {
        auto d = plain;
        c.encrypt(tweak, d.data(), d.size());
        return d;
    };
    auto a = Cipher::forPassword("k#r#vbo", saltOf(1));
    auto b = Cipher::forPassword("k#r#vbo", saltOf(2));
    auto c = Cipher::forPassword("other", saltOf(1));
    EXPECT_NE(at(*a, 1), at(*a, 2));
    EXPECT_NE(at(*a, 1), at(*b, 1));
    EXPECT_NE(at(*a, 1), at(*c, 1));
    EXPECT_EQ(at(*a, 1), at(*Cipher::forPassword("k#r#vbo", saltOf(1)), 1)) << "deterministic per key and place";
}

TEST(Cipher, KeyCheckTellsTheRightPassword)
{
    auto right = Cipher::forPassword("k#r#vbo", saltOf(7));
    EXPECT_EQ(right->keyCheck(), Cipher::forPassword("k#r#vbo", saltOf(7))->keyCheck());
    EXPECT_NE(right->keyCheck(), Cipher::forPassword("k#r#vbO", saltOf(7))->keyCheck());
    EXPECT_NE(right->keyCheck(), Cipher::forPassword("k#r#vbo", saltOf(8))->keyCheck());
}

TEST(Cipher, RandomSaltsDiffer)
{
    EXPECT_NE(Cipher::randomSalt(), Cipher::randomSalt());
}

}  // namespace
}  // namespace tarlo::dbf::os
