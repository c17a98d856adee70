// The keyboard: shortcuts, Enter in the fields, Escape, and the controls a
// panel covers, which take no focus and no key while they are covered.
#include "main_window/main_window.h"

#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QShortcut>

namespace norvane {

namespace {

const QKeySequence kUpdateKeys(Qt::CTRL | Qt::Key_E);

// A button the user could press now: shown, not covered by a panel.
bool isReachable(const QPushButton* button)
{
    return button->isVisible() && button->isEnabled();
}

} // namespace

void MainWindow::setupKeyboard()
{
    // A shortcut of the whole window, or of one widget when a scope is given;
    // none acts while the window is disabled behind another.
    const auto onKeys = [this](const QKeySequence& keys, auto action, QWidget* scope = nullptr) {
        auto* shortcut = new QShortcut(keys, scope ? scope : this);
        shortcut->setContext(scope ? Qt::WidgetShortcut : Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this, [this, action] {
            if (isEnabled()) {
                action();
            }
        });
    };
    onKeys(QKeySequence(Qt::CTRL | Qt::Key_N), [this] { pressIfReachable(ui.cmdReg); });
    onKeys(kUpdateKeys, [this] { pressIfReachable(ui.cmdUpdate); });
    onKeys(QKeySequence(Qt::Key_F2), [this] { pressIfReachable(ui.cmdUpdate); });
    onKeys(
        QKeySequence(Qt::Key_Delete), [this] { pressIfReachable(ui.cmdRemove); }, ui.DataGrid1);
    for (const Qt::Key enter : {Qt::Key_Return, Qt::Key_Enter}) {
        onKeys(
            QKeySequence(enter), [this] { pressIfReachable(ui.cmdUpdate); }, ui.DataGrid1);
    }
    // The list's menu (import, export), for keyboards without a menu key.
    onKeys(
        QKeySequence(Qt::SHIFT | Qt::Key_F10), [this] { openGridMenu(); }, ui.DataGrid1);
    onKeys(QKeySequence(Qt::Key_F5), [this] { pressIfReachable(ui.cmdRefresh); });
    onKeys(QKeySequence(Qt::CTRL | Qt::Key_F), [this] {
        if (ui.txtSearch->isEnabled()) {
            ui.txtSearch->setFocus(Qt::ShortcutFocusReason);
            ui.txtSearch->selectAll();
        }
    });
    onKeys(QKeySequence(Qt::CTRL | Qt::Key_O), [this] { choosePhotoForOpenPanel(); });
    onKeys(QKeySequence(Qt::Key_F1), [this] { openAboutWindow(); });
    onKeys(QKeySequence(Qt::CTRL | Qt::Key_Q), [this] { askToExit(); });
    onKeys(QKeySequence(Qt::Key_Escape), [this] { escape(); });

    ui.cmdReg->setToolTip(tr("Register a new contact (Ctrl+N)"));
    ui.cmdUpdate->setToolTip(tr("Change the selected contact (Ctrl+E, F2, or Enter in the list)"));
    ui.cmdRemove->setToolTip(tr("Remove the selected contact (Delete in the list)"));
    ui.cmdRefresh->setToolTip(tr("Read the address book again (F5)"));
    ui.txtSearch->setToolTip(tr("Search as you type (Ctrl+F); Escape empties the search"));
    ui.Label9->setToolTip(tr("About Norvane: F1. Exit: Ctrl+Q."));
    ui.AeroButton5->setToolTip(tr("Choose the contact's photo (Ctrl+O)"));
    ui.regPic->setToolTip(tr("Click to choose another photo (Ctrl+O)"));

    // Enter in a one-line field saves the open panel; so does Ctrl+Enter in
    // the number field, where Enter starts a new line.
    for (QLineEdit* field : {ui.regName, ui.regAddress, ui.regEmail, ui.regCom, ui.txtName,
                             ui.txtAdd, ui.txtEmail, ui.txtCom, ui.Text1}) {
        connect(field, &QLineEdit::returnPressed, this, &MainWindow::saveOpenPanel);
    }
    for (NumberEdit* numbers : {ui.regCon, ui.txtCon}) {
        for (const Qt::Key enter : {Qt::Key_Return, Qt::Key_Enter}) {
            onKeys(
                QKeySequence(Qt::CTRL | enter), [this] { saveOpenPanel(); }, numbers);
        }
    }
    // The photo name on the menu bar is a stop of Tab only in an edit
    // (setUpdateMode); otherwise it is for the pointer.
    ui.Text1->setFocusPolicy(Qt::ClickFocus);
    ui.Text1->installEventFilter(this);
    ui.txtSearch->installEventFilter(this);
}

// Opens the list's menu by the current row, as the menu key does.
void MainWindow::openGridMenu()
{
    QWidget* viewport = ui.DataGrid1->viewport();
    QPoint at = ui.DataGrid1->visualRect(ui.DataGrid1->currentIndex()).center();
    if (!viewport->rect().contains(at)) {
        at = viewport->rect().center();
    }
    at = viewport->mapTo(ui.DataGrid1, at);
    QContextMenuEvent event(QContextMenuEvent::Keyboard, at, ui.DataGrid1->mapToGlobal(at));
    QCoreApplication::sendEvent(ui.DataGrid1, &event);
}

// The arrows and the page keys in the search go through what it found, as
// they do in the list, the keyboard staying in the search for the next letter.
bool MainWindow::movedInList(const QKeyEvent* key)
{
    static const QList<int> listKeys = {Qt::Key_Up, Qt::Key_Down, Qt::Key_PageUp, Qt::Key_PageDown};
    if ((key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier ||
        !listKeys.contains(key->key())) {
        return false;
    }
    QKeyEvent press(QEvent::KeyPress, key->key(), Qt::NoModifier);
    QCoreApplication::sendEvent(ui.DataGrid1, &press);
    return true;
}

// Text fields on Linux desktops take Ctrl+E for "end of line" before any
// shortcut of the window sees it: from the search, the update key would do
// nothing. While the update is in reach, the key is the update's; in an
// open panel it still moves to the end of the line.
bool MainWindow::isUpdateKeyInReach(const QKeyEvent* key) const
{
    return QKeySequence(key->keyCombination()) == kUpdateKeys && isReachable(ui.cmdUpdate);
}

void MainWindow::pressIfReachable(QPushButton* button)
{
    if (isReachable(button)) {
        button->click();
    }
}

// The register panel's "REGISTER", or the update panel's "UPDATE"; nothing
// while neither panel is open.
void MainWindow::saveOpenPanel()
{
    if (ui.picReg->isVisible()) {
        pressIfReachable(ui.AeroButton1);
    } else if (ui.picUPD->isVisible()) {
        pressIfReachable(ui.AeroButton3);
    }
}

// Escape closes what is open in front: the register panel as its "CANCEL"
// does, update mode as the panel's "CANCEL" does, else the menu; in the
// search it also empties the search, which shows everyone again.
void MainWindow::escape()
{
    if (!isEditing()) {
        ui.Picture3->hide();
        if (ui.txtSearch->hasFocus()) {
            ui.txtSearch->clear();
        }
    } else if (mayThrowAwayTyping()) {
        pressIfReachable(ui.picReg->isVisible() ? ui.AeroButton2 : ui.AeroButton4);
    }
}

// Text typed into an open panel and not saved: the register panel's next
// opening empties its fields, and leaving update mode puts the stored values
// back.
bool MainWindow::holdsUnsavedTyping() const
{
    return (ui.picReg->isVisible() && registerFieldTexts() != Contact()) ||
           (ui.picUPD->isVisible() && detailFieldTexts() != m_shownForEdit);
}

// A key pressed or a window closed by mistake asks before typed text goes;
// Enter pressed on the question keeps it.
bool MainWindow::mayThrowAwayTyping()
{
    return !holdsUnsavedTyping() || box(tr("Throw away the changes typed?"), BoxIcon::Question,
                                        BoxButtons::YesNoDefaultNo) == BoxAnswer::Yes;
}

// The register panel lies over the detail fields and the command row.
void MainWindow::setCoveredByRegisterPanel(bool covered)
{
    enableAll(commandRow() +
                  QList<QWidget*>{ui.txtName, ui.txtAdd, ui.txtCon, ui.txtEmail, ui.txtCom},
              !covered);
}

QList<QWidget*> MainWindow::commandRow() const
{
    return {ui.cmdReg, ui.cmdUpdate, ui.cmdRemove, ui.cmdRefresh};
}

void MainWindow::enableAll(const QList<QWidget*>& widgets, bool enabled)
{
    for (QWidget* widget : widgets) {
        widget->setEnabled(enabled);
    }
}

} // namespace norvane
