#include "Cipher.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <future>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "core/dbf/DbfError.h"

namespace tarlo::dbf::os {

namespace {

constexpr int kPbkdf2Iterations = 200000;
constexpr char kPbkdf2Salt[] = "Tarlo DBF table key v1";
using Key32 = std::array<std::uint8_t, 32>;

thread_local std::function<Cipher::Salt()> *saltSource = nullptr;

[[noreturn]] void cryptoFailure(const char *what) {
    throw DbfError(ErrorCode::Io, std::string("Encryption failure: ") + what);
}

Key32 stretch(const std::string &password) {
    Key32 key;
    if (PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()),
                          reinterpret_cast<const unsigned char *>(kPbkdf2Salt), sizeof kPbkdf2Salt - 1,
                          kPbkdf2Iterations, EVP_sha256(), static_cast<int>(key.size()), key.data()) != 1)
        cryptoFailure("PBKDF2");
    return key;
}

// The password stretched once per process; every file's keys derive from it cheaply. A stretch
// started ahead runs on its own thread, and the first open that needs the key waits for it.
std::shared_future<Key32> masterKeyFuture(const std::string &password, std::launch how) {
    // The cache's futures join their stretching threads when the process ends. OpenSSL frees its
    // locks in an exit handler of its own, registered when it is first set up: set it up here
    // (with its configuration, which the stretch would otherwise load on its thread), before the
    // cache exists, so that its clean-up runs after the cache's (handlers run in reverse order).
    // Otherwise a program that ends during its first second (a second start handing over to the
    // first) frees them under a stretch still running, and crashes or hangs on the way out.
    [[maybe_unused]] static const bool cryptoReady = OPENSSL_init_crypto(OPENSSL_INIT_LOAD_CONFIG, nullptr) == 1;
    static std::mutex mutex;
    static std::map<std::string, std::shared_future<Key32>> cache;
    std::lock_guard<std::mutex> guard(mutex);
    auto it = cache.find(password);
    if (it != cache.end()) return it->second;
    std::shared_future<Key32> key = std::async(how, stretch, password).share();
    cache.emplace(password, key);
    return key;
}

Key32 masterKey(const std::string &password) { return masterKeyFuture(password, std::launch::deferred).get(); }

Key32 deriveKey(const Key32 &master, const Cipher::Salt &salt, const char *label) {
    std::uint8_t msg[Cipher::kSaltSize + 16] = {};
    std::memcpy(msg, salt.data(), salt.size());
    std::size_t labelLen = std::strlen(label);
    std::memcpy(msg + salt.size(), label, labelLen);
    Key32 out;
    unsigned int outLen = 0;
    if (!HMAC(EVP_sha256(), master.data(), static_cast<int>(master.size()), msg, salt.size() + labelLen, out.data(),
              &outLen) ||
        outLen != out.size())
        cryptoFailure("HMAC");
    return out;
}

EVP_CIPHER_CTX *newContext(const EVP_CIPHER *type, const std::uint8_t *key, int enc) {
    EVP_CIPHER_CTX *ctx = EVP_CIPHER_CTX_new();
    if (!ctx || EVP_CipherInit_ex(ctx, type, nullptr, key, nullptr, enc) != 1) {
        EVP_CIPHER_CTX_free(ctx);
        cryptoFailure("cipher set-up");
    }
    return ctx;
}

}  // namespace

// Key schedules are set up once per file; only the IV changes per call, under a mutex because
// the contexts are shared state behind a const interface.
struct Cipher::Keys {
    Check check{};
    Key32 mac{};
    EVP_CIPHER_CTX *xtsEncrypt = nullptr;
    EVP_CIPHER_CTX *xtsDecrypt = nullptr;
    EVP_CIPHER_CTX *ctr = nullptr;
    // The two halves of the XTS key on their own, for decrypting single blocks (decryptBlocks):
    // the data half decrypts, the tweak half encrypts the tweaks.
    EVP_CIPHER_CTX *blockDecrypt = nullptr;
    EVP_CIPHER_CTX *tweakEncrypt = nullptr;
    EVP_CIPHER_CTX *blockEncrypt = nullptr;  // the data half encrypting, for batches of units
    std::mutex mutex;

    ~Keys() {
        EVP_CIPHER_CTX_free(xtsEncrypt);
        EVP_CIPHER_CTX_free(xtsDecrypt);
        EVP_CIPHER_CTX_free(ctr);
        EVP_CIPHER_CTX_free(blockDecrypt);
        EVP_CIPHER_CTX_free(tweakEncrypt);
        EVP_CIPHER_CTX_free(blockEncrypt);
        OPENSSL_cleanse(mac.data(), mac.size());
    }
};

Cipher::Cipher(std::unique_ptr<Keys> keys) : keys_(std::move(keys)) {}
Cipher::~Cipher() = default;

