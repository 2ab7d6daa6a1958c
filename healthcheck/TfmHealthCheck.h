#pragma once
// "Tarlo <year> health check results...": the findings of the health check, top to bottom the
// three checks that passed, the pupil refresh, the results refresh and manual update, and the
// unverified targets with their link to the report.

#include <functional>

#include <QDialog>

#include "healthcheck/HealthCheck.h"

class QLabel;
class QFrame;

namespace tarlo::healthcheck {

class TfmHealthCheck : public QDialog {
public:
    TfmHealthCheck(const HealthCheckResults &results, std::function<void()> showUnverifiedTargets,
                   QWidget *parent = nullptr);

    // The link "To view unverified targets, click here".
    void lblViewUnverifiedTargetsClick();

private:
    std::function<void()> showUnverifiedTargets_;
};

}  // namespace tarlo::healthcheck
