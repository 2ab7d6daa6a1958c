#pragma once
// A plain Qt control showing one field of a data source's current record and writing it back
// when the cursor posts: line edits (typing puts the record into edit), labels (display only)
// and check boxes (logical fields). The binding belongs to the control and dies with it.

#include <string>

#include <QObject>

#include "core/components/binding/FieldLink.h"

class QCheckBox;
class QLabel;
class QLineEdit;

namespace tarlo::components {

class FieldBinding : public QObject {
    Q_OBJECT
public:
    static FieldBinding *bind(QLineEdit *edit, DataSource &source, std::string field);
    static FieldBinding *bind(QLabel *label, DataSource &source, std::string field);
    static FieldBinding *bind(QCheckBox *box, DataSource &source, std::string field);

    FieldLink &link() { return link_; }

signals:
    // The record could not be put into edit, or the value not written (the engine's words).
    void failed(const QString &message);

private:
    FieldBinding(QObject *control, std::string field);
    FieldLink link_;
};

}  // namespace tarlo::components
