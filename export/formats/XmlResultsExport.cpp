/*
 * Writes pupils' results to one of three kinds of XML file: all recorded levels for Assessment
 * Manager 7, End of Key Stage results for the same program, or End of Key Stage results as a
 * Common Transfer File. ExportXmlResults clears the last run's state, calls run and tidies up. run
 * goes in a fixed order: integrity check, tables and pupil filter, validation, derivation and
 * preview for the key-stage kinds, file name, folder, writing. The filter and order set on
 * taMinus0 carry through to the writers, which walk that same table and use the eoks_ and
 * aspectFile_ prepared before them.
 */
#include "export/formats/XmlResultsExport.h"

#include <QUuid>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>

#include "core/GlobalVariables.h"
#include "core/StartupGlobals.h"
#include "core/LookupLists.h"
#include "core/modules/TdmLookup.h"
#include "core/modules/TdmPupilData.h"
#include "core/modules/TdmSettings.h"
#include "core/DataPaths.h"
#include "core/base/CursorReading.h"
#include "core/base/Format.h"
#include "core/catalogue/TableFields.h"
#include "core/dbf/DbfError.h"
#include "core/dbf/os/File.h"
#include "core/modules/PupilKey.h"
#include "core/modules/TableAccess.h"
#include "core/modules/CounterValue.h"
#include "core/ui/UserInterface.h"
#include "export/common/ExportPreparation.h"
#include "settings/SiteFolders.h"
#include "export/formats/EoksResults.h"
#include "export/formats/XmlResultsWriter.h"
#include "export/returns/ReturnExport.h"

