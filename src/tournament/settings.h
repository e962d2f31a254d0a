// The tournament's own keywords in KELMORA.CFG: what it tells LORD's news and mail of new places, and
// where it writes the standings for the BBS. Read from the file when they are needed (a new first
// place, the daily payout), so a change takes effect without a restart.
#pragma once

#include <string>

struct TourneySettings {
  bool record_news = true;    // RecordNews: a line in LORD's news for a new first place
  bool dethrone_mail = true;  // DethroneMail: LORD mail to a player who lost first place or the table
  std::string bulletin_dir;   // BulletinDir, ending in '/'; empty: no bulletins are written
};

// The settings of the configuration file (igm().configfile). A switch is off for No, Off, False or 0
// (without regard to case) and on for anything else; a relative BulletinDir counts from the directory
// the configuration file is in.
TourneySettings ReadTourneySettings();
