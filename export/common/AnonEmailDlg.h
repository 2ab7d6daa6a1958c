#pragma once
// `TfmExportAnonEmailDlg` without its controls: how the anonymised return is to be sent. Before an
// export ("ExportDbf") the user chooses between the desktop's default mail program (when one is
// known), another mail system, exporting without e-mail from this computer, or cancelling; for an
// export that exists ("ExportAnonExists") only the two e-mail ways are offered.

#include <string>

namespace tarlo::exports {

inline constexpr const char *kExportDbfMode = "ExportDbf";
inline constexpr const char *kExportAnonExistsMode = "ExportAnonExists";

class AnonEmailDlg {
public:
    enum Option { None, Default, Another, NoEMail, Cancel };

    AnonEmailDlg(std::string mode, std::string client, std::string clientProgram, std::string currentYear);

    std::string caption() const { return "Submit your anonymised TARLO data for analysis"; }
    const std::string &intro() const { return intro_; }
    bool visible(Option o) const;
    // The option's radio button caption and its explanation.
    std::string caption(Option o) const;
    std::string explanation(Option o) const;
    // The option chosen so far (a click on its radio button).
    Option selected() const { return selected_; }
    void select(Option o) { selected_ = o; }
    bool okEnabled() const;

    // OK: true when the dialog closes with OK (Cancel chosen closes it with Cancel).
    bool ok();
    // What the choice made.
    bool UseDefaultMailClient = false;
    bool NoEmailOnThisMachine = false;

private:
    bool exportDbf() const { return mode_ == kExportDbfMode; }

    std::string mode_, client_, program_, year_, intro_;
    Option selected_ = None;
};

}  // namespace tarlo::exports
