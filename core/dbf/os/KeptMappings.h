#pragma once
// The mapping of a table's file outlives the table's last close for a while, so that the next
// open of the file finds its pages in place. Such a kept mapping holds on to the file it maps: a
// file deleted or replaced keeps its space on the disk until the mapping goes. The engine's own
// removeFile and File::replace let go of their file's; whatever else deletes or replaces table
// files (putting a restore point back, a restore, a run folder removed) lets go of them first.

#include <chrono>
#include <string>

namespace tarlo::dbf::os {

// Unmaps every mapping that no open file is using; the next opens map their files anew.
void letGoOfKeptMappings();
// Unmaps the mappings that no open file has used for `idle` or longer.
void letGoOfKeptMappingsUnusedFor(std::chrono::milliseconds idle);
// Unmaps the mappings kept for longer than the engine keeps them: for a program left idle, in
// which no open or close lets go of them, while another program replaces their files.
void letGoOfIdleKeptMappings();
// Unmaps the mappings of the file now at `path` that no open file is using.
void letGoOfKeptMappingsOf(const std::string &path);

}  // namespace tarlo::dbf::os
