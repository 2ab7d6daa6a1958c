#include "core/dbf/os/Cipher.h"

#include "core/dbf/DbfError.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace tarlo::dbf::os {
namespace {

Cipher::Salt saltOf(std::uint8_t b) {
    Cipher::Salt s;
    s.fill(b);
    return s;
}

std::vector<std::uint8_t> sample(std::size_t n) {
    std::vector<std::uint8_t> v(n);
    for (std::size_t i = 0; i < n; ++i) v[i] = static_cast<std::uint8_t>('A' + i % 26);
    return v;
}

TEST(Cipher, RoundTripsEveryLength) {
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

TEST(Cipher, EqualPlaintextsDifferByPlaceSaltAndPassword) {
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

std::string sha256Hex(const std::vector<std::uint8_t> &data) {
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
// are fixed (lengths that end inside a block, exact blocks, records of the sizes tables have, a
// page, and places beyond 2^32).
TEST(Cipher, EncryptsToTheSameBytesAsEverBefore) {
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
        {18, 1, "568caa46d72f94bba572475dd31863b4639de17c855202dded4d625b83c52ede"},
        {47, 2, "0270d563633cc7ec35683f1d05a5a05e4dfa1aa2ce888924db0b9d7cc58e095c"},
        {74, 100003, "6162556bf72bf0494cc94110393717b43d2d6d2b813265e60c05131dff5e2870"},
        {100, 1099511627781, "8c0867ea6891e51ef8011fc1da249d6c66794e193dd19afcb8a2f537689d1fb1"},
        {255, 0, "32c35a0f3adff7f75fd3a448146130e6bb4b0008ce9a3e0f4a4ab0bf9196848d"},
        {511, 77, "ebc7d7547ec7f56a5285f5c27754e7bf892829f265db7494bf54f04bc0bf1cb0"},
        {1010, 4096, "5d2d6f9e054d20c2b6849f09bc641552991d03a3b79b665afe30737d83da7505"},
        {1024, 8589934593, "b8fbccb7ca07ac7b4aabf6e854f47ab5e55fcaefbb9781927c579a608674eda8"},
        {2049, 12, "67154c4cfbe77158bcbeb531430abc39f973e0d2fcd55487cdb7cfc144485822"},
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
TEST(Cipher, AStretchStartedAheadGivesTheSameKeys) {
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
    for (std::thread &t : threads) t.join();
    for (const std::string &d : digests)
        EXPECT_EQ(d, "abdd62e3403de04780b77d9da5ed84c339520eef2e75541bdccc15720aee10f6");
    Cipher::stretchAhead("");  // nothing to stretch
}

// A program that ends while a stretch started ahead is still running (a second start handing over
// to the first within its first second) ends cleanly: OpenSSL's exit clean-up must not free its
// locks under the stretching thread. Each try is a fresh process, since the order of the exit
// handlers is set when a process first uses the cipher. Before the mend they crashed or hung.
TEST(Cipher, AProgramEndingDuringAStretchEndsCleanly) {
    if (const char *delay = std::getenv("TARLO_CIPHER_EXIT_CHILD")) {
        Cipher::stretchAhead("k#r#vbo");
        std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(delay)));
        std::exit(0);
    }
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    int failed = 0;
    for (int attempt = 0; attempt < 24; ++attempt) {
        const std::string delay = std::to_string(attempt % 8);
        pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ::setenv("TARLO_CIPHER_EXIT_CHILD", delay.c_str(), 1);
            ::execl(self.c_str(), self.c_str(), "--gtest_filter=Cipher.AProgramEndingDuringAStretchEndsCleanly",
                    static_cast<char *>(nullptr));
            ::_exit(127);
        }
        // A clean end takes well under a second; one caught in a dead lock is ended after twenty seconds.
        int status = 0;
        pid_t ended = 0;
        for (int waited = 0; waited < 20000 && ended == 0; waited += 10) {
            ended = ::waitpid(pid, &status, WNOHANG);
            if (ended == 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        if (ended == 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
        }
        if (ended != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) ++failed;
    }
    EXPECT_EQ(failed, 0) << "of 24 programs ending during a stretch, crashed or hung";
}

// Blocks decrypted one by one give the bytes a whole decryption gives at the same places, for
// units of every length from 16 to 700 bytes lying in records (a flag byte before each unit),
// at tweaks near zero and far from it, whichever reachable blocks are asked for.
TEST(Cipher, SingleBlocksDecryptAsTheWholeUnitDoes) {
    auto c = Cipher::forPassword("k#r#vbo", saltOf(5));
    constexpr std::size_t kUnits = 3;
    for (std::size_t len = 16; len <= 700; ++len) {
        SCOPED_TRACE(len);
        const std::size_t stride = len + 1;
        const std::uint64_t first = len % 3 == 0 ? (std::uint64_t{1} << 40) + len : len * 7;
        std::vector<std::uint8_t> records(kUnits * stride), plain(kUnits * stride);
        for (std::size_t i = 0; i < records.size(); ++i) plain[i] = static_cast<std::uint8_t>(i * 131 + len);
        records = plain;
        for (std::size_t u = 0; u < kUnits; ++u) c->encrypt(first + u, &records[u * stride + 1], len);
        const std::vector<std::uint8_t> sealed = records;

        const std::size_t reach = Cipher::separableBlocks(len);
        ASSERT_EQ(reach, len % 16 == 0 ? len / 16 : len / 16 - 1);
        std::vector<std::vector<std::uint16_t>> choices(1);
        for (std::size_t b = 0; b < reach; ++b) {
            choices[0].push_back(static_cast<std::uint16_t>(b));  // all of them
            choices.push_back({static_cast<std::uint16_t>(b)});   // each alone
        }
        if (reach > 2) choices.push_back({0, static_cast<std::uint16_t>(reach - 1)});
        for (const auto &blocks : choices) {
            if (blocks.empty()) continue;
            std::vector<std::uint8_t> out(kUnits * blocks.size() * 16);
            c->decryptBlocks(first, records.data() + 1, stride, kUnits, len, blocks, out.data());
            for (std::size_t u = 0; u < kUnits; ++u)
                for (std::size_t b = 0; b < blocks.size(); ++b)
                    ASSERT_EQ(
                        0, std::memcmp(&out[(u * blocks.size() + b) * 16], &plain[u * stride + 1 + blocks[b] * 16], 16))
                        << "unit " << u << " block " << blocks[b] << " of " << blocks.size();
        }
        EXPECT_EQ(records, sealed) << "the units themselves stay encrypted";
    }
}

// A batch of units encrypted or decrypted at once gives, byte for byte, what one call per unit
// gives: every length from 1 to 700 (short CTR units, whole blocks, every stolen tail), units
// lying in records with a flag byte between them that must stay as it is, tweaks near zero and
// above 2^40, batches of one unit up to more than a scan's block, and the same thread's
// batches of other shapes in between (the scratch space is reused).
TEST(Cipher, UnitsInABatchAsOneByOne) {
    auto c = Cipher::forPassword("k#r#vbo", saltOf(6));
    for (std::size_t len = 1; len <= 700; ++len) {
        SCOPED_TRACE(len);
        const std::size_t stride = len + 1;
        const std::size_t count = len % 7 == 0 ? 1 : (len % 5 == 0 ? 150 : 3 + len % 4);
        const std::uint64_t first = len % 3 == 0 ? (std::uint64_t{1} << 40) + len : len * 7;
        std::vector<std::uint8_t> plain(count * stride);
        for (std::size_t i = 0; i < plain.size(); ++i) plain[i] = static_cast<std::uint8_t>(i * 131 + len * 7 + 3);
        std::vector<std::uint8_t> oneByOne = plain;
        for (std::size_t u = 0; u < count; ++u) c->encrypt(first + u, &oneByOne[u * stride + 1], len);

        std::vector<std::uint8_t> batch = plain;
        c->encryptUnits(first, batch.data() + 1, stride, count, len);
        ASSERT_EQ(batch, oneByOne) << "encrypted, " << count << " units";
        c->decryptUnits(first, batch.data() + 1, stride, count, len);
        ASSERT_EQ(batch, plain) << "decrypted, " << count << " units";

        // A batch decrypts what was encrypted one by one, and the other way round.
        std::vector<std::uint8_t> sealed = oneByOne;
        c->decryptUnits(first, sealed.data() + 1, stride, count, len);
        ASSERT_EQ(sealed, plain);
        for (std::size_t u = 0; u < count; ++u) c->encrypt(first + u, &sealed[u * stride + 1], len);
        c->decryptUnits(first, sealed.data() + 1, stride, count, len);
        ASSERT_EQ(sealed, plain);
    }
    // Units packed with no gap, and a batch of none.
    std::vector<std::uint8_t> packed = sample(40 * 33), expect = packed;
    for (std::size_t u = 0; u < 40; ++u) c->decrypt(9 + u, &expect[u * 33], 33);
    c->decryptUnits(9, packed.data(), 33, 40, 33);
    EXPECT_EQ(packed, expect);
    c->decryptUnits(9, packed.data(), 33, 0, 33);
    EXPECT_EQ(packed, expect);
}

// Blocks that share the stolen tail, and any block of a unit under 16 bytes, are out of reach
// and must be decrypted with their whole unit.
TEST(Cipher, BlocksOutOfReachAreRefused) {
    auto c = Cipher::forPassword("k#r#vbo", saltOf(5));
    struct Case {
        std::size_t len;
        std::vector<std::uint16_t> blocks;
    };
    const Case cases[] = {
        {15, {0}}, {17, {0}}, {31, {0}},     {32, {2}},     {33, {1}},
        {48, {3}}, {49, {2}}, {100, {0, 5}}, {100, {2, 1}}, {100, {1, 1}},
    };
    std::vector<std::uint8_t> unit(128), out(64);
    for (const Case &k : cases) {
        SCOPED_TRACE(k.len);
        EXPECT_THROW(c->decryptBlocks(1, unit.data(), k.len, 1, k.len, k.blocks, out.data()), DbfError);
    }
    for (std::size_t len = 0; len < 16; ++len) EXPECT_EQ(Cipher::separableBlocks(len), 0u);
}

TEST(Cipher, KeyCheckTellsTheRightPassword) {
    auto right = Cipher::forPassword("k#r#vbo", saltOf(7));
    EXPECT_EQ(right->keyCheck(), Cipher::forPassword("k#r#vbo", saltOf(7))->keyCheck());
    EXPECT_NE(right->keyCheck(), Cipher::forPassword("k#r#vbO", saltOf(7))->keyCheck());
    EXPECT_NE(right->keyCheck(), Cipher::forPassword("k#r#vbo", saltOf(8))->keyCheck());
}

TEST(Cipher, RandomSaltsDiffer) { EXPECT_NE(Cipher::randomSalt(), Cipher::randomSalt()); }

}  // namespace
}  // namespace tarlo::dbf::os