namespace tarlo::exports {

namespace {

namespace Y = fields::Year;
namespace P = fields::Pupils;
namespace Site = fields::SiteSettings;

using ui::Button;
using ui::MessageKind;

// Identifies this program as the exporter of the results it writes.
constexpr const char *kExporterRefId = "5d0c2a7e-9b41-4c3f-8e6a-1f2b7c9d3e48";
constexpr const char *kVantry = "Vantry Assessment Services";
// Names the tag when the index is created and again when it is selected, so both uses must keep
// the same text.
constexpr const char *kYearGroupTag = "YEARGRPNAM";

constexpr const char *kPreviewTablesFailed =
    "Cannot open required tables in exclusive mode - import of data aborted. Please ensure no other users are "
    "running TARLO.";
constexpr const char *kIndexFailed =
    "Unable to create temporary index for display of End of Key Stage results\r\rPlease make a note of this message "
    "and contact your support provider.\r\rThe export of End of Key Stage results will now exit.";
// Shown by writeFile when a writer stopped with guidFailed_ set, after the unfinished file has
// been discarded.
constexpr const char *kGuidFailed =
    "Unable to create <RefId> GUID for export of result to AM7.\r\rPlease make a note of this error and contact your "
    "support provider for advice.\r\rThe export of results to AM7 cannot be completed.";

// Pads to at least two digits, so 7 gives "07" and 12 gives "12". The bound passed to snprintf
// keeps a longer number from overrunning the buffer.
std::string twoDigits(int n) {
    char b[8];
    std::snprintf(b, sizeof b, "%02d", n);
    return b;
}

struct Clock {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
};

// Splits a day number into its date and the time held in its fraction: .75 is 64800 seconds, or
// 18:00:00.
Clock clockOf(double dayNumber) {
    Clock c;
    core::dateOfDayNumber(dayNumber).toYmd(c.year, c.month, c.day);
    const long secs = std::lround((dayNumber - std::floor(dayNumber)) * 86400.0);
    // Rounding can reach 86400 in the last half second of a day, which would give hour 24. The cap
    // keeps it at 23:59:59 of the same date.
    const long s = std::min(secs, 86399L);
    c.hour = static_cast<int>(s / 3600);
    c.minute = static_cast<int>(s / 60 % 60);
    c.second = static_cast<int>(s % 60);
    return c;
}

// Day-first form for the Assessment Manager files, such as 09/03/2008. A month of 0 marks an empty
// date and gives empty text, so a pupil without a date of birth gets an empty DOB element.
std::string dmy(dbf::Date date) {
    int y = 0, m = 0, d = 0;
    date.toYmd(y, m, d);
    if (m == 0) return {};
    return twoDigits(d) + "/" + twoDigits(m) + "/" + std::to_string(y);
}

// Year-first form for the Common Transfer File, such as 2008-03-09, with the same empty result for
// an empty date.
std::string ymd(dbf::Date date) {
    int y = 0, m = 0, d = 0;
    date.toYmd(y, m, d);
    if (m == 0) return {};
    return std::to_string(y) + "-" + twoDigits(m) + "-" + twoDigits(d);
}

// Decides in run whether the year-group filter, the derived tables and the preview apply.
bool endOfKeyStageKind(std::string_view kind) { return kind == kExportEoksAM7 || kind == kExportEoksCtf; }

}  // namespace

// Builds the external id under which a field's results are filed: "ENG_READ" becomes
// "^TarloEng_read". The field name is changed only in case, so the id has to agree with the
// definitions copied from the aspect file.
std::string am7AspectId(std::string_view field) {
    std::string id = "^Tarlo";
    for (std::size_t i = 0; i < field.size(); ++i) {
        // toupper and tolower need a value in the unsigned char range; a negative char would be
        // undefined behaviour.
        const unsigned char c = static_cast<unsigned char>(field[i]);
        id += static_cast<char>(i == 0 ? std::toupper(c) : std::tolower(c));
    }
    return id;
}

// School number "1234567" and number 7 give "1234567_OTH_1234567_007.XML". Three digits is a
// minimum width, so 1000 is written in full.
std::string ctfFileName(const std::string &schoolNumber, int number) {
    char n[16];
    std::snprintf(n, sizeof n, "%03d", number);
    return schoolNumber + "_OTH_" + schoolNumber + "_" + n + ".XML";
}

// The base class is initialised before the members, so it reads parts.exporter and services before
// they are moved from.
XmlResultsExport::XmlResultsExport(XmlResultsParts parts, ui::UserInterface &ui, XmlResultsServices services)
    : Exporter(parts.exporter, ui, services), xmlParts_(std::move(parts)), xml_(std::move(services)) {}

XmlResultsExport::~XmlResultsExport() = default;

// Uses the supplied generator when there is one, otherwise a random Qt UUID in upper case without
// braces. An empty result means no identifier could be made; the writers then set guidFailed_ and
// give up the whole file.
std::optional<std::string> XmlResultsExport::newGuid() {
    if (xml_.newGuid) return xml_.newGuid();
    const QUuid id = QUuid::createUuid();
    if (id.isNull()) return std::nullopt;
    return id.toString(QUuid::WithoutBraces).toUpper().toStdString();
}

// Entry point for a run. written_ is cleared first and set again only after the file is complete,
// so it never holds the path of an earlier export once a new one has started.
void XmlResultsExport::ExportXmlResults(std::string_view kind) {
    written_.clear();
    guidFailed_ = false;
    bool completed = false;
    try {
        completed = run(kind);
    } catch (...) {
        // The same tidying as after a normal return, done before the exception goes on. The guard
        // declared in run has already been destroyed here, so its work comes before the private
        // folder is dropped.
        eoks_.reset();
        indexFile_.clear();
        dropRunFolder();
        throw;
    }
    eoks_.reset();
    indexFile_.clear();
    dropRunFolder();
    // Runs last, and only for a finished export, when the date stamp has been attempted and the
    // run's own folder is gone.
    if (completed && xml_.configureMainMenus) xml_.configureMainMenus();
}

// Its only return is true; a table that cannot be opened reaches run as a DbfError, which is why
// the call there sits inside a try and ignores the value.
bool XmlResultsExport::openAndPrepare() {
    core::TdmPupilData &pd = parts_.pupilData;
    openYearTables(parts_.years.YearsSince2000);
    // taPupils may already be open at this point, and is then left as it is.
    if (!pd.taPupils.isOpen()) pd.taPupils.open();
    PrepareExportData(parts_.preparation, parts_.years.YearsSince2000, today());
    return true;
}

// Limits the current-year table to the pupils to export and reports whether there are any. Nothing
// later clears the filter, so the preview, the warnings and the writer all see the same pupils.
bool XmlResultsExport::selectPupils(bool endOfKeyStage) {
    core::TableComponent &current = parts_.pupilData.taMinus0;
    current.setFilter(endOfKeyStage ? "SELECTED.and.ON_ROLL.and.(YEAR_GRP=2 .or. YEAR_GRP=6 .or. YEAR_GRP=9 )"
                                    : "SELECTED.and.ON_ROLL");
    // Order for the full export; the key-stage kinds replace it in previewAndConfirm.
    current.setOrder("SCHNAMEPUP");
    current.first();
    return !current.eof();
}

// Lets the user check the key-stage results before anything is written. Returns false when the
// index or the preview fails, or when the answer is not Yes. It needs eoks_ to be built and
// taMinus0 to be filtered already.
bool XmlResultsExport::previewAndConfirm(std::string_view kind) {
    const std::string kindText =
        kind == kExportEoksCtf ? "Common Transfer File" : "SIMS Assessment Manager 7 XML results file";
    ui_.inform(MessageKind::Information,
               "A report listing the TARLO results for pupils and the corresponding P Scale results in the form "
               "required for the statutory submission of P Scale data that will be exported to " +
                   kindText +
                   " for import into your school MIS will now be displayed.  Please check this report carefully to "
                   "verify that the P Scale data to be exported is correct and complete.");
    core::TableComponent &current = parts_.pupilData.taMinus0;
    // Year group, then name: an order of this run only, in its private folder.
    try {
        indexFile_ = runFolder().path() + "/yeargroup.nsx";
        dbf::TagDef tag;
        tag.name = kYearGroupTag;
        // The year group is padded to two characters so that text order equals number order: " 9"
        // sorts before "10". UPPER makes the name order ignore case, and the pupil number
        // separates pupils with the same name.
        tag.expression = "STR(YEAR_GRP,2,0)+UPPER(SURNAME+FORENAME+STR(PUPIL_ID,8,0))";
        tag.forCondition = ".not.deleted()";
        current.createIndexFile(indexFile_, {tag});
        current.setOrder(kYearGroupTag);
        // Any standard exception is caught here, not just DbfError, since making the run folder
        // can fail for reasons outside the table code.
        current.first();
    } catch (const std::exception &) {
        ui_.inform(MessageKind::Error, kIndexFailed);
        return false;
    }
    try {
        if (xml_.previewReport) xml_.previewReport();
        // The report form works on this same table component, so the order and position are set
        // again in case the preview has changed them.
        current.setOrder(kYearGroupTag);
        current.first();
    } catch (const dbf::DbfError &) {
        // Without the preview the user cannot check what would be written: stop here.
        ui_.inform(MessageKind::Error, kPreviewTablesFailed);
        return false;
    }
    // What the derivation could not do, once for the whole run rather than a box per pupil.
    std::vector<std::string> warnings;
    // Keeps one copy of each line while the vector keeps table order. The pupil's name is part of
    // the line, so the same problem in two differently named pupils is listed twice.
    std::set<std::string> seen;
    for (bool on = current.first(); on && !current.eof(); on = current.next()) {
        // The callback reads fields from the row the cursor is on, so the results must be worked
        // out before the loop moves on.
        const EoksResults r = eoks_->ComputeEoksResults(
            core::integerField(current, Y::YEAR_GRP.name),
            [&current](const std::string &field) { return core::integerField(current, field); });
        for (const std::string &w : r.warnings) {
            const std::string line = core::trimmedText(current, Y::SURNAME.name) + ", " +
                                     core::trimmedText(current, Y::FORENAME.name) + ": " + w;
            if (seen.insert(line).second) warnings.push_back(line);
        }
    }
    // The loop has run to the end of the table; this puts the cursor back on the first pupil.
    current.first();
    if (!warnings.empty()) {
        std::string text = "The End of Key Stage results of some pupils could not be derived in full:\r";
        for (const std::string &w : warnings) text += "\r" + w;
        ui_.inform(MessageKind::Warning, text);
    }
    // Asked before fileName is called, so answering No does not use up a transfer file number.
    return ui_.ask(MessageKind::Confirmation,
                   "Did the report show the End of Key Stage data you wish to export to " + kindText +
                       " for import into your school MIS?",
                   Button::Yes | Button::No) == Button::Yes;
}

// Gives the file name without its folder, or nothing after telling the user why. The Assessment
// Manager names carry a time stamp, while the transfer file takes a number from the shared
// counter.
std::optional<std::string> XmlResultsExport::fileName(std::string_view kind) {
    const Clock c = clockOf(now());
    // On 5 July 2016 at 14:03:09 this is "_05-07-2016_14-03-09". Hyphens stand in the time because
    // a colon is not allowed in Windows file names.
    const std::string stamp = "_" + twoDigits(c.day) + "-" + twoDigits(c.month) + "-" + std::to_string(c.year) + "_" +
                              twoDigits(c.hour) + "-" + twoDigits(c.minute) + "-" + twoDigits(c.second);
    if (kind == kExportAM7) return "RES_Tarlo_Data_" + parts_.years.yearText() + stamp + ".XML";
    if (kind == kExportEoksAM7) return "RES_EndOfKeyStageResults" + parts_.years.yearText() + stamp + ".XML";
    // The number is taken before the folder and the writing: a cancelled export uses it up, and
    // two computers never write the same name.
    std::optional<int> number;
    // Separates two failures: failed means the counter table gave an error, while an empty number
    // without failed means the value could not be taken within the lock wait.
    bool failed = false;
    core::TableComponent &counter = xmlParts_.settingsTables.taCounter;
    try {
        // Closed and opened again, so the counter is always read through a newly opened table.
        if (counter.isOpen()) counter.close();
        counter.open();
        number = core::takeNextCounterValue(counter, fields::Counter::NEXT_CTF.name, xml_.counterLockWaitMs);
    } catch (const dbf::DbfError &) {
        failed = true;
    }
    // An error while closing is dropped, so it cannot turn a number already taken into a failed
    // export.
    try {
        if (counter.isOpen()) counter.close();
    } catch (const dbf::DbfError &) {
    }
    if (failed) {
        ui_.inform(MessageKind::Error, kTablesNotExclusive);
        return std::nullopt;
    }
    if (!number) {
        ui_.inform(MessageKind::Error, kCtfCounterLocked);
        return std::nullopt;
    }
    return ctfFileName(parts_.installation.SchoolNumber, *number);
}

// Streams the aspect definitions into the output in blocks of 16384 bytes. False means the file is
// missing or could not be read; trouble on the writing side is kept in the writer and found by its
// failed().
bool XmlResultsExport::copyAspectFile(XmlResultsWriter &w, const std::string &path) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return false;
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    char buf[16384];
    while (in) {
        in.read(buf, sizeof buf);
        // The last read usually comes up short and ends the loop, yet its bytes still count: a
        // file of 20000 bytes arrives as 16384 and then 3616.
        if (in.gcount() > 0) w.bytes(std::string_view(buf, static_cast<std::size_t>(in.gcount())));
    }
    // The loop also ends on a read error, so success needs the end of the file to have been
    // reached.
    return in.eof() && !in.bad();
}

