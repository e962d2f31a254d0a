/*
 * Lays the values od_config_value finds over the defaults of TourneySettings, so a missing keyword
 * leaves its default standing.
 */
#include "tournament/settings.h"

#include <strings.h>

#include <optional>

#include "door/door.h"
#include "sdk/core/module.h"
#include "sdk/core/paths.h"

namespace {

// The whole value must match: "no" counts as off, but "00" or an empty value does not.
bool switched_off(const std::string& value) {
  for (const char* off : {"No", "Off", "False", "0"})
    if (strcasecmp(value.c_str(), off) == 0) return true;
  return false;
}

std::string configuration_directory() {
  const std::string& file = igm().configfile;
  size_t slash = file.find_last_of('/');
  // The cut keeps the slash: "/bbs/x.cfg" gives "/bbs/".
  return slash == std::string::npos ? current_directory() : file.substr(0, slash + 1);
}

}  // namespace

TourneySettings ReadTourneySettings() {
  TourneySettings settings;
  if (std::optional<std::string> news = od_config_value("RecordNews")) settings.record_news = !switched_off(*news);
  if (std::optional<std::string> mail = od_config_value("DethroneMail"))
    settings.dethrone_mail = !switched_off(*mail);
  // A keyword with an empty value is passed over, so bulletin_dir stays empty.
  if (std::optional<std::string> dir = od_config_value("BulletinDir"); dir && !dir->empty())
    settings.bulletin_dir = with_separator(absolute_from(configuration_directory(), *dir));
  return settings;
}
