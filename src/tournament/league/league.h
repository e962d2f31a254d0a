// The InterBBS league: this system's best-ten entries go to the league's hub over the FidoNet mailer's
// spool (BinkleyTerm Style Outbound), the hub sends every member the league's tables, and each system
// plays every entry's recording again before it believes a score. Without the league's keywords in
// KELMORA.CFG there is no league and none of this runs.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "tournament/league/packet.h"

// The league's key file, beside KELMORA.CFG.
constexpr const char* kLeagueKeyFile = "LEAGUE.KEY";

struct LeagueSettings {
  bool on = false;        // every league keyword is given, and right
  std::string problem;    // why not, when some are given: the sysop is told
  std::string name;       // LeagueName
  FtnAddress address;     // FTNAddress: this system
  FtnAddress hub;         // LeagueHub
  std::string outbound;   // LeagueOutbound: the mailer's outbound for this system's zone, ending in '/'
  std::string inbound;    // LeagueInbound: where the mailer leaves what it receives, ending in '/'
  bool is_hub() const { return address == hub; }
};
// The settings as KELMORA.CFG gives them now.
LeagueSettings ReadLeagueSettings();

// How a table's league standing reads: the entries believed here, best first, and those made under
// other rules than this build's, apart.
struct LeagueTable {
  std::vector<LeagueEntry> believed;
  std::vector<LeagueEntry> other_rules;
};
// The league's tables as this system last took them (the hub's as it last sent them); false when there
// are none yet or the key is missing.
bool ReadLeagueTables(const LeagueSettings& settings, std::vector<LeagueTable>& tables);

// Each line the league's work reports to the sysop (it goes to the log too).
using LeagueReport = std::function<void(const std::string& line)>;

// A member: writes a packet of this system's entries for the hub and lists it in the mailer's spool.
// The hub: the league's tables for every member. False when nothing could be sent.
bool LeagueSend(const LeagueSettings& settings, const LeagueReport& report);
// Takes in every league packet the mailer left in the inbound: those that pass every check are applied,
// the others moved aside with the reason. Then sends what waits (the hub: the tables, when a packet came).
// False when a packet was refused or the work could not be done.
bool LeagueReceive(const LeagueSettings& settings, const LeagueReport& report);

// The LEAGUE form: "SEND" or "RECEIVE"; the errorlevel.
int RunLeagueForm(const char* what);
