/*
 * Builds the contents of a band: each adder makes a Control of one kind and hands it to add(),
 * which takes ownership, reports the change through the changed callback and returns a reference
 * the caller can go on setting up.
 */
#include "reports/document/Band.h"

namespace tarlo::reports {

// The vector holds pointers, so the returned reference stays valid when later controls make it
// grow.
Control &Band::add(std::unique_ptr<Control> c) {
    controls_.push_back(std::move(c));
    if (changed) changed();
    return *controls_.back();
}

Control &Band::addText(std::string name, QRectF rect, std::string text) {
    auto c = std::make_unique<Control>(std::move(name), ControlKind::Text, rect);
    c->text = std::move(text);
    return add(std::move(c));
}

Control &Band::addData(std::string name, QRectF rect, std::string field) {
    auto c = std::make_unique<Control>(std::move(name), ControlKind::DataText, rect);
    c->dataField = std::move(field);
    return add(std::move(c));
}

Control &Band::addShape(std::string name, QRectF rect, ShapeKind shape) {
    auto c = std::make_unique<Control>(std::move(name), ControlKind::Shape, rect);
    c->shape = shape;
    return add(std::move(c));
}

Control &Band::addImage(std::string name, QRectF rect, QImage image) {
    auto c = std::make_unique<Control>(std::move(name), ControlKind::Image, rect);
    c->image = std::move(image);
    return add(std::move(c));
}

Control &Band::addPageNumber(std::string name, QRectF rect, PageNumberKind kind, std::string prefix) {
    auto c = std::make_unique<Control>(std::move(name), ControlKind::PageNumber, rect);
    c->pageNumberKind = kind;
    c->text = std::move(prefix);
    return add(std::move(c));
}

Control &Band::addChart(std::string name, QRectF rect) {
    return add(std::make_unique<Control>(std::move(name), ControlKind::Chart, rect));
}

// Appends at the end of the chain, so two calls on one band give band, first, second. The child
// takes a copy of changed, so controls added to it later also mark the report's index stale.
Band &Band::addChild(std::string name, double height) {
    Band *last = this;
    while (last->child_) last = last->child_.get();
    last->child_ = std::make_unique<Band>(std::move(name), BandKind::Child, height);
    last->child_->changed = changed;
    if (changed) changed();
    return *last->child_;
}

}  // namespace tarlo::reports
