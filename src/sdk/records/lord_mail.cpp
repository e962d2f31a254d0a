/*
 * Builds a message in LORD's mail format and appends it to the account's MAIL file.
 * LordMailMessage assembles the text with bare line feeds, and SendLordMail turns these into CR LF
 * before it opens the file, so the exclusive open lasts only for one write and the close. A
 * failure to open or to write goes through ReportFileError and comes back as false.
 */
#include "sdk/records/lord_mail.h"

#include <cinttypes>
#include <cstdio>

#include "door/door.h"
#include "sdk/files/files.h"
#include "sdk/core/log_line.h"

namespace {

constexpr const char* kSeparator =
    "`2=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=\n";

// One code line: LORD's code character and the change, when there is a change.
void add_code(std::string& message, const char* code, long value) {
  // A charm change of -5 gives the line "`}-5"; a change of zero adds no line.
  if (value == 0) return;
  char line[32];
  std::snprintf(line, sizeof line, "`%s%ld\n", code, value);
  message += line;
}

}  // namespace

std::string LordMailMessage(const char* text1, const char* text2, const char* text3, const ActionChanges& changes) {
  std::string message = kSeparator;
  for (const char* text : {text1, text2, text3}) {
    // A null pointer is skipped like an empty text, so a caller may pass either.
    if (text && *text) message += text;
  }
  add_code(message, "}", changes.charm);
  add_code(message, "E", changes.experience);
  add_code(message, "G", changes.gold);
  add_code(message, "b", changes.bank);
  add_code(message, "{", changes.lays);
  add_code(message, "K", changes.kids);
  add_code(message, "M", changes.strength);
  add_code(message, "D", changes.defense);
  add_code(message, ",", changes.forest_fights);
  add_code(message, ":", changes.player_fights);
  message += kSeparator;
  return message;
}

bool SendLordMail(int account, const char* text1, const char* text2, const char* text3, const ActionChanges& changes) {
  std::string path = od_control.info_path + "MAIL" + std::to_string(account) + ".DAT";
  // The mail file is a DOS text file: each line feed goes to the disk as CR LF.
  std::string message;
  for (char c : LordMailMessage(text1, text2, text3, changes)) {
    if (c == '\n') message += '\r';
    message += c;
  }
  SharedFile file = gopen(path, G_TEXT | G_APPEND, SH_DENYRD_WR);
  if (!file) {
    ReportFileError(FileError::kOpening, path);
    return false;
  }
  bool written = std::fwrite(message.data(), 1, message.size(), file.get()) == message.size();
  // close_file stands first so that it runs even after a short write.
  if (close_file(file) && written) return true;
  ReportFileError(FileError::kWriting, path);
  return false;
}
