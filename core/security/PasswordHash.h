#pragma once
// Stored passwords: a salted PBKDF2-HMAC-SHA256 hash in the PHC string form
// "$pbkdf2-sha256$i=<iterations>$<salt>$<hash>" with unpadded standard base64, compared in
// constant time. One implementation for the program, the demo-tree tool and the tests.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace tarlo::security {

inline constexpr int kPasswordIterations = 200000;

// The record of a password with this salt.
std::string passwordRecord(std::string_view password, std::span<const std::uint8_t> salt,
                           int iterations = kPasswordIterations);
// With a fresh random 16-byte salt.
std::string passwordRecord(std::string_view password, int iterations = kPasswordIterations);
// False for a record that is not of that form.
bool passwordMatches(std::string_view password, std::string_view record);

// Bytes from the system's cryptographic generator; throws when none are available.
void randomBytes(unsigned char *out, std::size_t n);

}  // namespace tarlo::security
