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
    ReportFileError(FileError::kOpening, path);
    return false;
  }
  bool written = true;
  for (const std::string& line : lines) written = write_crlf_line(news.get(), line) && written;
  if (close_file(news) && written) return true;
  ReportFileError(FileError::kWriting, path);
  return false;
}
