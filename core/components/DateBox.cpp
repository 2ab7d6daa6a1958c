/*
 * Puts a date entry into a line edit: DateEntry judges the text, and the code here turns its
 * verdict into colour, focus and signals. Keys are filtered one at a time as they arrive, while
 * the whole text is judged in commit(), which leaving the box, Return and commitAll() go through.
 * A new date, typed or picked in the calendar, passes through take(), which announces it;
 * setDate() alone emits no dateEdited. entry_ holds the date and the line edit only the text, so
 * the two can differ until a commit or setDate() brings them together.
 */
#include "core/components/DateBox.h"

#include <QAction>
#include <QApplication>
#include <QCalendarWidget>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QStyle>
#include <QTimer>
#include <QToolTip>
#include <QVBoxLayout>

namespace tarlo::components {

namespace {

QString toQString(const std::string &s) { return QString::fromStdString(s); }

// A blank date becomes an invalid QDate, which showCalendar() tests to fall back on today.
QDate toQDate(dbf::Date d) {
    int y = 0, m = 0, day = 0;
    d.toYmd(y, m, day);
    return d.isBlank() ? QDate() : QDate(y, m, day);
}

}  // namespace

DateBox::DateBox(QWidget *parent) : QLineEdit(parent) {
    // dd/mm/yyyy is 2 + 1 + 2 + 1 + 4 = 10 characters.
    setMaxLength(10);
    setPlaceholderText(QStringLiteral("dd/mm/yyyy"));
    // As wide as a date in the box's font, and its calendar arrow.
    setMinimumWidth(fontMetrics().horizontalAdvance(QStringLiteral("00/00/00000")) + 36);
    calendarAction_ = addAction(style()->standardIcon(QStyle::SP_ArrowDown), QLineEdit::TrailingPosition);
    calendarAction_->setToolTip(tr("Choose the date from a calendar"));
    connect(calendarAction_, &QAction::triggered, this, &DateBox::showCalendar);
}

void DateBox::setDate(dbf::Date date) {
    entry_.setDate(date);
    showRefused(false);
    const QString t = toQString(entry_.text());
    // setText() moves the cursor and drops the selection and undo history, so it is called only
    // when the text differs.
    if (text() != t) setText(t);
}

// QLineEdit::setReadOnly() is not virtual: a call through a QLineEdit pointer bypasses this one
// and leaves the arrow visible, which is why showCalendar() tests isReadOnly() itself.
void DateBox::setReadOnly(bool on) {
    QLineEdit::setReadOnly(on);
    calendarAction_->setVisible(!on);
}

void DateBox::take(dbf::Date date) {
    // The date is stored before the signal goes out, so a slot that calls date() reads the new
    // one.
    setDate(date);
    emit dateEdited(date);
}

bool DateBox::commit() {
    if (isReadOnly()) return true;
    const DateEntry::Commit c = entry_.commit(text().toStdString());
    switch (c.outcome) {
    case DateEntry::Outcome::Refused: {
        const QString message = toQString(c.message);
        // Marked before tell() emits refused(), so that a slot can already read refusal().
        showRefused(true, message);
        tell(message);
        return false;
    }
    case DateEntry::Outcome::Taken:
        take(c.date);
        return true;
    case DateEntry::Outcome::Unchanged:
        setDate(c.date);  // "1/3/2004" shows as 01/03/2004
        return true;
    }
    return true;
}

DateBox *DateBox::commitAll(QWidget *root) {
    for (DateBox *d : root->findChildren<DateBox *>()) {
        // Boxes hidden below root are passed over. The walk stops at the first refusal: boxes
        // before it have already taken their dates and emitted dateEdited, those after it are not
        // yet judged.
        if (!d->isVisibleTo(root) || d->commit()) continue;
        d->setFocus(Qt::OtherFocusReason);
        d->selectAll();
        return d;
    }
    return nullptr;
}

void DateBox::tell(const QString &message) {
    QApplication::beep();
    QToolTip::showText(mapToGlobal(QPoint(0, height())), message, this);
    emit refused(message);
}

void DateBox::showRefused(bool on, const QString &message) {
    // Nothing to do when the state is unchanged; a second refusal goes on only if its message
    // differs. The tool tip doubles as the store that refusal() reads.
    if (refused_ == on && (!on || toolTip() == message)) return;
    refused_ = on;
    setToolTip(on ? message : QString());
    // Red as a warning, whatever colours the form paints the text in.
    QPalette p = palette();
    p.setColor(QPalette::Base, on ? QColor(255, 200, 200) : QApplication::palette(this).color(QPalette::Base));
    setPalette(p);
}

void DateBox::keyPressEvent(QKeyEvent *event) {
    if (isReadOnly()) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // A refused date keeps the key from the dialog's default button: nothing is saved
        // with half a date in the box.
        if (!commit()) {
            event->accept();
            return;
        }
        QLineEdit::keyPressEvent(event);
        return;
    case Qt::Key_Escape:
        // Escape takes back what was typed; with nothing typed it goes to the dialog.
        if (!entry_.shows(text().toStdString())) {
            setDate(entry_.date());
            event->accept();
            return;
        }
        QLineEdit::keyPressEvent(event);
        return;
    case Qt::Key_Down:
        if (event->modifiers() & Qt::AltModifier) {
            showCalendar();
            return;
        }
        break;
    default:
        break;
    }
    const QString typed = event->text();
    // Backspace, arrows and shortcuts are not printable characters and go straight to QLineEdit.
    // Pasted text therefore escapes the key filter and is judged only by commit().
    const bool character = typed.size() == 1 && typed.front().isPrint() &&
                           !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
    if (!character) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    const char32_t put = DateEntry::accepted(typed.front().unicode());
    if (put == 0) {
        tell(toQString(DateEntry::keyHint()));
        event->accept();
        return;
    }
    // DateEntry may put another character in place of the typed one, so QLineEdit gets a copy of
    // the event with that text. The copy's accepted state is handed back, since Qt looks at the
    // original event.
    QKeyEvent mapped(event->type(), event->key(), event->modifiers(), QString(QChar(put)), event->isAutoRepeat());
    QLineEdit::keyPressEvent(&mapped);
    event->setAccepted(mapped.isAccepted());
}

