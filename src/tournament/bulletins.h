// The standings for the BBS to show: every table and the tournament ranking on 80 columns, as an ANSI
// bulletin (QARNBULL.ANS), a plain one (QARNBULL.ASC), both CP437, and one self-contained web page
// (QARNBULL.HTM), in the directory KELMORA.CFG names (BulletinDir). Written by the daily payout and on
// every new first place.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "tournament/events/event_list.h"
#include "tournament/scores.h"
#include "tournament/settings.h"

// CP437 text in one colour (a PC attribute).
struct BulletinSpan {
  uint8_t attribute;
  std::string text;
};
using BulletinLine = std::vector<BulletinSpan>;
struct Bulletin {
  std::vector<BulletinLine> lines;  // none wider than 79 columns
};

// The players' plain names by account; empty for an account LORD's player file does not hold.
using NameOf = std::function<std::string(int16_t account)>;

// The standings page: a heading with `when` and the BBS's name, the ranking and the table of each of
// `events`, two to a row. Control characters in names show as blanks.
Bulletin StandingsBulletin(const EventTable (&tables)[kEventRecords], std::span<const Event> events,
                           const NameOf& name_of, const std::string& when, const std::string& system);
// The page as an ANSI file (only colour changes, lines ending in CR LF), as plain text (CR LF, no
// trailing blanks) and as an HTML page (UTF-8, every text escaped, no script, styles inline).
std::string AnsiBulletin(const Bulletin& bulletin);
std::string TextBulletin(const Bulletin& bulletin);
std::string HtmlBulletin(const Bulletin& bulletin);

// Writes the three files whole (a temporary file, then a rename) into settings.bulletin_dir, one node at
// a time, from the tables as they stand; nothing when no directory is set. False, after the log says
// which file and why, when one could not be written.
bool WriteBulletins(const TourneySettings& settings);
bool WriteBulletins();
