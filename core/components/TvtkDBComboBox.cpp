#include "core/components/TvtkDBComboBox.h"

#include <QAbstractItemView>
#include <QContextMenuEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QToolTip>
#include <QApplication>
#include <QSignalBlocker>
#include <QStyleOptionComboBox>
#include <QStylePainter>

#include "core/components/binding/FieldText.h"
#include "core/dbf/DbfError.h"

namespace tarlo::components {

namespace {

QString toQString(const std::u32string &s) { return QString::fromStdU32String(s); }

// The character a key press types, as the suite's key handler takes it; 0 for none.
char32_t characterOf(const QKeyEvent &e) {
    if (e.key() == Qt::Key_Backspace) return keys::Backspace;
    if (e.key() == Qt::Key_Return || e.key() == Qt::Key_Enter) return keys::Enter;
    if (e.matches(QKeySequence::Cut)) return keys::CtrlX;
    if (e.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return 0;
    const QList<uint> ucs = e.text().toUcs4();
    if (ucs.size() != 1 || ucs.front() < 32 || ucs.front() == 127) return 0;
    return static_cast<char32_t>(ucs.front());
}

// Keys that change the text other than by typing a character.
bool editsText(const QKeyEvent &e) {
    return e.key() == Qt::Key_Delete || e.matches(QKeySequence::Paste) || e.matches(QKeySequence::Undo) ||
           e.matches(QKeySequence::Redo) || e.matches(QKeySequence::DeleteEndOfWord) ||
           e.matches(QKeySequence::DeleteStartOfWord) || e.matches(QKeySequence::DeleteEndOfLine);
}

}  // namespace

TvtkDBComboBox::TvtkDBComboBox(QWidget *parent) : QComboBox(parent) {
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    setCompleter(nullptr);
    installEditFilter();

    logic_.setLink(&link_);
    logic_.onChange = [this] { emit changed(); };
    logic_.onRefused = [this](KeyRefusal why, const std::u32string &typed) { showRefusal(why, typed); };
    link_.onDataChange = [this] {
        logic_.showField();
        syncFromLogic();
    };
    link_.onUpdateData = [this]() -> dbf::Value {
        const dbf::FieldDef *f = link_.field();
        const std::string stored = logic_.valueToStore();
        const std::optional<dbf::Value> v = f ? fieldValueFromText(stored, *f) : std::nullopt;
        if (!v)
            throw dbf::DbfError(dbf::ErrorCode::InvalidValue,
                                "'" + stored + "' is not a valid value for " + link_.fieldName());
        return *v;
    };

    connect(this, qOverload<int>(&QComboBox::activated), this, [this](int index) {
        if (syncing_) return;
        if (index != logic_.itemIndex()) logic_.selectEntry(index);
        syncFromLogic();
    });
}

TvtkDBComboBox::~TvtkDBComboBox() {
    logic_.onChange = nullptr;
    logic_.onRefused = nullptr;
}

void TvtkDBComboBox::showRefusal(KeyRefusal why, const std::u32string &typed) {
    QString message;
    switch (why) {
    case KeyRefusal::ReadOnly:
        message = readOnlyReason_.isEmpty() ? tr("This entry cannot be changed here.") : readOnlyReason_;
        break;
    case KeyRefusal::CannotClear:
        message = tr("This entry cannot be emptied; choose another from the list.");
        break;
    case KeyRefusal::NoMatch:
        message = tr("No entry of the list begins with \"%1\".").arg(toQString(typed));
        break;
    }
    QApplication::beep();
    QToolTip::showText(mapToGlobal(QPoint(0, height())), message, this);
    emit keyRefused(message);
}

void TvtkDBComboBox::installEditFilter() {
    // Typed keys come to the combo, the edit field's focus proxy, which hands them to the field
    // directly; both are watched so that every key goes through the completion rules.
    installEventFilter(this);
    lineEdit()->installEventFilter(this);
    // Right clicks come to the combo, which offers them to contextPopup first.
    lineEdit()->setContextMenuPolicy(Qt::NoContextMenu);
    connect(lineEdit(), &QLineEdit::textEdited, this, [this] {
        if (syncing_) return;
        // Only the free-typing styles get here (Delete, paste).
        if (link_.dataSource() && !link_.edit()) {
            syncFromLogic();
            return;
        }
        syncToLogic();
        logic_.setModified(true);
        if (link_.editing()) link_.modified();
        emit changed();
    });
}

void TvtkDBComboBox::setComboStyle(ComboStyle style) {
    logic_.style = style;
    applyLook();
}

void TvtkDBComboBox::setMapList(bool on) {
    logic_.mapList = on;
    setEntries(entries());
}

void TvtkDBComboBox::setEntries(const QStringList &entries) {
    std::vector<std::string> items;
    for (const QString &e : entries) items.push_back(e.toStdString());
    logic_.setItems(std::move(items));
    {
        const QSignalBlocker block(this);
        syncing_ = true;
        clear();
        for (int i = 0; i < logic_.count(); ++i) addItem(toQString(logic_.displayText(i)));
        syncing_ = false;
    }
    if (link_.dataSource()) logic_.showField();
    syncFromLogic();
}

QStringList TvtkDBComboBox::entries() const {
    QStringList out;
    for (const std::string &e : logic_.items()) out << QString::fromStdString(e);
    return out;
}

void TvtkDBComboBox::setDataSource(DataSource *source) { link_.setDataSource(source); }

void TvtkDBComboBox::setDataField(const std::string &field) { link_.setFieldName(field); }

void TvtkDBComboBox::setReadOnly(bool on) {
    logic_.readOnly = on;
    link_.setReadOnly(on);
    applyLook();
}

void TvtkDBComboBox::applyLook() {
    const bool typed = !logic_.readOnly && (logic_.style == ComboStyle::DropDown || logic_.style == ComboStyle::Simple);
    lineEdit()->setReadOnly(logic_.readOnly);
    // The text cursor only where text can be typed.
    lineEdit()->setCursor(typed ? Qt::IBeamCursor : Qt::ArrowCursor);
    QPalette p = lineEdit()->palette();
    // A form's own colour says where the value came from, also on a read-only box.
    const QColor text = textColour_.isValid() ? textColour_
                        : logic_.readOnly     ? QColor(0, 0, 255)
                                              : palette().color(QPalette::Text);
    const QColor field = fieldColour_.isValid() ? fieldColour_ : palette().color(QPalette::Base);
    for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive}) {
        p.setColor(g, QPalette::Text, text);
        p.setColor(g, QPalette::Base, field);
    }
    lineEdit()->setPalette(p);
    syncFromLogic();
    update();
}

