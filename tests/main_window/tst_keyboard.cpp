// The main window without a pointer: shortcuts, Escape, Enter, Tab, the
// controls a panel covers, and the place a reload keeps.
#include "about_window/about_window.h"
#include "support/running_app.h"

#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTableView>
#include <QTimer>

using namespace norvane;
using namespace norvane::testing;

namespace {

// Puts the window in a starting state: browse, register (a name and number
// typed), update or about.
void enter(const RunningApp& app, const QString& state)
{
    // The register state fills a name and a number, so that a save from the panel has something to
    // store.
    if (state == QLatin1String("register")) {
        app.click("cmdReg");
        app.find<QLineEdit>("regName")->setText(QStringLiteral("Cy"));
        app.find<QPlainTextEdit>("regCon")->setPlainText(QStringLiteral("3"));
    } else if (state == QLatin1String("update")) {
        app.click("cmdUpdate");
    } else if (state == QLatin1String("about")) {
        app.registry->showAboutWindow();
        // The main window is disabled while About is shown, as it is for a window that blocks the
        // rest of the application.
        app.window()->setEnabled(false);
    }
}

// Names the state the window is in, checked in this order: About if its window exists and is
// visible, then register if picReg is visible, then update if picUPD is visible, and otherwise
// browse.
QString mode(const RunningApp& app)
{
    if (app.registry->existingAboutWindow() && app.registry->existingAboutWindow()->isVisible()) {
        return QStringLiteral("about");
    }
    if (app.find<QWidget>("picReg")->isVisible()) {
        return QStringLiteral("register");
    }
    return app.find<QWidget>("picUPD")->isVisible() ? QStringLiteral("update")
                                                    : QStringLiteral("browse");
}

// The controls a panel lies over: the update panel the command row, the
// register panel the detail fields as well.
QStringList coveredIn(const QString& state)
{
    // The command row is covered in both panel states. The register panel also covers the detail
    // fields.
    QStringList covered = {"cmdReg", "cmdUpdate", "cmdRemove", "cmdRefresh"};
    if (state == QLatin1String("register")) {
        covered += {"txtName", "txtAdd", "txtCon", "txtEmail", "txtCom"};
    }
    return covered;
}

} // namespace

class KeyboardTest : public QObject
{
    Q_OBJECT

private slots:
    void startsWithTheFocusOnTheGrid();
    void tabGoesRoundEveryControlInReach_data();
    void tabGoesRoundEveryControlInReach();
    void keysDoWhatTheySay_data();
    void keysDoWhatTheySay();
    void escapeThrowsNoEditAwayUnasked_data();
    void escapeThrowsNoEditAwayUnasked();
    void keepsTheUsersPlaceAcrossAReload_data();
    void keepsTheUsersPlaceAcrossAReload();
};

// Tab and Shift+Tab go round every control in reach, out of the grid too (a
// grid that kept Tab to itself would hold the keyboard among its cells).
void KeyboardTest::tabGoesRoundEveryControlInReach_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<QStringList>("reached");
    // The controls that Tab must reach in each starting state. They are checked by presence, not
    // by their order.
    const QStringList browse = {"DataGrid1", "txtName",   "txtCom",     "cmdReg",
                                "cmdUpdate", "cmdRemove", "cmdRefresh", "txtSearch"};
    const QStringList registering = {"DataGrid1",   "regName",     "regCom",   "AeroButton5",
                                     "AeroButton1", "AeroButton2", "txtSearch"};
    const QStringList updating = {"txtName", "txtCom", "AeroButton3", "AeroButton4", "Text1"};
    QTest::newRow("browse") << "browse" << browse;
    QTest::newRow("register") << "register" << registering;
    QTest::newRow("update") << "update" << updating;
}

