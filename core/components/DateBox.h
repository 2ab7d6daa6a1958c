#pragma once
// DateBox: the suite's one date box. It shows dd/mm/yyyy and takes what a data manager types
// (DateEntry has the rules): a whole date when the box is left or Return is pressed, Tab moves
// on to the next box, a key that is no part of a date is answered with a beep and a tip, and a
// text that is no date is refused out loud: the box turns red, says why, keeps the focus and
// the date it had. The arrow at its end opens a calendar. An empty box is a blank date.

#include <QLineEdit>

#include "core/components/logic/DateEntry.h"

class QCalendarWidget;
class QAction;

namespace tarlo::components {

class DateBox : public QLineEdit {
    Q_OBJECT
public:
    explicit DateBox(QWidget *parent = nullptr);

    dbf::Date date() const { return entry_.date(); }
    // Shows the date as a program sets it: no dateEdited, and a refused text goes.
    void setDate(dbf::Date date);
    // Read-only: no typing and no calendar.
    void setReadOnly(bool on);
    // True while the box holds a typed text it refused (nothing of it was taken).
    bool holdsRefusedText() const { return refused_; }
    // Takes the typed text now, as leaving the box does; false when it was refused.
    bool commit();
    // What the box said when it refused its text (empty unless holdsRefusedText()).
    QString refusal() const { return refused_ ? toolTip() : QString(); }
    // Takes the typed text of every date box below `root`, as Save must before it saves; the
    // first box that refused its text is returned with the focus and its text selected, so that
    // the dialog can say why it saved nothing (a tip alone vanishes as the focus moves).
    static DateBox *commitAll(QWidget *root);

    // The calendar, once it has been opened.
    QCalendarWidget *calendarWidget() const { return calendar_; }
    void showCalendar();

signals:
    // The user changed the date (typed and left the box, Return, or the calendar).
    void dateEdited(dbf::Date date);
    // A typed text or a key the box refused, with what it told the user.
    void refused(const QString &message);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    void tell(const QString &message);
    void showRefused(bool on, const QString &message = {});
    void take(dbf::Date date);

    DateEntry entry_;
    QAction *calendarAction_ = nullptr;
    QCalendarWidget *calendar_ = nullptr;
    bool refused_ = false;
};

}  // namespace tarlo::components
