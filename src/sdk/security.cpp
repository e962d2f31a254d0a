#include "sdk/security.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <cctype>
#include <cstdio>

namespace {

// A key shorter than this is no key: a host game could not keep such a code secret for long.
constexpr size_t kMinimumKeyLength = 16;
constexpr size_t kCodeLength = 64;  // SHA-256 in hex

// The key is the file's bytes without a trailing line end, so a key written by an editor or by
// `echo` works the same as one written by qarncode. Empty when the file is missing or too short.
std::string ReadKey(const std::string& key_path) {
  std::string key;
  if (FILE* file = std::fopen(key_path.c_str(), "rb")) {
    char buffer[512];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) key.append(buffer, got);
    std::fclose(file);
  }
  while (!key.empty() && (key.back() == '\n' || key.back() == '\r')) key.pop_back();
  if (key.size() < kMinimumKeyLength) {
    OPENSSL_cleanse(key.data(), key.size());
    key.clear();
  }
  return key;
}

std::string HexCode(const std::string& key, const std::string& text) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (!HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()),
            reinterpret_cast<const unsigned char*>(text.data()), text.size(), digest, &length)) {
    return {};
  }
  static const char kHex[] = "0123456789abcdef";
  std::string code;
  for (unsigned int i = 0; i < length; ++i) {
    code += kHex[digest[i] >> 4];
    code += kHex[digest[i] & 0x0F];
  }
  OPENSSL_cleanse(digest, sizeof digest);
  return code;
}

}  // namespace

std::string MakeHandOverCode(const std::string& key_path, const std::string& text) {
  std::string key = ReadKey(key_path);
  if (key.empty()) return {};
  std::string code = HexCode(key, text);
  OPENSSL_cleanse(key.data(), key.size());
  return code;
}

bool CheckHandOverCode(const std::string& key_path, const std::string& text, const std::string& code) {
  // LORD's own arguments (a directory and nothing, or "MBBS") are never a 64-digit code.
  if (code.size() != kCodeLength) return false;
  std::string given;
  for (char c : code) given += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  std::string expected = MakeHandOverCode(key_path, text);
  if (expected.size() != kCodeLength) return false;
  return CRYPTO_memcmp(expected.data(), given.data(), kCodeLength) == 0;
}
