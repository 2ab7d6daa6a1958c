#include "core/dbf/cursor/RecordLending.h"

namespace tarlo::dbf {

namespace {

thread_local RecordBorrower *borrower = nullptr;

}  // namespace

LendRecords::LendRecords(RecordBorrower &b) : previous_(borrower) { borrower = &b; }

LendRecords::~LendRecords() { borrower = previous_; }

RecordSink *lentRecordSink(const std::string &tablePath) { return borrower ? borrower->sinkFor(tablePath) : nullptr; }

}  // namespace tarlo::dbf
