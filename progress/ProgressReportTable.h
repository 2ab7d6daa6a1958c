#pragma once
// A pupil's progress table as rows of a report table, so that the typed Excel and CSV saves of
// the printed progress reports hold every pupil's figures: one group per pupil (its heading as
// the caption), a row with the NC years of the result and target columns, then a row per
// aspect and per subject-group average. Only the columns the settings show are kept. Progress
// figures ("+1.50") and whole numbers become numbers, ticks "✓", level names and "OOR" stay
// texts; red and green cells keep their colour.

#include <string>

#include "progress/ProgressTable.h"
#include "core/table/ReportTable.h"

namespace tarlo::progress {

// Adds one pupil's table under `heading`; the first pupil's table sets the columns.
void appendProgressTable(table::ReportTable &out, const ProgressTable &table, const std::string &heading);

// A progress text as a cell: a signed or plain number as a number with its places, else text.
table::Cell progressCell(const std::string &text);

}  // namespace tarlo::progress
