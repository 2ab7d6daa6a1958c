#pragma once
// The stored form of a user's password: a salted PBKDF2-HMAC-SHA256 hash in the PHC string
// format, "$pbkdf2-sha256$i=<iterations>$<salt>$<hash>" with unpadded standard base64.

#include <array>
#include <cstdint>
#include <string>

namespace tarlo::mkdemo {

inline constexpr int kPasswordIterations = 200000;

std::string passwordRecord(const std::string &password, const std::array<std::uint8_t, 16> &salt,
                           int iterations = kPasswordIterations);

}  // namespace tarlo::mkdemo