void DateBox::focusOutEvent(QFocusEvent *event) {
    QLineEdit::focusOutEvent(event);
    // The calendar or another window taking the focus for a moment leaves the typing as it is.
    if (event->reason() == Qt::PopupFocusReason || event->reason() == Qt::ActiveWindowFocusReason) return;
    if (!commit())
        // Refused: back into the box, its text selected for typing again.
        QTimer::singleShot(0, this, [this] {
            if (!refused_ || !isVisible()) return;
            setFocus(Qt::OtherFocusReason);
            selectAll();
        });
}

void DateBox::showCalendar() {
    if (isReadOnly()) return;
    // Built on first use and then kept; the popup is a child of the box and is deleted with it.
    if (!calendar_) {
        auto *popup = new QFrame(this, Qt::Popup);
        popup->setFrameShape(QFrame::StyledPanel);
        auto *layout = new QVBoxLayout(popup);
        layout->setContentsMargins(1, 1, 1, 1);
        calendar_ = new QCalendarWidget(popup);
        calendar_->setGridVisible(true);
        layout->addWidget(calendar_);
        connect(calendar_, &QCalendarWidget::clicked, this, [this, popup](QDate q) {
            popup->hide();
            setFocus(Qt::PopupFocusReason);
            const dbf::Date d = dbf::Date::fromYmd(q.year(), q.month(), q.day());
            // Picking the date already held emits no dateEdited, but setDate() still replaces any
            // half-typed or refused text.
            if (d != entry_.date()) take(d);
            else setDate(d);
        });
        // Return on a day then takes the same path as a click.
        connect(calendar_, &QCalendarWidget::activated, calendar_, &QCalendarWidget::clicked);
    }
    // The box's date, or today's month for an empty box (or one holding a refused text).
    const QDate shown = toQDate(entry_.date());
    const QDate today = QDate::currentDate();
    calendar_->setSelectedDate(shown.isValid() ? shown : today);
    calendar_->setCurrentPage(shown.isValid() ? shown.year() : today.year(),
                              shown.isValid() ? shown.month() : today.month());
    QWidget *popup = calendar_->parentWidget();
    popup->adjustSize();
    popup->move(mapToGlobal(QPoint(0, height())));
    popup->show();
    calendar_->setFocus(Qt::PopupFocusReason);
}

}  // namespace tarlo::components
