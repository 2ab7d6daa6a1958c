#pragma once
// Files to import into a demo tree, written from the formats' descriptions and from the tree's own
// pupils, so that their UPNs match: the school CSV pupil file, Common Transfer Files (CTF 12.1
// with <Sex>, CTF 19 with <Gender> in a namespace, one holding only test results, one of every
// pupil of the year with two surnames changed for a refresh), a CTF of key stage teacher
// assessments, B Squared and BAREonline exports, workbooks (.xlsx by libxlsxwriter, .xls by python3-xlwt when it is
// installed), and hostile variants that every reader must refuse cleanly. For an LA tree, the LA's
// CSV pupil file of all its schools.

#include <string>
#include <vector>

#include "tools/tarlo-mkdemo/DemoOptions.h"

namespace tarlo::mkdemo {

// Writes the files into `folder` (made when missing) for the tree `options` describe; returns
// their names. Throws DemoError when the folder cannot be written.
std::vector<std::string> writeImportFiles(const DemoOptions &options, const std::string &folder);

}  // namespace tarlo::mkdemo
