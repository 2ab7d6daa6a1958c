#pragma once
// The health check's three pictures, drawn here: a green tick (OK), an orange triangle with an
// exclamation mark (caution) and a red octagon with a cross (alarm).

#include <QPixmap>

#include "healthcheck/HealthCheck.h"

namespace tarlo::healthcheck {

QPixmap healthIcon(Level level, int size = 32);

}  // namespace tarlo::healthcheck