// Carries out one export and returns true only when the file has been written. Each early return
// has either told the user the reason or follows a step that was refused or cancelled, and nothing
// is written to the export folder before writeFile.
bool XmlResultsExport::run(std::string_view kind) {
    const bool eoks = endOfKeyStageKind(kind);
    if (!checkIntegrity("Pre-export")) return false;
    // Declared before the tables are opened, so its destructor runs on each later way out,
    // including an exception.
    ClosesAllModules closeAll(parts_.modules);
    try {
        openAndPrepare();
        if (!selectPupils(eoks)) {
            ui_.inform(MessageKind::Error, kNoPupilsForExport);
            return false;
        }
    } catch (const dbf::DbfError &) {
        ui_.inform(MessageKind::Error, kTablesNotExclusive);
        return false;
    }
    // Without a validate callback this step is skipped; a false result ends the run with no
    // further message from here.
    if (services_.validate && !services_.validate(kind)) return false;
    if (eoks) {
        try {
            // Must come before previewAndConfirm and the key-stage writers, which use eoks_
            // without testing it.
            eoks_ = std::make_unique<EoksTables>(readEoksSource(xmlParts_.lookupTables), parts_.years.EffectiveYear,
                                                 xmlParts_.lookups.Levels);
        } catch (const dbf::DbfError &) {
            ui_.inform(MessageKind::Error, kTablesNotExclusive);
            return false;
        }
        if (!previewAndConfirm(kind)) return false;
    }

    const std::optional<std::string> name = fileName(kind);
    if (!name) return false;
    // Offers the export folder from the settings, or the saved reports folder when none is set. An
    // empty answer ends the run.
    const std::string folder = exportFolder(
        kind, parts_.folders.ExportFolder.empty() ? parts_.folders.SavedReportsFolder : parts_.folders.ExportFolder);
    if (folder.empty()) return false;
    // The transfer file contains no aspect definitions, so just the two Assessment Manager kinds
    // look for one. Finding it now avoids starting an output file that could not be completed.
    if (kind != kExportEoksCtf) {
        const std::string file = kind == kExportAM7 ? kTarloAspectsFile : kKsAspectsFile;
        const auto found = dbf::os::resolveExisting(parts_.folders.AppDirectory + "/" + file);
        if (!found) {
            ui_.inform(MessageKind::Warning, "The required file '" + file + "' cannot be found in the directory '" +
                                                 parts_.folders.AppDirectory + "' - export aborted");
            return false;
        }
        // The path that was found is kept, not the one asked for, and copyAspectFile reads from
        // it.
        aspectFile_ = *found;
    }
    const std::string path = folder + "/" + *name;
    if (!writeFile(kind, path)) return false;
    written_ = path;

    if (kind == kExportAM7)
        ui_.inform(MessageKind::Information,
                   "SIMS Assessment Manager 7 XML results file successfully created as:\r\r'" + path +
                       "'\r\rTo import data from this results file, which includes your full TARLO results including "
                       "sub-divisions of outcome levels, into SIMS Assessment Manager 7, please refer to the topic "
                       "'Assessment and Performance | Importing and Exporting Data | Importing Results from an XML "
                       "File' in the SIMS .net Help system");
    else if (kind == kExportEoksAM7)
        ui_.inform(MessageKind::Information,
                   "SIMS Assessment Manager 7 XML results file successfully created as:\r\r'" + path +
                       "'\r\rTo import data from this results file, which includes End of Key Stage results based on "
                       "the data recorded in TARLO, into SIMS Assessment Manager 7, please refer to the topic "
                       "'Assessment and Performance | Importing and Exporting Data | Importing Results from an XML "
                       "File' in the SIMS .net Help system");
    else
        ui_.inform(MessageKind::Information,
                   "End of Key Stage data export to Common Transfer File successfully created as:\r\r'" + path +
                       "'\r\rPlease note that this file does not comply with the statutory requirement for reporting "
                       "of End of Key Stage Teacher Assessments; its purpose is to allow End of Key Stage Teacher "
                       "Assessment results derived from the data recorded in TARLO to be imported into your school "
                       "Management Information System (MIS), to avoid the need for re-keying of data already entered "
                       "into TARLO.\r\rFor further information, please press F1",
                   4185);
    // The file already exists by now, so a failure to record the date is reported but the export
    // still counts as completed.
    stampSiteSettings(kind);
    return true;
}

