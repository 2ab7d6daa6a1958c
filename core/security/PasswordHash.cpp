/*
 * Turns a password into a self-describing text record and checks a password against such a record.
 * Making a record derives a hash from password, salt and iteration count and joins the parts with
 * "$". Checking takes the same parts out of the record, derives the hash again and compares the
 * two. A malformed record gives false, while a failure of the crypto library throws.
 */
#include "core/security/PasswordHash.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <array>
#include <charconv>
#include <optional>
#include <stdexcept>
#include <vector>

namespace tarlo::security {

namespace {

constexpr std::string_view kScheme = "$pbkdf2-sha256$i=";

std::string base64(const unsigned char *data, std::size_t length) {
    // Four characters for every three bytes begun: 16 bytes need 24 characters, 22 once the "="
    // signs are dropped. EVP_EncodeBlock also writes a closing NUL, which lands on the string's
    // own terminator.
    std::string out(4 * ((length + 2) / 3), '\0');
    const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char *>(out.data()), data, static_cast<int>(length));
    out.resize(static_cast<std::size_t>(n));
    while (!out.empty() && out.back() == '=') out.pop_back();
    return out;
}

std::optional<std::vector<unsigned char>> unbase64(std::string_view text) {
    // EVP_DecodeBlock accepts only whole groups of four characters, so the padding dropped by
    // base64() is put back first.
    std::string padded(text);
    while (padded.size() % 4 != 0) padded += '=';
    std::vector<unsigned char> out(padded.size() / 4 * 3 + 1);
    const int n = EVP_DecodeBlock(out.data(), reinterpret_cast<const unsigned char *>(padded.data()),
                                  static_cast<int>(padded.size()));
    if (n < 0) return std::nullopt;
    // The decoder counts padding as zero bytes. For a 16-byte salt, 22 characters are padded to 24
    // and decode to 18 bytes; taking off the 2 added signs leaves 16.
    out.resize(static_cast<std::size_t>(n) - (padded.size() - text.size()));
    return out;
}

std::array<unsigned char, 32> derive(std::string_view password, const unsigned char *salt, std::size_t saltLength,
                                     int iterations) {
    std::array<unsigned char, 32> hash{};
    if (PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()), salt, static_cast<int>(saltLength),
                          iterations, EVP_sha256(), static_cast<int>(hash.size()), hash.data()) != 1)
        throw std::runtime_error("PBKDF2 failed");
    return hash;
}

}  // namespace

void randomBytes(unsigned char *out, std::size_t n) {
    if (RAND_bytes(out, static_cast<int>(n)) != 1) throw std::runtime_error("No random numbers are available");
}

std::string passwordRecord(std::string_view password, std::span<const std::uint8_t> salt, int iterations) {
    const auto hash = derive(password, salt.data(), salt.size(), iterations);
    return std::string(kScheme) + std::to_string(iterations) + "$" + base64(salt.data(), salt.size()) + "$" +
           base64(hash.data(), hash.size());
}

std::string passwordRecord(std::string_view password, int iterations) {
    std::array<std::uint8_t, 16> salt{};
    // A fresh salt for each record makes two records of the same password differ.
    randomBytes(salt.data(), salt.size());
    return passwordRecord(password, salt, iterations);
}

bool passwordMatches(std::string_view password, std::string_view record) {
    if (!record.starts_with(kScheme)) return false;
    record.remove_prefix(kScheme.size());
    const std::size_t a = record.find('$');
    // After the prefix is removed, a is the end of the iteration count and b the end of the salt;
    // the hash runs from b to the end of the record.
    const std::size_t b = a == std::string_view::npos ? a : record.find('$', a + 1);
    if (b == std::string_view::npos) return false;
    int iterations = 0;
    const auto r = std::from_chars(record.data(), record.data() + a, iterations);
    // The number must fill the whole field, so "200000x" is refused. The upper limit bounds how
    // long one check can take.
    if (r.ec != std::errc() || r.ptr != record.data() + a || iterations < 1 || iterations > 10'000'000) return false;
    const auto salt = unbase64(record.substr(a + 1, b - a - 1));
    const auto stored = unbase64(record.substr(b + 1));
    // The comparison below reads 32 bytes from both sides, so a stored hash of another length must
    // be refused here.
    if (!salt || !stored || stored->size() != 32) return false;
    // The count comes from the record, so records made with a count other than the present default
    // still match.
    const auto hash = derive(password, salt->data(), salt->size(), iterations);
    return CRYPTO_memcmp(hash.data(), stored->data(), hash.size()) == 0;
}

}  // namespace tarlo::security
