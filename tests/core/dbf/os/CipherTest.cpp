#include "core/dbf/os/Cipher.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <cstdio>
#include <string>
#include <thread>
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

std::string sha256Hex(const std::vector<std::uint8_t> &data)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    EVP_Digest(data.data(), data.size(), digest, &len, EVP_sha256(), nullptr);
    std::string hex;
    char two[3];
    for (unsigned int i = 0; i < len; ++i) {
        std::snprintf(two, sizeof two, "%02x", digest[i]);
        hex += two;
    }
    return hex;
}

// Tables written by earlier versions must read back: the bytes each length and place encrypts to
// are fixed (lengths that end inside a block, exact blocks, a record and a page).
TEST(Cipher, EncryptsToTheSameBytesAsEverBefore)
{
    struct Case {
        std::size_t length;
        std::uint64_t tweak;
        const char *sha256;
    };
    const Case cases[] = {
        {1, 3, "265fda17a34611b1533d8a281ff680dc5791b0ce0a11c25b35e11c8e75685509"},
        {15, 3, "87584896f3c495d019821ebb48ae7bdf65fadf160d9c5b2b5585ab7fce44c9a8"},
        {16, 3, "5f6e35b3dd289eee7b898a3d90343c47fcb9b3e6db678c4bdeb32eb6e81ccdf0"},
        {17, 3, "d1a065fe6ffb781683d9a8d3b5e584d637ca363ea61860a5876a95646a221b58"},
        {31, 7, "3a2fdaa7d2bc5acb3fcbb0d8aa1578fb0375f02f08233081c155f7cb94b977d2"},
        {32, 7, "fda3526d37205a820fa7f0a7750fd83d1e0954469003fcfdd0f512600c4c1130"},
        {33, 7, "d4aac84de5a267c0cab96c317261751b6da7a3f82e55e70f061aef23c473de2d"},
        {81, 123456, "abdd62e3403de04780b77d9da5ed84c339520eef2e75541bdccc15720aee10f6"},
        {651, 9, "0e32f7d9896bc8fa8286242920b0f648cd6728c39cc929d3c561e30787f1b33d"},
        {4096, 0, "acbfcf6bc2496680c5f5cfe23b7d8ef4172c5983d31043ca0cc2d0a0096d6d32"},
    };
    auto c = Cipher::forPassword("k#r#vbo", saltOf(5));
    for (const Case &k : cases) {
        SCOPED_TRACE(k.length);
        auto data = sample(k.length);
        c->encrypt(k.tweak, data.data(), data.size());
        EXPECT_EQ(sha256Hex(data), k.sha256);
        c->decrypt(k.tweak, data.data(), data.size());
        EXPECT_EQ(data, sample(k.length));
    }
}

// A stretch started ahead on another thread, and opens on several threads while it runs, give
// the keys a plain open gives: the same bytes as ever for the 81-byte case above.
TEST(Cipher, AStretchStartedAheadGivesTheSameKeys)
{
    const std::string password = "k#r#vbo";
    Cipher::stretchAhead(password);
    Cipher::stretchAhead(password);
    std::vector<std::string> digests(4);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < digests.size(); ++i)
        threads.emplace_back([&, i] {
            auto data = sample(81);
            Cipher::forPassword(password, saltOf(5))->encrypt(123456, data.data(), data.size());
            digests[i] = sha256Hex(data);
        });
    for (std::thread &t : threads)
        t.join();
    for (const std::string &d : digests)
        EXPECT_EQ(d, "abdd62e3403de04780b77d9da5ed84c339520eef2e75541bdccc15720aee10f6");
    Cipher::stretchAhead("");  // nothing to stretch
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