void KeyboardTest::tabGoesRoundEveryControlInReach()
{
    QFETCH(QString, start);
    QFETCH(QStringList, reached);
    // Both directions are tried, each in a fresh application so that the first run leaves nothing
    // behind.
    for (const Qt::Key key : {Qt::Key_Tab, Qt::Key_Backtab}) {
        RunningApp app({contact("Ann", "1"), contact("Bob", "2")});
        enter(app, start);
        QStringList seen;
        // 32 presses are enough to go round the whole focus chain more than once.
        for (int i = 0; i < 2 * 16; ++i) {
            QTest::keyClick(QApplication::focusWidget(), key);
            seen.append(QApplication::focusWidget()->objectName());
        }
        for (const QString& name : reached) {
            QVERIFY2(seen.contains(name), qPrintable(name + QStringLiteral(" never reached: ") +
                                                     seen.join(QLatin1Char(' '))));
        }
        // While browsing, nothing is covered. In the panel states, none of the covered controls
        // may ever take the focus.
        for (const QString& name :
             start == QLatin1String("browse") ? QStringList() : coveredIn(start)) {
            QVERIFY2(!seen.contains(name), qPrintable(name));
        }
    }
}

void KeyboardTest::startsWithTheFocusOnTheGrid()
{
    RunningApp app({contact("Ann", "1")});
    QCOMPARE(QApplication::focusWidget(), app.find<QWidget>("DataGrid1"));
    // The photo name field takes the focus only by a click, so it begins with no Tab stop.
    QCOMPARE(app.find<QWidget>("Text1")->focusPolicy(), Qt::ClickFocus);
}