std::shared_ptr<const Cipher> Cipher::forPassword(const std::string &password, const Salt &salt) {
    Key32 master = masterKey(password);
    Key32 xts1 = deriveKey(master, salt, "xts-data");
    Key32 xts2 = deriveKey(master, salt, "xts-tweak");
    Key32 ctr = deriveKey(master, salt, "ctr");
    Key32 check = deriveKey(master, salt, "check");
    Key32 mac = deriveKey(master, salt, "header-mac");

    std::uint8_t xtsKey[64];
    std::memcpy(xtsKey, xts1.data(), 32);
    std::memcpy(xtsKey + 32, xts2.data(), 32);

    auto keys = std::make_unique<Keys>();
    std::memcpy(keys->check.data(), check.data(), keys->check.size());
    keys->mac = mac;
    OPENSSL_cleanse(mac.data(), mac.size());
    keys->xtsEncrypt = newContext(EVP_aes_256_xts(), xtsKey, 1);
    keys->xtsDecrypt = newContext(EVP_aes_256_xts(), xtsKey, 0);
    keys->ctr = newContext(EVP_aes_256_ctr(), ctr.data(), 1);
    keys->blockDecrypt = newContext(EVP_aes_256_ecb(), xts1.data(), 0);
    keys->tweakEncrypt = newContext(EVP_aes_256_ecb(), xts2.data(), 1);
    EVP_CIPHER_CTX_set_padding(keys->blockDecrypt, 0);
    keys->blockEncrypt = newContext(EVP_aes_256_ecb(), xts1.data(), 1);
    EVP_CIPHER_CTX_set_padding(keys->tweakEncrypt, 0);
    EVP_CIPHER_CTX_set_padding(keys->blockEncrypt, 0);

    OPENSSL_cleanse(xtsKey, sizeof xtsKey);
    OPENSSL_cleanse(master.data(), master.size());
    OPENSSL_cleanse(xts1.data(), xts1.size());
    OPENSSL_cleanse(xts2.data(), xts2.size());
    OPENSSL_cleanse(ctr.data(), ctr.size());
    return std::shared_ptr<const Cipher>(new Cipher(std::move(keys)));
}

void Cipher::stretchAhead(const std::string &password) {
    if (!password.empty()) masterKeyFuture(password, std::launch::async);
}

Cipher::SaltOverride::SaltOverride(std::function<Salt()> source) : source_(std::move(source)), previous_(saltSource) {
    saltSource = &source_;
}

Cipher::SaltOverride::~SaltOverride() { saltSource = previous_; }

Cipher::Salt Cipher::randomSalt() {
    if (saltSource) return (*saltSource)();
    Salt salt;
    if (RAND_bytes(salt.data(), static_cast<int>(salt.size())) != 1) cryptoFailure("random salt");
    return salt;
}

Cipher::Check Cipher::keyCheck() const { return keys_->check; }

std::array<std::uint8_t, 32> Cipher::authenticate(const std::uint8_t *data, std::size_t len) const {
    std::array<std::uint8_t, 32> out{};
    unsigned int outLen = 0;
    if (!HMAC(EVP_sha256(), keys_->mac.data(), static_cast<int>(keys_->mac.size()), data, len, out.data(), &outLen) ||
        outLen != out.size())
        cryptoFailure("HMAC");
    return out;
}

namespace {

void run(EVP_CIPHER_CTX *ctx, std::uint64_t tweak, std::uint8_t *data, std::size_t len) {
    std::uint8_t iv[16] = {};
    for (int i = 0; i < 8; ++i) iv[i] = static_cast<std::uint8_t>(tweak >> (8 * i));
    if (EVP_CipherInit_ex(ctx, nullptr, nullptr, nullptr, iv, -1) != 1) cryptoFailure("IV");
    // XTS must see the whole unit in one update; records and pages are far below INT_MAX.
    int outLen = 0;
    if (EVP_CipherUpdate(ctx, data, &outLen, data, static_cast<int>(len)) != 1) cryptoFailure("update");
    int finalLen = 0;
    if (EVP_CipherFinal_ex(ctx, data + outLen, &finalLen) != 1) cryptoFailure("final");
}

}  // namespace

void Cipher::encrypt(std::uint64_t tweak, std::uint8_t *data, std::size_t len) const {
    if (len == 0) return;
    std::lock_guard<std::mutex> guard(keys_->mutex);
    run(len >= 16 ? keys_->xtsEncrypt : keys_->ctr, tweak, data, len);
}

void Cipher::decrypt(std::uint64_t tweak, std::uint8_t *data, std::size_t len) const {
    if (len == 0) return;
    std::lock_guard<std::mutex> guard(keys_->mutex);
    run(len >= 16 ? keys_->xtsDecrypt : keys_->ctr, tweak, data, len);
}

