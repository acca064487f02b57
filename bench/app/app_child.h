#pragma once
// The application side of bench/app: one run of the real application in this process, playing
// the launcher, reporting its figures as "<name> <values...>" lines on standard output.

namespace appbench {

// Start to the first frame of the start screen, then sign-in to the first frame of the
// account's home: lines "first <ms>", "landing <ms> <route>" (from the sign-in).
int homeRun(const char *username, const char *pin);

// Start to the first frame of the start screen alone: a line "first <ms>", then the process ends.
int startRun();

// Signs a shop in, then opens each of its list screens in turn: a line "list <route> <first
// frame ms> <loaded ms> <rows> <scroll step ms> <requests>" for each, and "rss <kB>" once every
// list has been opened.
int listsRun(const char *username, const char *pin, int opens);

// Signs an account in, then taps the entries of its bottom bar in turn, at least `switches` times: a
// line "tabs <switches so far> <live QObjects> <widgets> <heap bytes in use> <resident kB>" at the
// start and, past every hundred, at the next return to the first tab.
int tabsRun(const char *username, const char *pin, int switches);

} // namespace appbench