void KeyboardTest::keysDoWhatTheySay_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("focus"); // where the focus is put first
    QTest::addColumn<QKeySequence>("keys");
    QTest::addColumn<QString>("mode"); // browse, register, update, about
    // The expected column takes one of several forms. "focus:" names the widget holding the focus,
    // "box:" gives the start of the first message shown, and "menu:" lists the object names of a
    // popup's actions. "reloaded" means the window was replaced, "uncovered" means the focus is
    // not on a covered control, "shows:" gives the name shown while the focus stays put, and an
    // empty value means no message appeared.
    QTest::addColumn<QString>(
        "expected"); // "focus:NAME", "box:TEXT...", "menu:ACTIONS", "reloaded", "uncovered",
                     // "shows:NAME" (the contact shown, the focus kept)
    const auto keys = [](auto... k) { return QKeySequence(QKeyCombination(k)...); };
    // A row that starts and ends with the list in view, no panel open.
    const auto browsing = [](const char* name, const char* focus, const QKeySequence& keys,
                             const char* expected) {
        QTest::newRow(name) << QStringLiteral("browse") << QString::fromLatin1(focus) << keys
                            << QStringLiteral("browse") << QString::fromLatin1(expected);
    };
    QTest::newRow("Escape leaves update mode") << "update"
                                               << "txtName" << keys(Qt::Key_Escape) << "browse"
                                               << "";
    QTest::newRow("Ctrl+N opens the register panel")
        << "browse"
        << "DataGrid1" << keys(Qt::CTRL | Qt::Key_N) << "register"
        << "focus:regName";
    // A row that starts with the list in view and ends in update mode.
    const auto updating = [](const char* name, const char* focus, const QKeySequence& keys) {
        QTest::newRow(name) << QStringLiteral("browse") << QString::fromLatin1(focus) << keys
                            << QStringLiteral("update") << QStringLiteral("focus:txtName");
    };
    updating("Ctrl+E enters update mode", "DataGrid1", keys(Qt::CTRL | Qt::Key_E));
    // Text fields on Linux desktops bind Ctrl+E to "end of line"; run under
    // X11 (tst_keyboard_x11), these rows meet that binding.
    updating("Ctrl+E in the search enters update mode", "txtSearch", keys(Qt::CTRL | Qt::Key_E));
    updating("Ctrl+E in a locked field enters update mode", "txtCom", keys(Qt::CTRL | Qt::Key_E));
    updating("Ctrl+E in the photo name enters update mode", "Text1", keys(Qt::CTRL | Qt::Key_E));
    updating("F2 enters update mode", "DataGrid1", keys(Qt::Key_F2));
    updating("Enter in the grid enters update mode", "DataGrid1", keys(Qt::Key_Return));
    // Ctrl+N in update mode must neither open the register panel nor move the focus, and no
    // message may appear.
    QTest::newRow("Ctrl+N does nothing over unsaved edits")
        << "update"
        << "txtName" << keys(Qt::CTRL | Qt::Key_N) << "update"
        << "";
    QTest::newRow("Ctrl+F cannot move the contact being edited")
        << "update"
        << "txtName" << keys(Qt::CTRL | Qt::Key_F) << "update"
        << "focus:txtName";
    browsing("Delete on the grid asks to remove", "DataGrid1", keys(Qt::Key_Delete),
             "box:Do you want to delete Ann");
    // Pressing B moves to Bob, and Delete then asks about the row reached. The message names the
    // selected contact.
    browsing("A letter in the grid goes to the first name with it", "DataGrid1",
             keys(Qt::Key_B, Qt::Key_Delete), "box:Do you want to delete Bob");
    browsing("End in the grid goes to the last contact", "DataGrid1",
             keys(Qt::Key_End, Qt::Key_Delete), "box:Do you want to delete Bob");
    browsing("Home in the grid goes to the first contact", "DataGrid1",
             keys(Qt::Key_B, Qt::Key_Home, Qt::Key_Delete), "box:Do you want to delete Ann");
    // After Ctrl+End, pressing A still matches on names and goes to Ann.
    browsing("Ctrl+End keeps the column the letters look in", "DataGrid1",
             keys(Qt::CTRL | Qt::Key_End, Qt::Key_A, Qt::Key_Delete),
             "box:Do you want to delete Ann");
    browsing("Down in the search goes to the next contact", "txtSearch", keys(Qt::Key_Down),
             "shows:Bob");
    browsing("Up in the search goes back", "txtSearch", keys(Qt::Key_Down, Qt::Key_Up),
             "shows:Ann");
    browsing("Page Down in the search goes down the list", "txtSearch", keys(Qt::Key_PageDown),
             "shows:Bob");
    // Escape clears the search text "B", so the list shows Ann again and the focus stays in the
    // search.
    browsing("Escape in the search empties it", "txtSearch", keys(Qt::Key_B, Qt::Key_Escape),
             "shows:Ann");
    browsing("Shift+F10 opens the list's menu", "DataGrid1", keys(Qt::SHIFT | Qt::Key_F10),
             "menu:importContactsAction,exportAllAction,exportSelectedAction");
    browsing("F5 reloads", "DataGrid1", keys(Qt::Key_F5), "reloaded");
    browsing("Ctrl+F goes to the search", "DataGrid1", keys(Qt::CTRL | Qt::Key_F),
             "focus:txtSearch");
    QTest::newRow("F1 opens About") << "browse"
                                    << "DataGrid1" << keys(Qt::Key_F1) << "about"
                                    << "";
    browsing("Ctrl+Q asks to exit", "DataGrid1", keys(Qt::CTRL | Qt::Key_Q), "box:Exit now?");
    QTest::newRow("Tab leaves the number field") << "update"
                                                 << "txtCon" << keys(Qt::Key_Tab) << "update"
                                                 << "focus:txtEmail";
    QTest::newRow("Shift+Tab leaves the number field")
        << "update"
        << "txtCon" << keys(Qt::SHIFT | Qt::Key_Backtab) << "update"
        << "focus:txtAdd";
    // Enter saves the typed contact Cy from the panel, and the window goes back to browsing.
    QTest::newRow("Enter in the register panel saves it")
        << "register"
        << "regEmail" << keys(Qt::Key_Return) << "browse"
        << "box:Cy successfully Save";
    QTest::newRow("Ctrl+Enter in the number field saves the register panel")
        << "register"
        << "regCon" << keys(Qt::CTRL | Qt::Key_Return) << "browse"
        << "box:Cy successfully Save";
    QTest::newRow("Ctrl+Enter in the number field saves an update")
        << "update"
        << "txtCon" << keys(Qt::CTRL | Qt::Key_Enter) << "browse"
        << "box:Ann has been updated";
    // txtCon is read-only while browsing, so Ctrl+Enter there neither saves nor shows a message.
    browsing("Ctrl+Enter in the number field saves nothing while browsing", "txtCon",
             keys(Qt::CTRL | Qt::Key_Return), "");
    QTest::newRow("Enter in the photo name saves an update")
        << "update"
        << "Text1" << keys(Qt::Key_Return) << "browse"
        << "box:Ann has been updated";
    QTest::newRow("Enter in update mode saves it") << "update"
                                                   << "txtCom" << keys(Qt::Key_Return) << "browse"
                                                   << "box:Ann has been updated";
    browsing("Enter presses the focused button", "cmdRefresh", keys(Qt::Key_Return), "reloaded");
    // From Company, three Tabs must land on something other than the command row the update panel
    // lies over.
    QTest::newRow("Tab from Company skips the covered command row")
        << "update"
        << "txtCom" << keys(Qt::Key_Tab, Qt::Key_Tab, Qt::Key_Tab) << "update"
        << "uncovered";
    QTest::newRow("Shift+Tab from the search skips what the register panel covers")
        << "register"
        << "txtSearch" << keys(Qt::SHIFT | Qt::Key_Backtab, Qt::SHIFT | Qt::Key_Backtab)
        << "register"
        << "uncovered";
}

