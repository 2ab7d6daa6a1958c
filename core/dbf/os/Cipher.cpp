#include "Cipher.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include <cstring>
#include <future>
#include <map>
#include <mutex>

#include "core/dbf/DbfError.h"

namespace tarlo::dbf::os {

namespace {

constexpr int kPbkdf2Iterations = 200000;
constexpr char kPbkdf2Salt[] = "Tarlo DBF table key v1";
using Key32 = std::array<std::uint8_t, 32>;

thread_local std::function<Cipher::Salt()> *saltSource = nullptr;

[[noreturn]] void cryptoFailure(const char *what)
{
    throw DbfError(ErrorCode::Io, std::string("Encryption failure: ") + what);
}

Key32 stretch(const std::string &password)
{
    Key32 key;
    if (PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()),
                          reinterpret_cast<const unsigned char *>(kPbkdf2Salt), sizeof kPbkdf2Salt - 1,
                          kPbkdf2Iterations, EVP_sha256(), static_cast<int>(key.size()), key.data()) != 1)
        cryptoFailure("PBKDF2");
    return key;
}

// The password stretched once per process; every file's keys derive from it cheaply. A stretch
// started ahead runs on its own thread, and the first open that needs the key waits for it.
std::shared_future<Key32> masterKeyFuture(const std::string &password, std::launch how)
{
    static std::mutex mutex;
    static std::map<std::string, std::shared_future<Key32>> cache;
    std::lock_guard<std::mutex> guard(mutex);
    auto it = cache.find(password);
    if (it != cache.end())
        return it->second;
    std::shared_future<Key32> key = std::async(how, stretch, password).share();
    cache.emplace(password, key);
    return key;
}

Key32 masterKey(const std::string &password)
{
    return masterKeyFuture(password, std::launch::deferred).get();
}

Key32 deriveKey(const Key32 &master, const Cipher::Salt &salt, const char *label)
{
    std::uint8_t msg[Cipher::kSaltSize + 16] = {};
    std::memcpy(msg, salt.data(), salt.size());
    std::size_t labelLen = std::strlen(label);
    std::memcpy(msg + salt.size(), label, labelLen);
    Key32 out;
    unsigned int outLen = 0;
    if (!HMAC(EVP_sha256(), master.data(), static_cast<int>(master.size()), msg, salt.size() + labelLen,
              out.data(), &outLen) || outLen != out.size())
        cryptoFailure("HMAC");
    return out;
}

EVP_CIPHER_CTX *newContext(const EVP_CIPHER *type, const std::uint8_t *key, int enc)
{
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
    std::mutex mutex;

    ~Keys()
    {
        EVP_CIPHER_CTX_free(xtsEncrypt);
        EVP_CIPHER_CTX_free(xtsDecrypt);
        EVP_CIPHER_CTX_free(ctr);
        OPENSSL_cleanse(mac.data(), mac.size());
    }
};

Cipher::Cipher(std::unique_ptr<Keys> keys) : keys_(std::move(keys)) {}
Cipher::~Cipher() = default;

std::shared_ptr<const Cipher> Cipher::forPassword(const std::string &password, const Salt &salt)
{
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

    OPENSSL_cleanse(xtsKey, sizeof xtsKey);
    OPENSSL_cleanse(master.data(), master.size());
    OPENSSL_cleanse(xts1.data(), xts1.size());
    OPENSSL_cleanse(xts2.data(), xts2.size());
    OPENSSL_cleanse(ctr.data(), ctr.size());
    return std::shared_ptr<const Cipher>(new Cipher(std::move(keys)));
}

void Cipher::stretchAhead(const std::string &password)
{
    if (!password.empty())
        masterKeyFuture(password, std::launch::async);
}

Cipher::SaltOverride::SaltOverride(std::function<Salt()> source) : source_(std::move(source)), previous_(saltSource)
{
    saltSource = &source_;
}

Cipher::SaltOverride::~SaltOverride()
{
    saltSource = previous_;
}

Cipher::Salt Cipher::randomSalt()
{
    if (saltSource)
        return (*saltSource)();
    Salt salt;
    if (RAND_bytes(salt.data(), static_cast<int>(salt.size())) != 1)
        cryptoFailure("random salt");
    return salt;
}

Cipher::Check Cipher::keyCheck() const
{
    return keys_->check;
}

std::array<std::uint8_t, 32> Cipher::authenticate(const std::uint8_t *data, std::size_t len) const
{
    std::array<std::uint8_t, 32> out{};
    unsigned int outLen = 0;
    if (!HMAC(EVP_sha256(), keys_->mac.data(), static_cast<int>(keys_->mac.size()), data, len, out.data(), &outLen) ||
        outLen != out.size())
        cryptoFailure("HMAC");
    return out;
}

namespace {

void run(EVP_CIPHER_CTX *ctx, std::uint64_t tweak, std::uint8_t *data, std::size_t len)
{
    std::uint8_t iv[16] = {};
    for (int i = 0; i < 8; ++i)
        iv[i] = static_cast<std::uint8_t>(tweak >> (8 * i));
    if (EVP_CipherInit_ex(ctx, nullptr, nullptr, nullptr, iv, -1) != 1)
        cryptoFailure("IV");
    // XTS must see the whole unit in one update; records and pages are far below INT_MAX.
    int outLen = 0;
    if (EVP_CipherUpdate(ctx, data, &outLen, data, static_cast<int>(len)) != 1)
        cryptoFailure("update");
    int finalLen = 0;
    if (EVP_CipherFinal_ex(ctx, data + outLen, &finalLen) != 1)
        cryptoFailure("final");
}

}  // namespace

void Cipher::encrypt(std::uint64_t tweak, std::uint8_t *data, std::size_t len) const
{
    if (len == 0)
        return;
    std::lock_guard<std::mutex> guard(keys_->mutex);
    run(len >= 16 ? keys_->xtsEncrypt : keys_->ctr, tweak, data, len);
}

void Cipher::decrypt(std::uint64_t tweak, std::uint8_t *data, std::size_t len) const
{
    if (len == 0)
        return;
    std::lock_guard<std::mutex> guard(keys_->mutex);
    run(len >= 16 ? keys_->xtsDecrypt : keys_->ctr, tweak, data, len);
}

}  // namespace tarlo::dbf::os
