// The host form's hand-over check: HMAC-SHA256 of the hand-over text under a key kept in the module
// directory, compared in constant time.
#pragma once

#include <string>
#include <string_view>

// The key file's name in the module directory.
constexpr const char* kHandOverKeyFile = "HANDOVER.KEY";

// The code the host game passes with a hand-over text (lower-case hex); empty when the key is missing.
std::string MakeHandOverCode(const std::string& key_path, const std::string& text);
// True only when code was made from text with the key in key_path.
bool CheckHandOverCode(const std::string& key_path, const std::string& text, const std::string& code);

// A shared key kept in a file: the file's bytes without a trailing line end; empty when the file is
// missing, not a regular file, or shorter than a key must be. The caller wipes it after use
// (sodium_memzero).
std::string ReadKeyFile(const std::string& key_path);
// HMAC-SHA256 of bytes under key: the 32 raw bytes; empty when the crypto library cannot start.
std::string HmacSha256(const std::string& key, std::string_view bytes);
// Two codes compared in constant time; false when their lengths differ.
bool SameCode(std::string_view a, std::string_view b);
