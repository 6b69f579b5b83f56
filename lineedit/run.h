// One editing run of skarvel: the command line, the choice of the control
// file and of the lines, the command loop, the keep-changes dialogue, the
// .raw file and the hand-over to reorder.
#pragma once

#include <cstdint>
#include <string>

#include "lineedit/editor.h"

// Reads the options: /d (tablet), /a name (control file, given the
// extension .map), /v (640 x 480 16-colour display). Options are
// case-sensitive. Returns 1 when a control file was named, 0 when not, -1
// when the name does not fit (a message is printed).
int16_t parse_command_line(int argc, char** argv);

// name cut at the first '.' of its last path component.
std::string cut_at_dot(const std::string& name);

// Copies the line file names of the counted groups into list_lines: the
// count, or -1 (with a message) when there are more than list_lines holds
// or a name does not fit a row.
int16_t load_line_names();

// Replaces the program by reorder with the base name and "p"; returns only
// when the start failed.
void run_reorder(const char* name);

// The keep-changes dialogue after the command loop (only when changes were
// made); the .raw is written and reorder offered. When the output cannot be
// written, what the work files keep of the changes is said and another name
// asked for, until one is written or 'x' gives the changes up; a line text
// that cannot hold the whole line ends the dialogue. true when the line
// text and the deleted segments' text were written whole, or 'n' discarded
// the changes.
bool finish_run();

// The run's records back to their start values: the run state, the control
// file, the zoom depth and the edited line's segment and work-file records.
void reset_lineedit_state();

// The whole run; the exit status.
int skarvel_run(int argc, char** argv);
