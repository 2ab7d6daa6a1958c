#pragma once
// Units, fonts and small value types shared by report definitions, the page model and every
// output. Positions and sizes are design units of 1/96 inch (the units the report layouts were
// drawn in); font sizes are points.

#include <QColor>
#include <QFont>
#include <string>

namespace tarlo::reports {

inline constexpr double kUnitsPerInch = 96.0;
inline constexpr double unitsFromMm(double mm) { return mm * kUnitsPerInch / 25.4; }
inline constexpr double mmFromUnits(double units) { return units * 25.4 / kUnitsPerInch; }

struct FontSpec {
    std::string family = "Arial";
    double pointSize = 8.0;
    bool bold = false;
    bool italic = false;
    bool underline = false;

    bool operator==(const FontSpec &) const = default;
    QFont toQFont() const;
};

enum class HAlign { Left, Center, Right };

// Sides of a control's frame; a bottom side alone is the line a person writes on.
struct FrameSides {
    bool left = false, top = false, right = false, bottom = false;
    bool any() const { return left || top || right || bottom; }
    bool operator==(const FrameSides &) const = default;
};

// Where a report is being rendered; hooks may differ for the printer (e.g. borders).
enum class RenderTarget { Preview, Printer, File };

}  // namespace tarlo::reports