void TvtkDBComboBox::setTextColour(const QColor &colour) {
    textColour_ = colour;
    applyLook();
}

void TvtkDBComboBox::setFieldColour(const QColor &colour) {
    fieldColour_ = colour;
    applyLook();
}

QString TvtkDBComboBox::storedValue() const { return QString::fromStdString(logic_.valueToStore()); }

void TvtkDBComboBox::syncToLogic() {
    QLineEdit *e = lineEdit();
    const int start = e->hasSelectedText() ? e->selectionStart() : e->cursorPosition();
    const int length = e->hasSelectedText() ? static_cast<int>(e->selectedText().toStdU32String().size()) : 0;
    const QString before = e->text().left(start);
    logic_.setEditState(e->text().toStdU32String(), static_cast<int>(before.toStdU32String().size()), length);
}

void TvtkDBComboBox::syncFromLogic() {
    syncing_ = true;
    {
        const QSignalBlocker block(this);
        if (currentIndex() != logic_.itemIndex()) setCurrentIndex(logic_.itemIndex());
        const std::u32string &t = logic_.text();
        QLineEdit *e = lineEdit();
        e->setText(toQString(t));
        const int start = toQString(t.substr(0, static_cast<std::size_t>(logic_.selStart()))).size();
        const int length = toQString(t.substr(static_cast<std::size_t>(logic_.selStart()),
                                              static_cast<std::size_t>(logic_.selLength())))
                               .size();
        // Selected backwards, so that the caret stands at the end of what was typed. A
        // read-only box shows its blue text unselected.
        if (logic_.readOnly)
            e->setCursorPosition(0);
        else if (length > 0)
            e->setSelection(start + length, -length);
        else
            e->setCursorPosition(start);
    }
    syncing_ = false;
}

