// The daily maintenance: once per LORD day (TIME.DAT in LORD's directory against the module's
// FAIRTIME.DAT) the tournament's leaders are paid and posted; the MAINTAIN form does it on demand.
#pragma once

// 1 when LORD's day differs from the day of the last payout, which is then recorded as done; 0 when
// it does not, or on a file error (after its message and log line). The comparison and the update are
// one locked step, so two nodes entering on a new day pay once.
int CheckMaintenance();
// The kit's set-up and start for the MAINTAIN form: local, no time limits, the program's name shown.
void InitMaint();
// The MAINTAIN form: the payout and the news without a caller and without the day check (so each run
// pays), the removal of old temporaries killed writes left in REPLAYS/, then the end with errorlevel 0.
[[noreturn]] void RunMaintenanceForm();
// The VERIFY form, for the sysop without a terminal: every kept recording of the best-ten tables is
// played again unseen, and each entry is reported on standard output (its replay gives its score, does
// not, or there is none), then what stands in REPLAYS/ that is no recording (a link, directory, FIFO
// or device at a recording's name; a temporary a killed write left). Errorlevel 0 when every kept
// recording gives its score and nothing but a temporary is out of place, 1 otherwise or when the tables
// cannot be read. Nothing is deleted.
int RunVerifyForm();
// The same check for the maintenance run: what does not give its score is logged.
void LogReplayMismatches();