// Records today's date in the settings field belonging to this kind of export. A database error is
// reported without being passed on, and the file stays in place.
void XmlResultsExport::stampSiteSettings(std::string_view kind) {
    const std::string_view field = kind == kExportAM7       ? Site::XML_EXPORT.name
                                   : kind == kExportEoksAM7 ? Site::AM7_EXPORT.name
                                                            : Site::CTF_EXPORT.name;
    try {
        settings::saveSiteFolder(xmlParts_.settingsTables, field, core::ukDateText(today()));
    } catch (const dbf::DbfError &e) {
        ui_.inform(MessageKind::Error, "The export file has been created, but TARLO could not record the date of the "
                                       "export in its settings:\r\r" +
                                           std::string(e.what()));
    }
}

// Owns the output from opening to commit. The chosen writer fills it, and each handled failure
// after opening calls discard before the user is told, so commit is reached only by a writer that
// returned true.
bool XmlResultsExport::writeFile(std::string_view kind, const std::string &path) {
    ui::Progress &progress = ui_.progress();
    const bool ctf = kind == kExportEoksCtf;
    ui::ProgressScope shown(progress,
                            {.caption = kind == kExportAM7 ? "Exporting TARLO data to XML results file"
                                        : ctf              ? "Exporting EoKS TARLO data to CTF"
                                                           : "Exporting EoKS TARLO data to XML results file",
                             .status = ctf ? "Creating CTF" : "Creating XML results file",
                             .barVisible = true});
    progress.SetProgressPosition(0);
    // The encoding has to agree with the XML declaration each writer puts first: UTF-8 for the
    // transfer file and iso-8859-1 for the other two.
    XmlResultsWriter w(path, ctf ? XmlFileEncoding::Utf8 : XmlFileEncoding::Latin1);
    // Set before open so that the hook is in place from the first write.
    w.beforeWrite = xml_.beforeWrite;
    std::string error;
    if (!w.open(error)) {
        ui_.inform(MessageKind::Error, "Unable to create XMLFileStream as '" + path + "' - export aborted");
        return false;
    }
    bool ok = false;
    try {
        ok = kind == kExportAM7 ? writeAm7(w) : ctf ? writeCtf(w) : writeEoksAm7(w);
    } catch (const dbf::DbfError &) {
        w.discard();
        ui_.inform(MessageKind::Error, kTablesNotExclusive);
        return false;
    }
    // Tested before the general case, because a missing identifier is not a writer error and has a
    // message of its own.
    if (!ok && guidFailed_) {
        w.discard();
        ui_.inform(MessageKind::Error, kGuidFailed);
        return false;
    }
    // commit is not tried when the writer returned false, as the content is then incomplete.
    if (!ok || !w.commit(error)) {
        // If a writer returned false, error is still empty. The cause is then either the output,
        // which the writer object can describe, or copyAspectFile, the one remaining way to fail.
        if (error.empty()) error = w.failed() ? w.error() : "Cannot read the file of aspect definitions";
        w.discard();
        ui_.inform(MessageKind::Error,
                   "Unable to create XMLFileStream as '" + path + "' - export aborted\r\r" + error);
        return false;
    }
    progress.SetProgressPosition(100);
    return true;
}

