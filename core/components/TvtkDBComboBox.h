#pragma once
// TvtkDBComboBox: the suite's data-aware combo box. Typing completes from the entries with the
// rest of the entry highlighted (ComboBoxLogic has the rules); where text cannot be typed
// freely a letter cycles through the entries that begin with it. The chosen entry's stored
// value is written to the bound field when the record is posted.
//
// The box always has an edit field, so that the highlighted completion shows in every style;
// in drop-down list style nothing else can be typed into it, a click selects the entry's whole
// text (as Tab does) so that what is typed next replaces it, and a key the box cannot take is
// answered with a beep and a tip saying why, never dropped unseen.

#include <memory>
#include <string>

#include <QComboBox>
#include <QMenu>
#include <QPointer>

#include "core/components/logic/ComboBoxLogic.h"

namespace tarlo::components {

class TvtkDBComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit TvtkDBComboBox(QWidget *parent = nullptr);
    ~TvtkDBComboBox() override;

    // ---- published properties
    void setComboStyle(ComboStyle style);
    ComboStyle comboStyle() const { return logic_.style; }
    void setShowMatchText(bool on) { logic_.showMatchText = on; }
    void setAllowClearKey(bool on) { logic_.allowClearKey = on; }
    void setMapList(bool on);
    // Entries as the suite lists them ("display<TAB>stored" with MapList).
    void setEntries(const QStringList &entries);
    QStringList entries() const;
    void setHistoryCount(int count) { logic_.historyCount = count; }
    void setDataSource(DataSource *source);
    void setDataField(const std::string &field);
    const FieldLink &dataLink() const { return link_; }
    // Read-only look: blue text (unless a text colour is set), no drop-down, no typing.
    void setReadOnly(bool on);
    bool isReadOnly() const { return logic_.readOnly; }
    // What a key typed into the read-only box is answered with; empty: a general reason.
    void setReadOnlyReason(const QString &reason) { readOnlyReason_ = reason; }
    // The colours a form paints a value in (where it came from, whether it is pending); the
    // meaning lives with the form's edit session, not here. Invalid: the palette's own.
    void setTextColour(const QColor &colour);
    void setFieldColour(const QColor &colour);
    // The menu of a right click that no contextPopup handler took.
    void setPopupMenu(QMenu *menu) { popupMenu_ = menu; }

    // The user changed the value since this was last cleared.
    bool isModified() const { return logic_.modified(); }
    void setModified(bool on) { logic_.setModified(on); }
    // The entry's stored value, or the typed text where typing is free.
    QString storedValue() const;

    ComboBoxLogic &logic() { return logic_; }
    // Shows what the logic holds.
    void syncFromLogic();

    void showPopup() override;

signals:
    // The request for a context menu, before it opens: set `handled` to keep the menu shut.
    void contextPopup(const QPoint &position, bool &handled);
    // The user changed the value (typing, the list, the arrow keys).
    void changed();
    // A key the box could not take, with what the box tells the user (it also beeps).
    void keyRefused(const QString &message);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void installEditFilter();
    void syncToLogic();
    void applyLook();
    void showRefusal(KeyRefusal why, const std::u32string &typed);

    ComboBoxLogic logic_;
    FieldLink link_;
    QPointer<QMenu> popupMenu_;
    QColor textColour_, fieldColour_;
    QString readOnlyReason_;
    bool syncing_ = false;
};

}  // namespace tarlo::components
