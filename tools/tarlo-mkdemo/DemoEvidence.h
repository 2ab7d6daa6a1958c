#pragma once
// The evidence items of a School demo tree: pictures, a sound, a document and an item whose file
// has gone, for the first pupils on roll, stored by the program's own evidence code (pictures
// re-encoded with thumbnails, identifiers from Counter.dbf).

#include "tools/tarlo-mkdemo/DemoOptions.h"

namespace tarlo::mkdemo {

// Adds the items to the tree the options describe, once its tables are written; nothing for the
// other installation types. Throws DemoError or dbf::DbfError.
void writeDemoEvidence(const DemoOptions &options);

}  // namespace tarlo::mkdemo
