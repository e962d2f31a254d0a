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
// pays), then the end with errorlevel 0.
[[noreturn]] void RunMaintenanceForm();
