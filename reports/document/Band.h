#pragma once
// A band of a report: a strip of the page with its controls, its own before- and after-print
// hooks and an optional chain of child bands, which print after it whether or not it printed.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "reports/document/Control.h"

namespace tarlo::reports {

class Band;
class RowSource;
class Report;

enum class BandKind { Title, PageHeader, ColumnHeader, GroupHeader, GroupFooter, Detail, Summary, PageFooter, Child };

// What the layout offers a hook while a band is being placed.
class LayoutServices {
public:
    virtual RenderTarget target() const = 0;
    // Space from the current position down to the page footer, in units.
    virtual double spaceLeft() const = 0;
    // Ends the page now, unless nothing but headers is on it.
    virtual void newPage() = 0;
    virtual int pageNumber() const = 0;
    virtual int groupPageNumber() const = 0;
    // The next page is page 1 of a new group.
    virtual void restartGroupPages() = 0;
    virtual RowSource *data() = 0;

protected:
    ~LayoutServices() = default;
};

class BandEvent {
public:
    BandEvent(Report &report, Band &band, LayoutServices &layout) : report(report), band(band), layout_(layout) {}

    Report &report;
    Band &band;
    // Cleared by a before-print hook: the band does not print (its children still may).
    bool printBand = true;

    RenderTarget target() const { return layout_.target(); }
    bool forPrinter() const { return layout_.target() == RenderTarget::Printer; }
    double spaceLeft() const { return layout_.spaceLeft(); }
    void newPage() { layout_.newPage(); }
    int pageNumber() const { return layout_.pageNumber(); }
    int groupPageNumber() const { return layout_.groupPageNumber(); }
    void restartGroupPages() { layout_.restartGroupPages(); }
    RowSource *data() { return layout_.data(); }

private:
    LayoutServices &layout_;
};

using BandHook = std::function<void(BandEvent &)>;

class Band {
public:
    Band(std::string name, BandKind kind, double height) : height(height), name_(std::move(name)), kind_(kind) {}
    Band(const Band &) = delete;
    Band &operator=(const Band &) = delete;

    const std::string &name() const { return name_; }
    BandKind kind() const { return kind_; }

    // A band of height 0 takes no space and prints nothing.
    double height;
    bool enabled = true;
    QColor color;  // background; invalid: none
    // Before this band prints, the page ends (unless nothing but headers is on it yet).
    bool forceNewPage = false;

    // Group headers: the field or xBase expression whose change starts a group.
    std::string groupExpression;

    BandHook beforePrint;
    BandHook afterPrint;

    Control &addText(std::string name, QRectF rect, std::string text = {});
    Control &addData(std::string name, QRectF rect, std::string field);
    Control &addShape(std::string name, QRectF rect, ShapeKind shape = ShapeKind::Rectangle);
    Control &addImage(std::string name, QRectF rect, QImage image = {});
    Control &addPageNumber(std::string name, QRectF rect, PageNumberKind kind = PageNumberKind::Page,
                           std::string prefix = "Page ");
    Control &addChart(std::string name, QRectF rect);

    const std::vector<std::unique_ptr<Control>> &controls() const { return controls_; }

    // The next band of the child chain; a band has at most one child.
    Band *child() const { return child_.get(); }
    Band &addChild(std::string name, double height);

    // Set by Report when controls are added, so lookups by name see new controls.
    std::function<void()> changed;

private:
    Control &add(std::unique_ptr<Control> c);

    std::string name_;
    BandKind kind_;
    std::vector<std::unique_ptr<Control>> controls_;
    std::unique_ptr<Band> child_;
};

}  // namespace tarlo::reports