std::size_t Cipher::separableBlocks(std::size_t len) {
    if (len < 16) return 0;
    return len % 16 == 0 ? len / 16 : len / 16 - 1;
}

namespace {

// Whole blocks through an ECB context (no padding), in pieces an int can count.
void ecb(EVP_CIPHER_CTX *ctx, std::uint8_t *data, std::size_t len) {
    constexpr std::size_t kPiece = std::size_t{1} << 24;
    for (std::size_t done = 0; done < len;) {
        const std::size_t n = std::min(kPiece, len - done);
        int outLen = 0;
        if (EVP_CipherUpdate(ctx, data + done, &outLen, data + done, static_cast<int>(n)) != 1 ||
            static_cast<std::size_t>(outLen) != n)
            cryptoFailure("block update");
        done += n;
    }
}

std::uint64_t load64(const std::uint8_t *p) {
    std::uint64_t v;
    std::memcpy(&v, p, 8);
    if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap64(v);
    return v;
}

void store64(std::uint8_t *p, std::uint64_t v) {
    if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap64(v);
    std::memcpy(p, &v, 8);
}

// What the eight bits shifted out at the top come back as at the bottom: b(x) * x^128 reduced
// by x^128 + x^7 + x^2 + x + 1, that is the carry-less product of b and 0x87.
constexpr std::array<std::uint16_t, 256> kFold = [] {
    std::array<std::uint16_t, 256> t{};
    for (unsigned b = 0; b < 256; ++b) {
        unsigned v = 0;
        for (unsigned bit = 0; bit < 8; ++bit)
            if (b & (1u << bit)) v ^= 0x87u << bit;
        t[b] = static_cast<std::uint16_t>(v);
    }
    return t;
}();

// One XTS tweak value as two little-endian halves, multiplied by x^n in GF(2^128).
struct Tweak {
    std::uint64_t lo, hi;
    void times(std::size_t n) {
        for (; n >= 8; n -= 8) {
            const std::uint64_t out = hi >> 56;
            hi = (hi << 8) | (lo >> 56);
            lo = (lo << 8) ^ kFold[out];
        }
        for (; n > 0; --n) {
            const std::uint64_t carry = hi >> 63;
            hi = (hi << 1) | (lo >> 63);
            lo = (lo << 1) ^ (carry * 0x87);
        }
    }
};

}  // namespace

void Cipher::decryptBlocks(std::uint64_t firstTweak, const std::uint8_t *units, std::size_t stride, std::size_t count,
                           std::size_t len, std::span<const std::uint16_t> blocks, std::uint8_t *out) const {
    if (count == 0 || blocks.empty()) return;
    const std::size_t k = blocks.size();
    for (std::size_t b = 0; b < k; ++b)
        if (blocks[b] >= separableBlocks(len) || (b > 0 && blocks[b] <= blocks[b - 1]))
            throw DbfError(ErrorCode::InvalidArgument, "Encryption: block " + std::to_string(blocks[b]) + " of a " +
                                                           std::to_string(len) + "-byte unit is out of reach");
    // Every unit's first tweak value at once, then every chosen block at once: one pass through
    // the cipher per batch rather than per record.
    std::vector<std::uint8_t> tweaks(count * 16, 0);
    for (std::size_t i = 0; i < count; ++i) store64(&tweaks[i * 16], firstTweak + i);
    std::vector<Tweak> masks(count * k);
    std::lock_guard<std::mutex> guard(keys_->mutex);
    ecb(keys_->tweakEncrypt, tweaks.data(), tweaks.size());
    for (std::size_t i = 0; i < count; ++i) {
        Tweak t{load64(&tweaks[i * 16]), load64(&tweaks[i * 16 + 8])};
        std::size_t at = 0;
        const std::uint8_t *unit = units + i * stride;
        for (std::size_t b = 0; b < k; ++b) {
            t.times(blocks[b] - at);
            at = blocks[b];
            masks[i * k + b] = t;
            const std::uint8_t *c = unit + std::size_t{blocks[b]} * 16;
            std::uint8_t *o = out + (i * k + b) * 16;
            store64(o, load64(c) ^ t.lo);
            store64(o + 8, load64(c + 8) ^ t.hi);
        }
    }
    ecb(keys_->blockDecrypt, out, count * k * 16);
    for (std::size_t j = 0; j < count * k; ++j) {
        std::uint8_t *o = out + j * 16;
        store64(o, load64(o) ^ masks[j].lo);
        store64(o + 8, load64(o + 8) ^ masks[j].hi);
    }
}

