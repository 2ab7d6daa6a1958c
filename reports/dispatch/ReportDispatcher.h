#pragma once
// The named-report dispatcher: every printed report and graph is started by its name. The
// dispatcher works out what the named report's family needs (ReportRequests.h), runs the
// preparation its form registered (an options dialog, a working table), creates the report form,
// previews or prints it and frees it, whatever happens on the way.
//
// The names the system uses map to form classes in one fixed table (reportNameTable). A name
// whose form is not registered is a fault of the program (std::logic_error); a name outside the
// table is logged and reported.
//
// Registering a report. A feature folder registers its forms from its own registration
// function, given the dispatcher, for the request type of the form's family:
//
//     void registerGraphReports(reports::ReportDispatcher &reports, GraphServices services) {
//         reports.registerForm<reports::GraphReportRequest>(
//             "TfmPLevelGraph2",
//             {.prepare = [dialogs = services.dialogs](reports::GraphReportRequest &r) {
//                  return dialogs->show(r) ? reports::Prepared{} : reports::Prepared::stop();
//              },
//              .make = [services](const reports::GraphReportRequest &r) {
//                  return std::make_unique<PLevelGraph2Form>(services, r);
//              }});
//     }
//
// A form that needs nothing before it is made registers its maker alone:
// `registerForm<reports::PupilReportRequest>("TfmPupilRep", maker)`. The preparation runs
// before the busy cursor and may fill the request (the movement report's texts); it ends the row
// with Prepared::stop(), or hands back in Prepared::afterwards what is to be undone once the form
// is freed. A registration whose type is not its form class's family throws std::logic_error,
// so a wrong registration fails at start-up. The families and the rows they cover:
//   Movement (1), Graph (2, 23, 25, 31-34), Basic (3-22, TfmBasicRep), Group (24, 26: GroupFormRequest),
//   Pupil (27-30), CtfExport (35), ImportPreview (36-41, 44).

#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "reports/dispatch/ReportRequests.h"

namespace tarlo::ui {
class UserInterface;
}

namespace tarlo::reports {

// One row of the dispatch table.
struct ReportNameRow {
    int row;
    const char *name;
    const char *formClass;
    bool hourglass;
    ReportFamily family;
};
// The 44 accepted names in dispatch order (the basic group report family's two prefix names
// "DataReport" and "TargetProgressReport" included).
const std::vector<ReportNameRow> &reportNameTable();
// The row a name selects: exact names in table order, then the two prefixes of the basic group
// report family; null when none.
const ReportNameRow *findReportRow(std::string_view name);

// What the dispatcher needs of the running program.
class ReportDispatchServices {
public:
    virtual ~ReportDispatchServices() = default;
    // The component name of a year's table ("taMinus2"), empty when there is none.
    virtual std::string yearTableComponent(int year) const = 0;
    // The history year tables read by PUPIL_ID on their own, and linked to the current pupil
    // again.
    virtual void unlinkYearTables() = 0;
    virtual void linkYearTables() = 0;
    virtual void setBusyCursor(bool busy) = 0;
    // Where a name that matches no row is written down.
    virtual void log(const std::string &line) = 0;
};

class ReportDispatcher {
public:
    ReportDispatcher(ui::UserInterface &ui, ReportDispatchServices &services);

    // Registers a form class for the request type of its family; a later registration replaces
    // it. Throws std::logic_error when no row prints the class or its family is another.
    template <class Request>
    void registerForm(std::string formClass, ReportFormRegistration<Request> registration);
    template <class Request>
    void registerForm(std::string formClass, std::function<std::unique_ptr<ReportForm>(const Request &)> make) {
        registerForm<Request>(std::move(formClass), ReportFormRegistration<Request>{{}, std::move(make)});
    }
    bool isRegistered(std::string_view formClass) const;

    // `notRead` is accepted and ignored, as every caller passes the scaled-axes flag or false.
    // `group` reaches the form in its request as it is given: the group report window hands its
    // choices, every other caller an empty request, so nothing of an earlier report's choices
    // carries over to the next.
    void RunNamedReport(std::string_view reportName, std::string_view parameter, bool notRead,
                        const GroupReportRequest &group, std::string_view action);

private:
    // A registration with its request type erased: the dispatcher hands each form a request of
    // the type registerForm checked against the form's family.
    struct Registered {
        std::function<Prepared(ReportRequest &)> prepare;
        std::function<std::unique_ptr<ReportForm>(const ReportRequest &)> make;
    };
    void checkFamily(std::string_view formClass, ReportFamily family) const;
    void runMovement(MovementReportRequest &request);
    void runForm(ReportRequest &request, bool hourglass);

    ui::UserInterface &ui_;
    ReportDispatchServices &services_;
    std::map<std::string, Registered, std::less<>> forms_;
};

template <class Request>
void ReportDispatcher::registerForm(std::string formClass, ReportFormRegistration<Request> registration) {
    static_assert(std::is_base_of_v<ReportRequest, Request>, "a report form is registered for a request type");
    checkFamily(formClass, Request::kFamily);
    if (!registration.make) throw std::logic_error("report form " + formClass + " registered without a maker");
    Registered r;
    if (registration.prepare)
        r.prepare = [prepare = std::move(registration.prepare)](ReportRequest &request) {
            return prepare(static_cast<Request &>(request));
        };
    r.make = [make = std::move(registration.make)](const ReportRequest &request) {
        return make(static_cast<const Request &>(request));
    };
    forms_[std::move(formClass)] = std::move(r);
}

// ---- entry routines of the main window

inline constexpr std::string_view kIndividualPupilReportOrGraph = "IndividualPupilReportOrGraph";
inline constexpr std::string_view kMultiplePupilReportOrGraph = "MultiplePupilReportOrGraph";

// The tables the reports read, opened and ordered before a report is chosen and closed after.
class ReportTables {
public:
    virtual ~ReportTables() = default;
    // Opens and orders every table; false when a table could not be had (the user has been
    // told). Engine errors pass on.
    virtual bool open() = 0;
    // Closes every data-module table and restores the year-table and detail links.
    virtual void closeAll() = 0;
};

// How the user chooses a report: the pupil browser in its print mode, or the group report
// specification; both end in RunNamedReport.
class ReportSelection {
public:
    virtual ~ReportSelection() = default;
    virtual void showPupilBrowser(std::string_view presetReportName) = 0;
    virtual void showGroupReportSpecification(std::string_view presetReportName) = 0;
};

void ShowReportSelection(ReportSelection &selection, std::string_view selectionKind, std::string_view presetReportName);
// Opens the tables, shows the selection and closes every table on every way out.
void PrepareReportTables(ReportTables &tables, ReportSelection &selection, std::string_view selectionKind,
                         std::string_view presetReportName);

// The scope line of the movement report: the filter description from its fifth character
// after "for ", from its seventh after "where ", else "All pupils" (not the previous report's);
// "all pupils" reads "All pupils"; an LA module adds " for DfE <school>, <name>".
std::string movementReportScope(std::string_view reportFilterText, bool laModule, std::string_view schoolNumber,
                                std::string_view schoolName);

}  // namespace tarlo::reports
