// What the caller's terminal is: asked once at the start of a visit with Device Attributes (ESC[c), the
// answer taken out of the keys. Terminals of the cterm family answer ESC[=67;84;101;114;109;...c (the
// letters of its name), VT102-class terminals ESC[?6c and their successors ESC[?62;...c and up: all of
// them delete and insert characters in a line, so game frames may shift a strip sideways. ANSI.SYS and
// most BBS terminals do not answer at all, and keep frames without shifts.
#include <cctype>
#include <string>
#include <vector>

#include "door/door.h"
#include "door/kit.h"

namespace door {
namespace {

// How long after the question an answer that has come in part is waited for before its bytes count
// as keys (a lone Escape typed then must not wait for ever).
constexpr int64_t kAnswerWaitMs = 3000;
constexpr int kCtermName[] = {67, 84, 101, 114, 109};  // "CTerm"
// VT220 and later name their conformance level in the first number: 62 to 69.
constexpr int kLevelTwo = 62, kHighestLevel = 69;
constexpr int kVt102 = 6;

enum class Match { No, Part, Whole };

// Whether `bytes` from `at` begin an answer: ESC [ then '?' or '=', digits and ';', and the final 'c'.
// Whole gives its length in `length`.
Match answer_at(const std::string& bytes, size_t at, size_t& length) {
  static const char kStart[] = {'\x1b', '['};
  size_t i = at;
  for (char expected : kStart) {
    if (i == bytes.size()) return Match::Part;
    if (bytes[i++] != expected) return Match::No;
  }
  if (i == bytes.size()) return Match::Part;
  if (bytes[i] != '?' && bytes[i] != '=') return Match::No;
  for (++i; i < bytes.size(); ++i) {
    char c = bytes[i];
    if (c == 'c') {
      length = i + 1 - at;
      return Match::Whole;
    }
    if (!std::isdigit(static_cast<unsigned char>(c)) && c != ';') return Match::No;
  }
  return Match::Part;
}

std::vector<int> numbers_of(const std::string& answer) {
  std::vector<int> numbers{0};
  for (size_t i = 3; i + 1 < answer.size(); ++i) {
    if (answer[i] == ';')
      numbers.push_back(0);
    else
      numbers.back() = std::min(numbers.back() * 10 + (answer[i] - '0'), 9999);
  }
  return numbers;
}

// The answer names a terminal of the cterm family.
bool names_cterm(const std::string& answer) {
  if (answer[2] != '=') return false;
  std::vector<int> numbers = numbers_of(answer);
  if (numbers.size() < std::size(kCtermName)) return false;
  for (size_t k = 0; k < std::size(kCtermName); ++k)
    if (numbers[k] != kCtermName[k]) return false;
  return true;
}

// The terminal named in the answer deletes and inserts characters in a line.
bool has_row_shifts(const std::string& answer) {
  if (answer[2] == '=') return names_cterm(answer);
  std::vector<int> numbers = numbers_of(answer);
  return numbers[0] == kVt102 || (numbers[0] >= kLevelTwo && numbers[0] <= kHighestLevel);
}

void take_answer(const std::string& answer) {
  Kit& k = kit();
  if (!k.terminal_asked) return;
  if (!od_control.row_shifts_configured && has_row_shifts(answer)) od_control.user_row_shifts = true;
  if (!od_control.margins_configured && names_cterm(answer)) od_control.user_margins = true;
}

bool awaiting_answer() {
  Kit& k = kit();
  return k.terminal_asked && kit_clock().monotonic_ms() < k.answer_until_ms;
}

}  // namespace

std::string without_terminal_answers(const char* data, size_t length) {
  Kit& k = kit();
  std::string bytes = k.answer_part + std::string(data, length);
  k.answer_part.clear();
  std::string keys;
  for (size_t at = 0; at < bytes.size();) {
    size_t answer_length = 0;
    Match match = bytes[at] == '\x1b' ? answer_at(bytes, at, answer_length) : Match::No;
    if (match == Match::Whole) {
      take_answer(bytes.substr(at, answer_length));
      at += answer_length;
    } else if (match == Match::Part && awaiting_answer()) {
      k.answer_part = bytes.substr(at);  // the rest of the answer is on its way
      break;
    } else {
      keys += bytes[at++];
    }
  }
  return keys;
}

void release_answer_part() {
  Kit& k = kit();
  if (k.answer_part.empty() || awaiting_answer()) return;
  std::string keys;
  keys.swap(k.answer_part);
  kit_take_bytes(keys.data(), keys.size());
}

}  // namespace door

void od_ask_terminal() {
  door::Kit& k = door::kit();
  // A sysop who set RowShifts is not asked about (a terminal then has margins only by the Margins setting).
  if (od_control.row_shifts_configured || door::graphics() != door::Graphics::Ansi) return;
  door::emit(std::string("\x1b[c"));
  k.terminal_asked = true;
  k.answer_until_ms = door::kit_clock().monotonic_ms() + door::kAnswerWaitMs;
}