void KeyboardTest::keysDoWhatTheySay()
{
    QFETCH(QString, start);
    QFETCH(QString, focus);
    QFETCH(QKeySequence, keys);
    QFETCH(QString, mode);
    QFETCH(QString, expected);
    RunningApp app({contact("Ann", "1"), contact("Bob", "2")});
    enter(app, start);
    app.find<QWidget>(qPrintable(focus))->setFocus();
    // A QPointer to the window is kept because a reload replaces the window, so the pointer
    // afterwards differs from the current window.
    const QPointer<MainWindow> before = app.window();
    QStringList menu; // the actions of a menu that opened, closed at once
    // The zero-delay timer runs once the event loop turns, which includes the loop of a menu that
    // has just opened. It records the menu's action names and closes it, so the test does not
    // hang.
    QTimer::singleShot(0, [&menu] {
        if (auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
            for (const QAction* action : popup->actions()) {
                menu.append(action->objectName());
            }
            popup->close();
        }
    });
    // Each key goes to whichever widget holds the focus at that moment, because an earlier key may
    // have moved the focus.
    for (int i = 0; i < keys.count(); ++i) {
        QTest::keySequence(QApplication::focusWidget(), QKeySequence(keys[i]));
    }
    app.settle();
    // The mode is checked for every row, whatever form the expected column takes.
    QCOMPARE(::mode(app), mode);
    if (expected.startsWith(QLatin1String("focus:"))) {
        QCOMPARE(QApplication::focusWidget()->objectName(), expected.mid(6));
    } else if (expected.startsWith(QLatin1String("box:"))) {
        QVERIFY2(!app.boxTexts().isEmpty() && app.boxTexts().first().startsWith(expected.mid(4)),
                 qPrintable(app.boxTexts().join(QLatin1Char('|'))));
    } else if (expected == QLatin1String("reloaded")) {
        QVERIFY(app.window() != before.data());
    } else if (expected.startsWith(QLatin1String("menu:"))) {
        QCOMPARE(menu.join(QLatin1Char(',')), expected.mid(5));
    } else if (expected.startsWith(QLatin1String("shows:"))) {
        QCOMPARE(app.find<QLineEdit>("txtName")->text(), expected.mid(6));
        QCOMPARE(QApplication::focusWidget(), app.find<QWidget>(qPrintable(focus)));
    } else if (expected == QLatin1String("uncovered")) {
        const QString focused = QApplication::focusWidget()->objectName();
        QVERIFY2(!coveredIn(start).contains(focused), qPrintable(focused));
    }
    // Any row that does not expect a message must leave the message list empty.
    if (expected.isEmpty() || !expected.startsWith(QLatin1String("box:"))) {
        QCOMPARE(app.boxTexts(), QStringList());
    }
}

// An Escape pressed by mistake over typed text asks before the text goes: in
// update mode the stored values come back over it, and the register panel's
// next opening empties its fields.
void KeyboardTest::escapeThrowsNoEditAwayUnasked_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("typed"); // into regName or txtName; empty for nothing
    // The answer is only used when a question is actually asked.
    QTest::addColumn<bool>("yes");      // the answer to the question, if one is asked
    QTest::addColumn<QString>("mode");
    QTest::addColumn<bool>("asked");
    QTest::addColumn<QString>("shown"); // in the field afterwards
    QTest::newRow("register, nothing typed") << "register"
                                             << "" << false << "browse" << false << "";
    QTest::newRow("register, typed, kept") << "register"
                                           << "Cy" << false << "register" << true << "Cy";
    // After the text is thrown away, regName still shows "Cy". The fields are emptied only when
    // the panel is next opened.
    QTest::newRow("register, typed, thrown away") << "register"
                                                  << "Cy" << true << "browse" << true << "Cy";
    QTest::newRow("update, nothing changed") << "update"
                                             << "" << false << "browse" << false << "Ann";
    QTest::newRow("update, edited, kept") << "update"
                                          << "Annie" << false << "update" << true << "Annie";
    // Throwing the edit away puts the stored name Ann back over the typed text.
    QTest::newRow("update, edited, thrown away") << "update"
                                                 << "Annie" << true << "browse" << true << "Ann";
}

