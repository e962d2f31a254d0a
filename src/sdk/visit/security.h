// The host form's hand-over check: HMAC-SHA256 of the hand-over text under a key kept in the module
// directory, compared in constant time.
#pragma once

#include <string>

// The key file's name in the module directory.
constexpr const char* kHandOverKeyFile = "HANDOVER.KEY";

// The code the host game passes with a hand-over text (lower-case hex); empty when the key is missing.
std::string MakeHandOverCode(const std::string& key_path, const std::string& text);
// True only when code was made from text with the key in key_path.
bool CheckHandOverCode(const std::string& key_path, const std::string& text, const std::string& code);
