/*
 * Ties a line edit, label or check box to one field through a FieldLink. Each bind() makes a
 * binding that is a child of the control, fills in the link's callbacks and then sets the data
 * source. User input goes through the link's edit() and modified(); the control's value is read
 * only later, by onUpdateData, when the link collects it.
 */
#include "core/components/binding/FieldBinding.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>

#include "core/components/binding/FieldText.h"
#include "core/dbf/DbfError.h"

namespace tarlo::components {

FieldBinding::FieldBinding(QObject *control, std::string field) : QObject(control), link_(std::move(field)) {
    link_.onError = [this](const std::string &message) { emit failed(QString::fromStdString(message)); };
}

FieldBinding *FieldBinding::bind(QLineEdit *edit, DataSource &source, std::string field) {
    auto *b = new FieldBinding(edit, std::move(field));
    FieldLink &link = b->link_;
    link.onDataChange = [edit, &link] {
        // setText() would otherwise emit textChanged for each record shown, and listeners could
        // take that for a change by the user.
        const QSignalBlocker block(edit);
        edit->setText(QString::fromStdString(link.text()));
        edit->setReadOnly(!link.canModify());
    };
    link.onUpdateData = [edit, &link]() -> dbf::Value {
        const dbf::FieldDef *f = link.field();
        const std::string typed = edit->text().toStdString();
        const std::optional<dbf::Value> v = f ? fieldValueFromText(typed, *f, link.characterLimit()) : std::nullopt;
        // The exception ends in FieldLink::updateRecord(), which passes its text to onError and so
        // to failed(). fieldTextRefusal() explains character fields only, so "12x" in a numeric
        // field gets the general message.
        if (!v) {
            const std::string why = f ? fieldTextRefusal(typed, *f, link.characterLimit()) : std::string();
            throw dbf::DbfError(dbf::ErrorCode::InvalidValue,
                                !why.empty() ? why : "'" + typed + "' is not a valid value for " + link.fieldName());
        }
        return *v;
    };
    // textEdited comes from the user's editing and not from setText(), so showing a record never
    // starts an edit.
    QObject::connect(edit, &QLineEdit::textEdited, b, [b, &link] {
        if (!link.edit()) {
            emit b->failed(QString::fromStdString(link.lastError()));
            // The typed text is already in the control; this puts the field's value back.
            link.onDataChange();
            return;
        }
        link.modified();
    });
    // Must come last: it calls dataEvent() at once, and the first showing needs onDataChange in
    // place.
    link.setDataSource(&source);
    return b;
}

FieldBinding *FieldBinding::bind(QLabel *label, DataSource &source, std::string field) {
    auto *b = new FieldBinding(label, std::move(field));
    FieldLink &link = b->link_;
    link.setReadOnly(true);
    link.onDataChange = [label, &link] { label->setText(QString::fromStdString(link.text())); };
    link.setDataSource(&source);
    return b;
}

FieldBinding *FieldBinding::bind(QCheckBox *box, DataSource &source, std::string field) {
    auto *b = new FieldBinding(box, std::move(field));
    FieldLink &link = b->link_;
    link.onDataChange = [box, &link] {
        const QSignalBlocker block(box);
        const dbf::Value v = link.value();
        // A blank logical shows as unchecked, the same as false.
        box->setChecked(!v.isBlank() && v.asLogical());
        box->setEnabled(link.canModify());
    };
    link.onUpdateData = [box] { return dbf::Value::logical(box->isChecked()); };
    // clicked, unlike toggled, is not emitted by setChecked(). The box has already changed by
    // then, so a refused edit has to show the field again.
    QObject::connect(box, &QCheckBox::clicked, b, [b, &link] {
        if (!link.edit()) {
            emit b->failed(QString::fromStdString(link.lastError()));
            link.onDataChange();
            return;
        }
        link.modified();
    });
    link.setDataSource(&source);
    return b;
}

}  // namespace tarlo::components