namespace {

// Scratch space of a batch, kept per thread: a block of records is read many times a second.
struct UnitScratch {
    std::vector<std::uint8_t> tweaks;  // each unit's first tweak value, then ECB'd in place
    std::vector<std::uint8_t> work;    // the blocks of a pass, masked, gathered in order
    std::vector<Tweak> masks;          // the mask of each gathered block
    std::vector<std::uint8_t *> to;    // where each gathered block goes back
};

thread_local UnitScratch unitScratch;

void xorMask(std::uint8_t *out, const std::uint8_t *in, const Tweak &t) {
    store64(out, load64(in) ^ t.lo);
    store64(out + 8, load64(in + 8) ^ t.hi);
}

void runUnits(Cipher::Keys &keys, bool encrypt, std::uint64_t firstTweak, std::uint8_t *units, std::size_t stride,
              std::size_t count, std::size_t len) {
    if (count == 0 || len == 0) return;
    if (len < 16) {
        // Short units are CTR streams, one per unit.
        std::lock_guard<std::mutex> guard(keys.mutex);
        for (std::size_t i = 0; i < count; ++i) run(keys.ctr, firstTweak + i, units + i * stride, len);
        return;
    }
    const std::size_t full = len / 16, tail = len % 16;
    UnitScratch &s = unitScratch;
    s.tweaks.assign(count * 16, 0);
    for (std::size_t i = 0; i < count; ++i) store64(&s.tweaks[i * 16], firstTweak + i);
    s.work.resize(count * full * 16);
    s.masks.resize(count * full);
    s.to.resize(count * full);
    std::lock_guard<std::mutex> guard(keys.mutex);
    ecb(keys.tweakEncrypt, s.tweaks.data(), s.tweaks.size());
    EVP_CIPHER_CTX *const blocks = encrypt ? keys.blockEncrypt : keys.blockDecrypt;
    // First pass: every full block; a stealing unit's last full block with the tweak value its
    // direction takes first.
    std::size_t g = 0;
    for (std::size_t i = 0; i < count; ++i) {
        std::uint8_t *unit = units + i * stride;
        Tweak t{load64(&s.tweaks[i * 16]), load64(&s.tweaks[i * 16 + 8])};
        for (std::size_t j = 0; j < full; ++j, ++g) {
            Tweak mask = t;
            if (tail != 0 && j + 1 == full && !encrypt) mask.times(1);  // T_m for the steal's first half
            s.masks[g] = mask;
            s.to[g] = unit + j * 16;
            xorMask(&s.work[g * 16], unit + j * 16, mask);
            t.times(1);
        }
    }
    ecb(blocks, s.work.data(), g * 16);
    for (std::size_t k = 0; k < g; ++k) xorMask(s.to[k], &s.work[k * 16], s.masks[k]);
    if (tail == 0) return;
    // Second pass: each unit's tail, completed by the stolen bytes, into its last full block.
    for (std::size_t i = 0; i < count; ++i) {
        std::uint8_t *unit = units + i * stride;
        std::uint8_t *last = unit + (full - 1) * 16;  // the first half's result
        std::uint8_t *rest = unit + full * 16;        // the short tail
        std::uint8_t joined[16];
        std::memcpy(joined, rest, tail);
        std::memcpy(joined + tail, last + tail, 16 - tail);
        std::memcpy(rest, last, tail);
        // The other tweak value: T_(m-1) when decrypting, T_m when encrypting.
        Tweak mask{load64(&s.tweaks[i * 16]), load64(&s.tweaks[i * 16 + 8])};
        mask.times(encrypt ? full : full - 1);
        s.masks[i] = mask;
        xorMask(&s.work[i * 16], joined, mask);
    }
    ecb(blocks, s.work.data(), count * 16);
    for (std::size_t i = 0; i < count; ++i)
        xorMask(units + i * stride + (full - 1) * 16, &s.work[i * 16], s.masks[i]);
}

}  // namespace

// XTS by its definition (IEEE 1619), over the two halves of the key: tweak values T_j of unit
// i are E_K2(firstTweak + i) times x^j; block j is D_K1(C_j ^ T_j) ^ T_j (E_K1 to encrypt). A
// unit whose length is not a multiple of 16 steals: its last full block goes through with the
// next tweak value when decrypting (its own when encrypting), gives the short tail its bytes,
// and the tail, completed by the rest of them, goes through with the other tweak value into
// the last full block's place. Every block of the batch that stands alone, and the first half
// of each steal, is one pass through the cipher; the second half of the steals is another.
void Cipher::encryptUnits(std::uint64_t firstTweak, std::uint8_t *units, std::size_t stride, std::size_t count,
                          std::size_t len) const {
    runUnits(*keys_, true, firstTweak, units, stride, count, len);
}

void Cipher::decryptUnits(std::uint64_t firstTweak, std::uint8_t *units, std::size_t stride, std::size_t count,
                          std::size_t len) const {
    runUnits(*keys_, false, firstTweak, units, stride, count, len);
}

}  // namespace tarlo::dbf::os