namespace {

// The per-pupil pieces every result of a pupil repeats, escaped once.
struct PupilPieces {
    std::string student;  // Student .. DOB
    std::string school;   // School .. SchoolNumber
};

}  // namespace

// Writes one Result element for each pupil, field and year that has a level. The history tables
// are looked up by pupil key while the walk follows the current-year table, so a pupil who is not
// in the current selection gets no history either.
bool XmlResultsExport::writeAm7(XmlResultsWriter &w) {
    core::TableComponent &current = parts_.pupilData.taMinus0;
    const core::LevelTable &levels = xmlParts_.lookups.Levels;
    const auto &fields = xmlParts_.aspectFields;
    // The smallest of three limits: the years asked for, the years since 2000 and the available
    // table slots. With 5 years asked for and YearsSince2000 at 3, no more than 3 are written.
    const int history =
        std::min(parts_.years.HistoryYearCount, std::min(parts_.years.YearsSince2000, core::kSlotCount - 1));
    const std::string appTitle = "TARLO " + parts_.years.yearText();

    w.markup("<?xml version=\"1.0\" encoding=\"iso-8859-1\"?><ResultFileV7>");
    if (history == 0)
        w.element("Header", appTitle + " current assessment results");
    else
        w.element("Header", appTitle + " current assessment results and end of Summer term results for the years " +
                                parts_.years.yearText(-1) + " to " + xmlParts_.settings.LowHistoryYear);
    // The definitions go in ahead of ResultNode, whose results refer to them by external id.
    if (!copyAspectFile(w, aspectFile_)) return false;
    w.markup("<ResultNode>");

    // Taken from position 3, up to four characters: "1234567" gives "4567". The min keeps substr
    // from throwing on a number shorter than three characters, which then gives an empty element.
    const std::string school =
        "<School>" + xmlCharacterData(parts_.installation.SchoolName, XmlFileEncoding::Latin1) +
        "</School><LEANumber>" + xmlCharacterData(parts_.installation.LaNumber, XmlFileEncoding::Latin1) +
        "</LEANumber><SchoolNumber>" +
        xmlCharacterData(parts_.installation.SchoolNumber.substr(
                             std::min<std::size_t>(3, parts_.installation.SchoolNumber.size()), 4),
                         XmlFileEncoding::Latin1) +
        "</SchoolNumber>";
    // Dates: 31 July of each year; the current year's results are dated today while the
    // release year's summer term has not ended.
    std::vector<std::string> dates;
    const dbf::Date day = today();
    // Indexed like rows, by years back. With EffectiveYear 2016 and history 2 the dates are
    // 31/07/2016, 31/07/2015 and 31/07/2014.
    for (int n = 0; n <= history; ++n) dates.push_back("31/07/" + std::to_string(parts_.years.EffectiveYear - n));
    // On 5 June 2016 the first date becomes 05/06/2016. From 31 July onwards, or when working in
    // an earlier year, it stays at 31 July.
    if (parts_.years.EffectiveYear == parts_.years.SystemYear &&
        day < dbf::Date::fromYmd(parts_.years.EffectiveYear, 7, 31))
        dates[0] = dmy(day);
    // Runs parallel to fields, so ids[i] belongs to fields[i]; building it here saves repeating
    // the work for each result.
    std::vector<std::string> ids;
    for (const std::string &f : fields) ids.push_back(am7AspectId(f));

    // At least 1, so the progress calculation below cannot divide by zero.
    const double count = std::max<double>(1.0, static_cast<double>(current.count()));
    int done = 0;
    std::vector<core::TableComponent *> rows(static_cast<std::size_t>(history + 1), nullptr);
    for (bool on = current.first(); on && !current.eof(); on = current.next()) {
        const std::string key = core::pupilKey(current.field(Y::PUPIL_ID.name).asNumber());
        // Slot 0 is the row being walked; the slots after it are the same pupil in earlier years.
        rows[0] = &current;
        for (int n = 1; n <= history; ++n) {
            core::TableComponent &t = parts_.pupilData.taMinus(n);
            // A null entry means that year's table is closed or has no row for the pupil, and the
            // year is passed over. seek moves only the history table's cursor, not the one driving
            // the loop.
            rows[static_cast<std::size_t>(n)] = t.isOpen() && t.seek(key) ? &t : nullptr;
        }
        // Built once per pupil and reused in each result. The names come from the year table
        // itself, while UPN, sex and date of birth are lookup fields.
        const std::string student =
            "<Student>" + xmlCharacterData(current.lookupField(P::UPN.name).asText(), XmlFileEncoding::Latin1) +
            "</Student><Surname>" +
            xmlCharacterData(core::trimmedText(current, Y::SURNAME.name), XmlFileEncoding::Latin1) +
            "</Surname><Forename>" +
            xmlCharacterData(core::trimmedText(current, Y::FORENAME.name), XmlFileEncoding::Latin1) +
            "</Forename><Gender>" +
            xmlCharacterData(current.lookupField(P::SEX.name).asText(), XmlFileEncoding::Latin1) + "</Gender><DOB>" +
            dmy(current.lookupField(P::DOB.name).asDate()) + "</DOB>";
        // Results are grouped by field and then by year, newest first. With 10 fields and 2
        // history years a pupil can have up to 30.
        for (std::size_t i = 0; i < fields.size(); ++i) {
            for (int n = 0; n <= history; ++n) {
                core::TableComponent *t = rows[static_cast<std::size_t>(n)];
                if (!t) continue;
                const std::string value = core::LevelNameOfCode(levels, core::integerField(*t, fields[i]));
                // A code without a level name produces no element, and no identifier is made for
                // it.
                if (value.empty()) continue;
                // Each result needs its own RefId. A single failure ends the writing, because
                // writeFile discards the whole file.
                const std::optional<std::string> guid = newGuid();
                if (!guid) {
                    guidFailed_ = true;
                    return false;
                }
                std::string piece;
                // Just a starting capacity to save repeated growth; a longer result still fits.
                piece.reserve(900);
                piece += "<Result><ExporterRefId>";
                piece += kExporterRefId;
                piece += "</ExporterRefId><AspectModule>";
                piece += kVantry;
                piece += "</AspectModule><AspectSupplier>Mervane Systems Limited</AspectSupplier><AspectExternalId>";
                piece += ids[i];
                piece += "</AspectExternalId><ResultsetModule/><ResultsetSupplier/><ResultsetExternalId/><RefId>";
                piece += *guid;
                piece += "</RefId><Module>";
                piece += kVantry;
                piece += "</Module>";
                piece += student;
                piece += school;
                piece += "<Date>" + dates[static_cast<std::size_t>(n)] + "</Date><ResultValue>";
                piece += xmlCharacterData(value, XmlFileEncoding::Latin1);
                piece += "</ResultValue></Result>";
                w.markup(piece);
            }
        }
        // Write errors are looked for once per pupil, so a full disk stops the walk early instead
        // of running through the rest of the table.
        if (w.failed()) return false;
        ++done;
        ui_.progress().SetProgressPosition(static_cast<int>(done * 100 / count));
    }
    w.markup("</ResultNode></ResultFileV7>");
    return !w.failed();
}