void KeyboardTest::escapeThrowsNoEditAwayUnasked()
{
    QFETCH(QString, start);
    QFETCH(QString, typed);
    QFETCH(bool, yes);
    QFETCH(QString, mode);
    QFETCH(bool, asked);
    QFETCH(QString, shown);
    RunningApp app({contact("Ann", "1")});
    app.click(start == QLatin1String("register") ? "cmdReg" : "cmdUpdate");
    auto* field = app.find<QLineEdit>(start == QLatin1String("register") ? "regName" : "txtName");
    if (!typed.isEmpty()) {
        field->setText(typed);
    }
    // Queues the answer the fake message box gives to the next question.
    app.fakes.messages.setNextAnswer(yes ? BoxAnswer::Yes : BoxAnswer::No);
    QTest::keyClick(field, Qt::Key_Escape);
    app.settle();
    QCOMPARE(::mode(app), mode);
    QCOMPARE(app.boxTexts(), asked ? QStringList{"Throw away the changes typed?"} : QStringList());
    QCOMPARE(field->text(), shown);
}

// Each row gives an action, the row selected before it, and the name expected to be selected once
// the list reloads.
void KeyboardTest::keepsTheUsersPlaceAcrossAReload_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<int>("selectedBefore");
    QTest::addColumn<QString>("selectedAfter");
    QTest::newRow("register selects the new contact") << "register" << 0 << "Cy";
    QTest::newRow("update keeps the contact") << "update" << 2 << "Dan (edited)";
    // Removing Bob at row 1 selects Dan, who followed Bob in the list.
    QTest::newRow("remove selects the one that followed") << "remove" << 1 << "Dan";
    QTest::newRow("remove of the last selects the new last") << "remove" << 203 << "Zed 198";
    QTest::newRow("refresh keeps the contact") << "refresh" << 3 << "Eve";
}

void KeyboardTest::keepsTheUsersPlaceAcrossAReload()
{
    QFETCH(QString, action);
    QFETCH(int, selectedBefore);
    QFETCH(QString, selectedAfter);
    // Four named contacts are followed by 200 numbered ones, so that the list is long enough to
    // scroll. The last row is therefore index 203.
    QList<Contact> many;
    for (const char* name : {"Ann", "Bob", "Dan", "Eve"}) {
        many.append(contact(QString::fromLatin1(name), QStringLiteral("1")));
    }
    for (int i = 0; i < 200; ++i) {
        many.append(contact(QStringLiteral("Zed %1").arg(i), QStringLiteral("2")));
    }
    RunningApp app(many);
    // The window is moved to a known place, which must survive a reload.
    app.window()->move(140, 90);
    const QPoint position = app.window()->pos();
    auto* grid = app.find<QTableView>("DataGrid1");
    // Column 1 holds the name. The check on the current index further down reads the name from it.
    grid->setCurrentIndex(grid->model()->index(selectedBefore, 1));
    if (action == QLatin1String("register")) {
        enter(app, action);
        app.click("AeroButton1");
    } else if (action == QLatin1String("update")) {
        app.click("cmdUpdate");
        app.find<QLineEdit>("txtName")->setText(QStringLiteral("Dan (edited)"));
        app.click("AeroButton3");
    } else if (action == QLatin1String("remove")) {
        app.fakes.messages.setNextAnswer(BoxAnswer::Yes);
        app.click("cmdRemove");
    } else {
        app.click("cmdRefresh");
    }
    app.settle();
    QCOMPARE(app.shownContact().name, selectedAfter);
    // The grid is looked up again, because a reload may have replaced it.
    grid = app.find<QTableView>("DataGrid1");
    QCOMPARE(grid->currentIndex().data().toString(), selectedAfter);
    // The selected cell must be scrolled into the visible part of the grid, not just selected.
    QVERIFY(grid->viewport()->rect().intersects(grid->visualRect(grid->currentIndex())));
    QCOMPARE(app.window()->pos(), position);
}

QTEST_MAIN(KeyboardTest)
#include "tst_keyboard.moc"
