#pragma once
// The message of a second start: "Program already running !" in a system
// message box (caption "Warning", error icon, OK), shown before any window
// of ours exists.
//
// Unattended runs (the program's own start-twice test) set the environment
// variable VELMORA_ACCEPT_GUARD_BOX: the box then prints what it shows and
// which top-level windows exist to standard output, and accepts itself as
// soon as its event loop runs. No timer is involved, so the box is really
// shown and closed through its own loop, not skipped.
inline constexpr const char* AcceptGuardBoxVariable = "VELMORA_ACCEPT_GUARD_BOX";

void ShowAlreadyRunningBox();
