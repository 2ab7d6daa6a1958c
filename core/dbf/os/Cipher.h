#pragma once
// AES-256 encryption of record data and index pages for tables opened with a password.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>

namespace tarlo::dbf::os {

class Cipher {
public:
    static constexpr std::size_t kSaltSize = 16;
    static constexpr std::size_t kCheckSize = 16;
    using Salt = std::array<std::uint8_t, kSaltSize>;
    using Check = std::array<std::uint8_t, kCheckSize>;

    // Keys for one file: the password is stretched once per process (PBKDF2-HMAC-SHA256, cached),
    // then combined with the file's own random salt, which is cheap per open.
    static std::shared_ptr<const Cipher> forPassword(const std::string &password, const Salt &salt);
    static Salt randomSalt();

    // Starts stretching `password` on another thread, so that a program can do other start-up
    // work meanwhile; the first forPassword() with it waits for the result.
    static void stretchAhead(const std::string &password);

    // While one lives, randomSalt() in this thread takes its salts from `source`: the demo-tree
    // generator draws them from its seed so that two equal runs write equal files.
    class SaltOverride {
    public:
        explicit SaltOverride(std::function<Salt()> source);
        ~SaltOverride();
        SaltOverride(const SaltOverride &) = delete;
        SaltOverride &operator=(const SaltOverride &) = delete;

    private:
        std::function<Salt()> source_;
        std::function<Salt()> *previous_;
    };

    // A value derived from the key and stored in the file header, so that a wrong password is
    // recognised before any data is read.
    Check keyCheck() const;

    // A code over header bytes that only the key can make: a header changed by anyone without
    // the password no longer matches it.
    std::array<std::uint8_t, 32> authenticate(const std::uint8_t *data, std::size_t len) const;

    // Encrypts or decrypts len bytes in place. `tweak` is the record number or page number, so
    // equal plaintexts at different places differ. Any length works: blocks of 16 bytes or more
    // use AES-256-XTS, shorter ones AES-256-CTR.
    void encrypt(std::uint64_t tweak, std::uint8_t *data, std::size_t len) const;
    void decrypt(std::uint64_t tweak, std::uint8_t *data, std::size_t len) const;

    // How many leading 16-byte blocks of a unit of `len` bytes decryptBlocks() can reach: with
    // XTS every block stands alone except the last full one and the tail of a unit whose length
    // is not a multiple of 16 (they share the stolen bytes). None for units under 16 bytes (CTR).
    static std::size_t separableBlocks(std::size_t len);

    // Decrypts only some blocks of many units, for reads that look at a few fields of many
    // records. Unit i is `len` bytes at units + i * stride with tweak firstTweak + i; the blocks
    // numbered in `blocks` (ascending, each below separableBlocks(len)) of every unit go to
    // `out`, blocks.size() * 16 bytes per unit, unit after unit. The units stay as they are.
    // The same bytes as decrypt() gives at those places, at a fraction of the work.
    void decryptBlocks(std::uint64_t firstTweak, const std::uint8_t *units, std::size_t stride, std::size_t count,
                       std::size_t len, std::span<const std::uint16_t> blocks, std::uint8_t *out) const;

    // Encrypts or decrypts `count` units in place, unit i being `len` bytes at units + i * stride
    // with tweak firstTweak + i: the same bytes as encrypt() and decrypt() give unit by unit, in
    // a few passes through the cipher for the whole batch (a block of records read or written
    // together) rather than a set-up per unit.
    void encryptUnits(std::uint64_t firstTweak, std::uint8_t *units, std::size_t stride, std::size_t count,
                      std::size_t len) const;
    void decryptUnits(std::uint64_t firstTweak, std::uint8_t *units, std::size_t stride, std::size_t count,
                      std::size_t len) const;

    ~Cipher();
    struct Keys;

private:
    explicit Cipher(std::unique_ptr<Keys> keys);
    std::unique_ptr<Keys> keys_;
};

}  // namespace tarlo::dbf::os
