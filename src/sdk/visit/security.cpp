#include "sdk/visit/security.h"

#include <sodium.h>

#include <cctype>
#include <cstdio>

#include "door/regular_file.h"

namespace {

// A key shorter than this is no key: a host game could not keep such a code secret for long.
constexpr size_t kMinimumKeyLength = 16;
constexpr size_t kCodeLength = 64;  // SHA-256 in hex

// The key is the file's bytes without a trailing line end, so a key written by an editor or by
// `echo` works the same as one written by qarncode. Empty when the file is missing or too short.
std::string read_key(const std::string& key_path) {
  std::string key;
  // Only a regular file holds a key: a FIFO in its place would hold the node in its open.
  if (FILE* file = door::read_regular_file(key_path)) {
    char buffer[512];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) key.append(buffer, got);
    std::fclose(file);
  }
  while (!key.empty() && (key.back() == '\n' || key.back() == '\r')) key.pop_back();
  if (key.size() < kMinimumKeyLength) {
    sodium_memzero(key.data(), key.size());
    key.clear();
  }
  return key;
}

// HMAC-SHA256 takes a key of any length (one longer than a block is hashed first), so every key file
// the host game can read makes the code its own HMAC makes. Empty when the library cannot start.
std::string HexCode(const std::string& key, const std::string& text) {
  std::string digest = HmacSha256(key, text);
  if (digest.empty()) return {};
  char hex[kCodeLength + 1];
  sodium_bin2hex(hex, sizeof hex, reinterpret_cast<const unsigned char*>(digest.data()), digest.size());
  std::string code(hex, kCodeLength);
  sodium_memzero(digest.data(), digest.size());
  return code;
}

}  // namespace

std::string ReadKeyFile(const std::string& key_path) { return read_key(key_path); }

std::string HmacSha256(const std::string& key, std::string_view bytes) {
  if (sodium_init() < 0) return {};
  crypto_auth_hmacsha256_state state;
  unsigned char digest[crypto_auth_hmacsha256_BYTES];
  crypto_auth_hmacsha256_init(&state, reinterpret_cast<const unsigned char*>(key.data()), key.size());
  crypto_auth_hmacsha256_update(&state, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  crypto_auth_hmacsha256_final(&state, digest);
  std::string code(reinterpret_cast<const char*>(digest), sizeof digest);
  sodium_memzero(&state, sizeof state);
  sodium_memzero(digest, sizeof digest);
  return code;
}

bool SameCode(std::string_view a, std::string_view b) {
  return a.size() == b.size() && sodium_memcmp(a.data(), b.data(), a.size()) == 0;
}

std::string MakeHandOverCode(const std::string& key_path, const std::string& text) {
  std::string key = read_key(key_path);
  if (key.empty()) return {};
  std::string code = HexCode(key, text);
  sodium_memzero(key.data(), key.size());
  return code;
}

bool CheckHandOverCode(const std::string& key_path, const std::string& text, const std::string& code) {
  // LORD's own arguments (a directory and nothing, or "MBBS") are never a 64-digit code.
  if (code.size() != kCodeLength) return false;
  std::string given;
  for (char c : code) given += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  std::string expected = MakeHandOverCode(key_path, text);
  if (expected.size() != kCodeLength) return false;
  return sodium_memcmp(expected.data(), given.data(), kCodeLength) == 0;
}
