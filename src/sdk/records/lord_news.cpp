/*
 * Appends the caller's lines to LOGNOW.TXT in one open and reports success only when each line was
 * written and the file closed well.
 */
#include "sdk/records/lord_news.h"

#include "door/door.h"
#include "sdk/core/log_line.h"
#include "sdk/files/files.h"
#include "sdk/files/text_file.h"

const char* const kLordNewsRule = "`.                                `2-`0=`2-`0=`2-`0=`2-";

bool PostLordNews(std::initializer_list<std::string> lines) {
  std::string path = od_control.info_path + "LOGNOW.TXT";
  SharedFile news = myopen(path, "a+t", SH_DENYRD_WR);
  if (!news) {
    od_printf("ERROR Opening %s\n\r", path.c_str());
    od_log_write("ERROR Opening LOGNOW.TXT");
    return false;
  }
  bool written = true;
  // The write stands left of &&, so a failed line does not keep the later ones from being tried.
  for (const std::string& line : lines) written = write_crlf_line(news.get(), line) && written;
  if (close_file(news) && written) return true;
  od_printf("`bright red`ERROR WRITING %s\n\r", path.c_str());
  log_line("ERROR Writing: %s", path.c_str());
  return false;
}
