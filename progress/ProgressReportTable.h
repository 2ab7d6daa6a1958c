#pragma once
// A pupil's progress table as rows of a report table, so that the typed Excel and CSV saves of
// the printed progress reports hold every pupil's figures: one group per pupil (its heading as
// the caption), a row with the NC years of the result and target columns, then a row per
// aspect and per subject-group average. Only the columns the settings show are kept. Progress
// figures ("+1.50") and whole numbers become numbers, ticks "✓", level names and "OOR" stay
// texts; red and green cells keep their colour.

#include <string>
#include <vector>

#include "progress/ProgressTable.h"
#include "core/table/ReportTable.h"

namespace tarlo::progress {

// What a printed page adds to a pupil's table: the pupil's details as the record's block, the
// notes under them (the basis of the expected progress) and rows after the table (the key to
// the colours).
struct ProgressRecord {
    std::vector<table::RecordField> fields;
    std::vector<table::Cell> notes;
    std::vector<table::TableRow> closing;
};

// Adds one pupil's table under `heading` as a record; the first pupil's table sets the columns,
// whose headings are the captions with the span over a progress pair on the line above.
void appendProgressTable(table::ReportTable &out, const ProgressTable &table, const std::string &heading,
                         const ProgressRecord &record = {});

// A progress text as a cell: a signed or plain number as a number with its places, else text.
table::Cell progressCell(const std::string &text);

}  // namespace tarlo::progress
