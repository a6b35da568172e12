#pragma once
// Floor 1 of the run, services/: the log, exit code, texts, settings and data every floor above uses.
// The three log functions of hydrorun. Lines go to the program's log object
// through one process-wide pointer, which the start-up may turn to the
// kernel's process log. Priorities: 2 Error, 3 Warning, 5 Info.
#include "kernel/foundation/pathname.h"
#include "kernel/foundation/syslog.h"

// The program's own log object, handed in by the application object at
// start-up, and the pointer every line goes through.
void UseCalcOwnLog(Kelo::syslog& log);
Kelo::syslog& CalcOwnLog();
Kelo::syslog& CalcLog();
// Turns the pointer to another log (null: back to the program's own).
void SetCalcLog(Kelo::syslog* log);

void PrintLog(int priority, const char16_t* fmt, ...);
void PrintLogNarrow(int priority, const char* fmt, ...);
// Writes with the console echo off, then restores the echo as it was.
void PrintLogQuiet(int priority, const char16_t* fmt, ...);
// A line for the log file only, whatever the echo: what a developer needs
// and a person at the console does not. Safe on any thread.
void PrintLogFileOnly(int priority, const char16_t* fmt, ...);

// Once the console's output fails (closed pipe, hung-up terminal), says so
// in the log file; the run goes on. The log functions call it.
void VelCheckConsole();

// A path as the disk has it, for log lines: the run keeps its paths with
// backslashes, a person reads the platform's separators.
CKeloString VelShownPath(const Kelo::pathname& path);
// A value as a log line quotes it, in double quotes: whole when short, else
// its first characters and how long it is (a value may run to megabytes).
CKeloString VelQuotedValue(const CKeloString& value);
// True when nothing is at the path (as opposed to a file that is there but
// cannot be read or parsed).
bool VelNoSuchFile(const Kelo::pathname& path);
// One line for a file that does not parse: "reason: line: column: file".
void PrintLoadError(const CKeloString& reason, long line, long column, const Kelo::pathname& file);
