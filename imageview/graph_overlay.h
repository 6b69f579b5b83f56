// Graph overlay files (.grf): sections of pie charts or of fixed symbols
// with text labels, placed at latitude/longitude positions over the view.
//
// A file begins with a line TYPE = PIE_CHART or TYPE = RECTANGLE+TEXT (the
// separator may be left out); keyword lines carry keyword, separator and
// value; a record beginning with TYPE starts the next section.
#pragma once

#include <cstdint>
#include <cstdio>

constexpr int symbol_row_count = 50;  // rows of a symbol template
constexpr int symbol_col_count = 50;  // cells of a row

// The symbol template of the sections of one graph_plot call.
extern int16_t (*symbol_rows)[symbol_col_count];

// "labels .grf": 0 when the current directory holds no .grf file, -1 when the
// chosen file cannot be opened (or the list cannot be shown), -2 when its
// first line names no known type, else 1. which "all" draws every file in
// name order; anything else lets the user pick one.
int16_t graph_plot(const char* which);

// 1 when t3 or t2 is "PIE_CHART", 2 when either is "RECTANGLE+TEXT", else -1
// (case ignored; t1 is not examined).
int16_t graph_type(const char* t1, const char* t2, const char* t3);

// One section each: the type of the next section (1 or 2), -1 at the end of
// the file, -2 for a missing keyword line (or Esc in a rectangle section),
// -3 for more than 10 data types or colours, -4 for a pie template not
// followed by END, -5 (after its message) for a symbol of more than 50 rows
// or columns, which leaves the file: the rest of it is not drawn.
int16_t plot_pie_charts(std::FILE* fp);
int16_t plot_rectangle_text(std::FILE* fp);

// Gives the template rows back.
void free_symbol_rows();
