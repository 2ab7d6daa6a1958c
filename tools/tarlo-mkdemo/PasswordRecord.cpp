/*
 * Derives a PBKDF2 hash from a password and its 16-byte salt, then joins iteration count, salt and
 * hash into one line of text through a shared base64 helper.
 */
#include "tools/tarlo-mkdemo/PasswordRecord.h"

#include <openssl/evp.h>

#include <stdexcept>

namespace tarlo::mkdemo {

namespace {

std::string base64(const unsigned char *data, int length)
{
    // Sixteen salt bytes give 24 characters, cut to 22 without padding; the 32 hash bytes give 44,
    // cut to 43.
    std::string out(static_cast<std::size_t>(4 * ((length + 2) / 3)), '\0');
    const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char *>(out.data()), data, length);
    out.resize(static_cast<std::size_t>(n));
    while (!out.empty() && out.back() == '=')
        out.pop_back();
    return out;
}

}  // namespace

std::string passwordRecord(const std::string &password, const std::array<std::uint8_t, 16> &salt, int iterations)
{
    unsigned char hash[32];
    // OpenSSL returns 1 on success, so anything else throws before an unfilled hash can be
    // encoded.
    if (PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()), salt.data(),
                          static_cast<int>(salt.size()), iterations, EVP_sha256(), sizeof hash, hash) != 1)
        throw std::runtime_error("PBKDF2 failed");
    return "$pbkdf2-sha256$i=" + std::to_string(iterations) + "$" +
           base64(salt.data(), static_cast<int>(salt.size())) + "$" + base64(hash, sizeof hash);
}

}  // namespace tarlo::mkdemo
