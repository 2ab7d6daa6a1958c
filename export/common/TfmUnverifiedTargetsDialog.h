#pragma once
// `TfmUnverifiedTargetsDialog`: shown at the end of an LA export that left unverified automatic
// targets out. Continue keeps the export; Cancel drops it; the link previews the report of those
// targets and leaves the dialog open.

#include <functional>
#include <string>

#include <QDialog>

class QLabel;

namespace tarlo::exports {

inline constexpr const char *kUnverifiedTargetsCaption =
    "Unverified targets have been excluded from data for transfer to LA";

class TfmUnverifiedTargetsDialog : public QDialog {
    Q_OBJECT
public:
    // `showReport` runs the unverified-targets report.
    TfmUnverifiedTargetsDialog(const std::string &introduction, std::function<void()> showReport,
                               QWidget *parent = nullptr);

    QLabel *reportLink() const { return link_; }

private:
    QLabel *link_ = nullptr;
};

}  // namespace tarlo::exports