bool TvtkDBComboBox::eventFilter(QObject *watched, QEvent *event) {
    if (watched != lineEdit() && watched != this) return QComboBox::eventFilter(watched, event);
    const bool typed = logic_.style == ComboStyle::DropDown || logic_.style == ComboStyle::Simple;
    if (watched == lineEdit() && !typed) {
        // A click into a box that holds only its entries selects the whole entry, as Tab does, so
        // that the entry typed next replaces it rather than being typed after the caret.
        const auto *me = static_cast<QMouseEvent *>(event);
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            if (me->button() != Qt::LeftButton) break;
            setFocus(Qt::MouseFocusReason);
            lineEdit()->selectAll();
            return true;
        case QEvent::MouseMove:
            if (me->buttons() & Qt::LeftButton) return true;  // no dragging a part of it selected
            break;
        default:
            break;
        }
    }
    if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) {
        // Typing starts afresh in a box entered again.
        logic_.endTyping();
        return QComboBox::eventFilter(watched, event);
    }
    if (event->type() == QEvent::InputMethod && !typed) {
        // Composed text goes through the same rules as typed keys, one character at a time.
        const QString commit = static_cast<QInputMethodEvent *>(event)->commitString();
        for (char32_t c : commit.toStdU32String()) {
            logic_.listOpen = view() && view()->isVisible();
            syncToLogic();
            logic_.type(c);
            syncFromLogic();
        }
        return true;
    }
    if (event->type() != QEvent::KeyPress) return QComboBox::eventFilter(watched, event);
    auto *ke = static_cast<QKeyEvent *>(event);
    const char32_t key = characterOf(*ke);
    if (key == 0) {
        const bool stepsThroughList = ke->key() == Qt::Key_Up || ke->key() == Qt::Key_Down ||
                                      ke->key() == Qt::Key_PageUp || ke->key() == Qt::Key_PageDown;
        if (logic_.readOnly && stepsThroughList) return true;
        return editsText(*ke) && (logic_.readOnly || !typed);  // nothing but typing changes a list's text
    }
    logic_.listOpen = view() && view()->isVisible();
    syncToLogic();
    const char32_t passed = logic_.keyPress(key);
    if (key == keys::Enter) return false;  // dropped as a character; the dialog's default button still hears it
    if (passed == keys::CtrlX && typed && !logic_.readOnly) return false;  // a real cut, to the clipboard
    if (passed != 0) logic_.defaultKey(passed);
    syncFromLogic();
    return true;
}

void TvtkDBComboBox::showPopup() {
    if (logic_.readOnly) return;
    QComboBox::showPopup();
}

void TvtkDBComboBox::contextMenuEvent(QContextMenuEvent *event) {
    bool handled = false;
    emit contextPopup(event->pos(), handled);
    if (handled) return;
    if (popupMenu_)
        popupMenu_->exec(event->globalPos());
    else
        QComboBox::contextMenuEvent(event);
}

void TvtkDBComboBox::paintEvent(QPaintEvent *event) {
    if (!logic_.readOnly) {
        QComboBox::paintEvent(event);
        return;
    }
    // The box as usual, its drop-down button as a disabled one.
    QStylePainter painter(this);
    QStyleOptionComboBox opt;
    initStyleOption(&opt);
    opt.subControls = QStyle::SC_ComboBoxFrame | QStyle::SC_ComboBoxEditField;
    painter.drawComplexControl(QStyle::CC_ComboBox, opt);
    QStyleOptionComboBox arrow = opt;
    arrow.subControls = QStyle::SC_ComboBoxArrow;
    arrow.state &= ~(QStyle::State_Enabled | QStyle::State_MouseOver);
    arrow.palette.setCurrentColorGroup(QPalette::Disabled);
    painter.drawComplexControl(QStyle::CC_ComboBox, arrow);
}

}  // namespace tarlo::components
