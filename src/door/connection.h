// The door's connection options and DOOR32.SYS, kit-internal like kit.h (tests use these directly).
#pragma once

#include <string>

#include "door/door.h"

namespace door {

// What lines 1 and 2 of a DOOR32.SYS say: the kind of connection (0 local, 1 serial, 2 telnet) and its
// descriptor (line 2, read only when the kind is not local).
struct Door32 {
  int type = 0;
  int handle = -1;
};
bool read_door32(const std::string& path, Door32& door32, std::string& error);

// The kit's options at the front of argv, taken out (see od_connection_options).
int take_connection_options(int argc, char** argv, OdConnectionSettings& settings, std::string& error);
// The environment's values for the settings no option gave.
void take_connection_environment(OdConnectionSettings& settings);
// The settings turned into a connection (see od_check_connection).
bool resolve_connection(const OdConnectionSettings& settings, OdConnection& connection, std::string& error);
// Whether telnet is spoken on the connection: as the sysop said, or on a TCP socket.
bool speaks_telnet(const OdConnection& connection);

}  // namespace door