// Writes the derived key-stage results instead of the stored levels: P scale values first, then
// teacher assessments, for the current year only. The results are computed again from each row, as
// previewAndConfirm keeps only the warnings.
bool XmlResultsExport::writeEoksAm7(XmlResultsWriter &w) {
    core::TableComponent &current = parts_.pupilData.taMinus0;
    const auto enc = XmlFileEncoding::Latin1;
    w.markup("<?xml version=\"1.0\" encoding=\"iso-8859-1\"?><ResultFileV7>");
    w.element("Header", "TARLO End of Key Stage results for Summer " + parts_.years.yearText());
    if (!copyAspectFile(w, aspectFile_)) return false;
    w.markup("<ResultNode>");
    const std::string school =
        "<School>" + xmlCharacterData(parts_.installation.SchoolName, enc) + "</School><LEANumber>" +
        xmlCharacterData(parts_.installation.LaNumber, enc) + "</LEANumber><SchoolNumber>" +
        xmlCharacterData(parts_.installation.SchoolNumber.substr(
                             std::min<std::size_t>(3, parts_.installation.SchoolNumber.size()), 4),
                         enc) +
        "</SchoolNumber>";
    const dbf::Date day = today();
    // The same date rule as in writeAm7, but one date is enough because no earlier years are
    // written.
    std::string date = "31/07/" + std::to_string(parts_.years.EffectiveYear);
    if (parts_.years.EffectiveYear == parts_.years.SystemYear &&
        day < dbf::Date::fromYmd(parts_.years.EffectiveYear, 7, 31))
        date = dmy(day);
    // Index of the teacher assessment component that is left out of the results further down.
    const int mfl = eoks_->ks3AspectIndex("MFL");
    const double count = std::max<double>(1.0, static_cast<double>(current.count()));
    int done = 0;
    for (bool on = current.first(); on && !current.eof(); on = current.next()) {
        const int yearGroup = core::integerField(current, Y::YEAR_GRP.name);
        const EoksResults r = eoks_->ComputeEoksResults(
            yearGroup, [&current](const std::string &field) { return core::integerField(current, field); });
        // A pupil with no key stage is passed over and not counted in done, so the bar may stop
        // short until writeFile sets it to 100.
        if (r.stage == KeyStage::None) continue;
        // The key stage number becomes the ResultsetExternalId, which keeps results of different
        // stages apart.
        const std::string set = r.stage == KeyStage::KS1 ? "1" : r.stage == KeyStage::KS2 ? "2" : "3";
        const std::string student =
            "<Student>" + xmlCharacterData(current.lookupField(P::UPN.name).asText(), enc) + "</Student><Surname>" +
            xmlCharacterData(core::trimmedText(current, Y::SURNAME.name), enc) + "</Surname><Forename>" +
            xmlCharacterData(core::trimmedText(current, Y::FORENAME.name), enc) + "</Forename><Gender>" +
            xmlCharacterData(current.lookupField(P::SEX.name).asText(), enc) + "</Gender><DOB>" +
            dmy(current.lookupField(P::DOB.name).asDate()) + "</DOB>";
        // Writes one Result for the current pupil. It captures set, student and the rest by
        // reference, so it may only be used inside this turn of the loop. False means no
        // identifier could be made.
        const auto result = [&](const std::string &aspectId, const std::string &value) {
            const std::optional<std::string> guid = newGuid();
            if (!guid) {
                guidFailed_ = true;
                return false;
            }
            w.markup(std::string("<Result><ExporterRefId>") + kExporterRefId + "</ExporterRefId><AspectModule>" +
                     kVantry + "</AspectModule><AspectSupplier>" + kVantry + "</AspectSupplier><AspectExternalId>" +
                     xmlCharacterData(aspectId, enc) + "</AspectExternalId><ResultsetModule>" + kVantry +
                     "</ResultsetModule><ResultsetSupplier>SIMS</ResultsetSupplier><ResultsetExternalId>" + set +
                     "</ResultsetExternalId><RefId>" + *guid + "</RefId><Module>" + kVantry + "</Module>" + student +
                     school + "<Date>" + date + "</Date><ResultValue>" + xmlCharacterData(value, enc) +
                     "</ResultValue></Result>");
            return true;
        };
        for (int c : eoks_->pScaleComponents(r.stage)) {
            const std::string &p = r.P[static_cast<std::size_t>(c)];
            // The component number indexes both r.P and components(), so the value and its aspect
            // id stay paired. The empty test comes first, so no identifier is made for a missing
            // value.
            if (!p.empty() && !result(eoks_->components()[static_cast<std::size_t>(c)].senAspId, p)) return false;
        }
        for (int c : eoks_->teacherAssessmentComponents(r.stage)) {
            const std::string &ta = r.TA[static_cast<std::size_t>(c)];
            if (ta.empty() || c == mfl) continue;
            // Here the aspect id depends on the stage as well as the component, unlike the P scale
            // id, which is stored with the component.
            if (!result(eoks_->teacherAssessmentAspectId(c, r.stage), ta)) return false;
        }
        if (w.failed()) return false;
        ++done;
        ui_.progress().SetProgressPosition(static_cast<int>(done * 100 / count));
    }
    w.markup("</ResultNode></ResultFileV7>");
    return !w.failed();
}

