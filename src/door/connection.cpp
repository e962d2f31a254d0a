// Which connection a visit runs on: standard input and output (a terminal, a pipe, or an inetd socket),
// or a socket descriptor the BBS handed over, named by a door option, the environment or DOOR32.SYS.
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "door/connection.h"
#include "door/door.h"
#include "door/link.h"
#include "door/regular_file.h"

namespace door {
namespace {

constexpr size_t kDoor32LineMax = 256;

struct Option {
  const char* name;
  std::string OdConnectionSettings::*field;
};
const Option kOptions[] = {
    {"--socket", &OdConnectionSettings::socket},
    {"--door32", &OdConnectionSettings::door32},
    {"--telnet", &OdConnectionSettings::telnet},
};

// "--name value" or "--name=value" at argv[at]; the arguments it takes (0 when it is no such option).
int match_option(int argc, char** argv, int at, const Option& option, std::string& value) {
  size_t length = std::strlen(option.name);
  const char* word = argv[at];
  if (std::strncmp(word, option.name, length) != 0) return 0;
  if (word[length] == '=') {
    value = word + length + 1;
    return 1;
  }
  if (word[length] != '\0') return 0;
  if (at + 1 >= argc) {
    value.clear();
    return -1;
  }
  value = argv[at + 1];
  return 2;
}

// A descriptor number as written: digits only, within an int.
bool parse_descriptor(const std::string& text, int& fd) {
  if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos) return false;
  fd = std::atoi(text.c_str());
  return true;
}

bool is_open(int fd) { return fcntl(fd, F_GETFD) != -1; }

bool line_number(const std::string& text, long& number) {
  std::string digits = text;
  while (!digits.empty() && (digits.back() == ' ' || digits.back() == '\t')) digits.pop_back();
  size_t first = digits.find_first_not_of(" \t");
  if (first == std::string::npos) return false;
  digits.erase(0, first);
  if (digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string::npos) return false;
  number = std::atol(digits.c_str());
  return true;
}

}  // namespace

int take_connection_options(int argc, char** argv, OdConnectionSettings& settings, std::string& error) {
  int at = 1;
  while (at < argc) {
    int taken = 0;
    for (const Option& option : kOptions) {
      std::string value;
      taken = match_option(argc, argv, at, option, value);
      if (taken < 0) {
        error = std::string(option.name) + " needs a value";
        return -1;
      }
      if (taken > 0) {
        settings.*option.field = value;
        break;
      }
    }
    if (taken == 0) break;  // the first argument that is no option of the kit's
    at += taken;
  }
  // What follows the options moves up to argv[1].
  int kept = 1;
  for (int i = at; i < argc; ++i) argv[kept++] = argv[i];
  argv[kept] = nullptr;
  return kept;
}

void take_connection_environment(OdConnectionSettings& settings) {
  struct Variable {
    const char* name;
    std::string OdConnectionSettings::*field;
  };
  static const Variable kVariables[] = {
      {"QARNAIR_SOCKET", &OdConnectionSettings::socket},
      {"QARNAIR_DOOR32", &OdConnectionSettings::door32},
      {"QARNAIR_TELNET", &OdConnectionSettings::telnet},
  };
  for (const Variable& variable : kVariables) {
    const char* value = std::getenv(variable.name);
    if (value && *value && (settings.*variable.field).empty()) settings.*variable.field = value;
  }
}

// The drop file a setting names. BBSes on Linux write it as door32.sys, those from DOS as DOOR32.SYS: a
// name that is not there is tried in the other case, and a directory is looked into for either.
std::string door32_path(const std::string& named) {
  if (is_regular_file(named)) return named;
  struct stat info;
  if (::stat(named.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
    std::string dir = named.back() == '/' ? named : named + "/";
    return is_regular_file(dir + "door32.sys") ? dir + "door32.sys" : dir + "DOOR32.SYS";
  }
  size_t slash = named.rfind('/');
  size_t name_at = slash == std::string::npos ? 0 : slash + 1;
  for (int (*change)(int) : {::tolower, ::toupper}) {
    std::string other = named;
    for (size_t i = name_at; i < other.size(); ++i) other[i] = static_cast<char>(change(static_cast<unsigned char>(other[i])));
    if (is_regular_file(other)) return other;
  }
  return named;
}

bool read_door32(const std::string& named, Door32& door32, std::string& error) {
  std::string path = door32_path(named);
  std::FILE* file = read_regular_file(path);
  if (!file) {
    error = "cannot read the drop file " + path;
    return false;
  }
  std::string lines[2];
  for (std::string& line : lines) {
    int c;
    while ((c = std::fgetc(file)) != EOF && c != '\n') {
      if (c != '\r' && line.size() < kDoor32LineMax) line += static_cast<char>(c);
    }
  }
  std::fclose(file);
  long type = 0;
  long handle = 0;
  if (!line_number(lines[0], type) || type > 2) {
    error = path + ": line 1 must say 0 (local), 1 (serial) or 2 (telnet)";
    return false;
  }
  if (type != 0 && (!line_number(lines[1], handle) || handle > INT_MAX)) {
    error = path + ": line 2 must hold the connection's descriptor";
    return false;
  }
  door32.type = static_cast<int>(type);
  door32.handle = static_cast<int>(handle);
  return true;
}

bool resolve_connection(const OdConnectionSettings& settings, OdConnection& connection, std::string& error) {
  connection = OdConnection{};
  if (!settings.telnet.empty()) {
    if (strcasecmp(settings.telnet.c_str(), "on") == 0) {
      connection.telnet = OdTelnet::kOn;
    } else if (strcasecmp(settings.telnet.c_str(), "off") == 0) {
      connection.telnet = OdTelnet::kOff;
    } else if (strcasecmp(settings.telnet.c_str(), "auto") != 0) {
      error = "telnet must be on, off or auto, not " + settings.telnet;
      return false;
    }
  }
  bool serial = false;
  if (!settings.socket.empty()) {
    if (!parse_descriptor(settings.socket, connection.fd)) {
      error = "the socket must be a descriptor number, not " + settings.socket;
      return false;
    }
  } else if (!settings.door32.empty()) {
    Door32 door32;
    if (!read_door32(settings.door32, door32, error)) return false;
    if (door32.type == 0) return true;  // a local visit: the terminal on standard input and output
    connection.fd = door32.handle;
    serial = door32.type == 1;
  } else {
    return true;
  }
  if (!is_open(connection.fd)) {
    error = "descriptor " + std::to_string(connection.fd) + " is not open in this program";
    return false;
  }
  if (!serial && !is_socket(connection.fd)) {
    error = "descriptor " + std::to_string(connection.fd) + " is not a socket";
    return false;
  }
  // A serial line carries the caller's bytes as they are; a socket carries telnet.
  if (connection.telnet == OdTelnet::kAuto) connection.telnet = serial ? OdTelnet::kOff : OdTelnet::kOn;
  return true;
}

bool speaks_telnet(const OdConnection& connection) {
  switch (connection.telnet) {
    case OdTelnet::kOn: return true;
    case OdTelnet::kOff: return false;
    case OdTelnet::kAuto: break;
  }
  return is_tcp_socket(connection.fd >= 0 ? connection.fd : 0);
}

}  // namespace door

int od_connection_options(int argc, char** argv, std::string& error) {
  OdConnectionSettings settings;
  int left = door::take_connection_options(argc, argv, settings, error);
  if (left < 0) return -1;
  door::take_connection_environment(settings);
  od_control.connection_settings = settings;
  return left;
}

bool od_check_connection(std::string& error) {
  return door::resolve_connection(od_control.connection_settings, od_control.connection, error);
}