// Writes the Common Transfer File: a header naming the school as both source and destination, then
// one Pupil element for each pupil with results. Unlike the other two writers it needs neither an
// aspect file nor identifiers, so it returns false only for a write error.
bool XmlResultsExport::writeCtf(XmlResultsWriter &w) {
    core::TableComponent &current = parts_.pupilData.taMinus0;
    const auto enc = XmlFileEncoding::Utf8;
    // Read again here, so the DateTime in the header can be slightly later than the moment the
    // file number was taken.
    const Clock c = clockOf(now());
    const std::string estab =
        parts_.installation.SchoolNumber.substr(std::min<std::size_t>(3, parts_.installation.SchoolNumber.size()), 4);
    w.markup("<?xml version=\"1.0\" encoding=\"UTF-8\"?><CTfile><Header><DocumentName>Common Transfer "
             "File</DocumentName>");
    w.element("CTFversion", xmlParts_.settings.CtfVersion);
    w.markup("<DateTime>" + std::to_string(c.year) + "-" + twoDigits(c.month) + "-" + twoDigits(c.day) + "T" +
             twoDigits(c.hour) + ":" + twoDigits(c.minute) + ":" + twoDigits(c.second) + "</DateTime>");
    w.markup("<DocumentQualifier>partial</DocumentQualifier><DataQualifier>OTH</DataQualifier><DataDescriptor>End of "
             "Key Stage export from TARLO</DataDescriptor><SupplierID>Mervane Systems Ltd</SupplierID><SourceSchool>");
    w.element("LEA", parts_.installation.LaNumber);
    w.element("Estab", estab);
    w.element("SchoolName", parts_.installation.SchoolName);
    // The header takes the text of the year before, while the Year of each assessment below uses
    // the current year's text.
    w.element("AcademicYear", parts_.years.yearText(-1));
    w.markup("</SourceSchool><DestSchool>");
    w.element("LEA", parts_.installation.LaNumber);
    w.element("Estab", estab);
    w.markup("</DestSchool><SuppInfo><SuppID>TARLO</SuppID>");
    w.element("Version", parts_.years.yearText() + "v" + core::ProgramVersionText());
    w.markup("</SuppInfo></Header><CTFpupilData>");

    const std::string locale = "<Locale>ENG</Locale>";
    const std::string year = "<Year>" + xmlCharacterData(parts_.years.yearText(), enc) + "</Year>";
    const std::string method = "<Method>TA</Method>";
    const std::string status = "<ResultStatus>R</ResultStatus>";
    const int mfl = eoks_->ks3AspectIndex("MFL");
    // Captured by reference in stageAssessment and written as ready-made markup, so it has to be
    // set before each call or the previous result's qualifier would be repeated.
    std::string qualifier;
    const auto stageAssessment = [&](const std::string &subject, const std::string &component,
                                     const std::string &result) {
        w.markup("<StageAssessment>" + locale + year + "<Subject>" + xmlCharacterData(subject, enc) + "</Subject>" +
                 method + "<Component>" + xmlCharacterData(component, enc) + "</Component>" + status + qualifier +
                 "<Result>" + xmlCharacterData(result, enc) + "</Result></StageAssessment>");
    };
    const double count = std::max<double>(1.0, static_cast<double>(current.count()));
    int done = 0;
    for (bool on = current.first(); on && !current.eof(); on = current.next()) {
        const EoksResults r = eoks_->ComputeEoksResults(
            core::integerField(current, Y::YEAR_GRP.name),
            [&current](const std::string &field) { return core::integerField(current, field); });
        const auto &pList = eoks_->pScaleComponents(r.stage);
        const auto &taList = eoks_->teacherAssessmentComponents(r.stage);
        // The Pupil element is opened before its results are written, so both lists are checked
        // first. A pupil with neither kind of result is left out entirely.
        bool hasP = false, hasTa = false;
        for (int k : pList) hasP = hasP || !r.P[static_cast<std::size_t>(k)].empty();
        for (int k : taList) hasTa = hasTa || !r.TA[static_cast<std::size_t>(k)].empty();
        if (hasP || hasTa) {
            w.markup("<Pupil>");
            w.element("UPN", current.lookupField(P::UPN.name).asText());
            w.element("Surname", core::trimmedText(current, Y::SURNAME.name));
            w.element("Forename", core::trimmedText(current, Y::FORENAME.name));
            w.markup("<DOB>" + ymd(current.lookupField(P::DOB.name).asDate()) + "</DOB>");
            w.element("Sex", current.lookupField(P::SEX.name).asText());
            w.markup("<StageAssessments><KeyStage><Stage>" + keyStageText(r.stage) + "</Stage>");
            if (hasP) {
                // One qualifier serves all P scale results, so it is set once ahead of the loop.
                qualifier = "<ResultQualifier>NP</ResultQualifier>";
                for (int k : pList) {
                    const auto uk = static_cast<std::size_t>(k);
                    if (r.P[uk].empty()) continue;
                    const EoksComponent &comp = eoks_->components()[uk];
                    // Both kinds of result share the component's subject, but P scale results use
                    // senComp as the component name and teacher assessments use ksComp.
                    stageAssessment(comp.ctfSub, comp.senComp, r.P[uk]);
                }
            }
            if (hasTa) {
                for (int k : taList) {
                    const auto uk = static_cast<std::size_t>(k);
                    if (r.TA[uk].empty() || k == mfl) continue;
                    // Chosen for each component in turn: component 0 gets NF at Key Stage 1 but NL
                    // at Key Stage 2, and component 2 gets NL at either stage.
                    qualifier = r.stage == KeyStage::KS1 && (k == 0 || k == 1 || k == 25)
                                    ? "<ResultQualifier>NF</ResultQualifier>"
                                    : "<ResultQualifier>NL</ResultQualifier>";
                    const EoksComponent &comp = eoks_->components()[uk];
                    stageAssessment(comp.ctfSub, comp.ksComp, r.TA[uk]);
                }
            }
            w.markup("</KeyStage></StageAssessments></Pupil>");
        }
        if (w.failed()) return false;
        // Pupils without results are counted too, so the bar follows the position in the table,
        // not the number of elements written.
        ++done;
        ui_.progress().SetProgressPosition(static_cast<int>(done * 100 / count));
    }
    w.markup("</CTFpupilData></CTfile>");
    // Covers the closing tags as well, since the check inside the loop ran before they were
    // written.
    return !w.failed();
}

}  // namespace tarlo::exports
