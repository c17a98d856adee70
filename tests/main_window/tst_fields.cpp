// The ten edit fields: key filter, length limits, focus colour and the
// binding of the detail fields to the grid's current row.
#include "contacts/digit_filter.h"
#include "main_window/number_edit.h"
#include "support/running_app.h"

#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTableView>

using namespace norvane;
using namespace Qt::StringLiterals;
using namespace norvane::testing;

namespace {

// Background a field takes while it holds the focus; a field that loses the focus goes back to
// white.
const QColor kPeach(0xFF, 0xE0, 0xC0);

// Reads the Base role of the palette, which is the role the edit fields' background colour is
// checked in.
QColor backColour(QWidget* field)
{
    return field->palette().color(QPalette::Base);
}

} // namespace

class FieldsTest : public QObject
{
    Q_OBJECT

private slots:
    void digitFilterFollowsItsRule_data();
    void digitFilterFollowsItsRule();
    void digitFilterCoversItsWholeDomain();
    void numberFieldsTakeDigitsAndControlKeys();
    void numberFieldsTakeOtherScriptsDigitsAsDigits_data();
    void numberFieldsTakeOtherScriptsDigitsAsDigits();
    void fieldsKeepTheirMaximumLength_data();
    void fieldsKeepTheirMaximumLength();
    void focusColourFollowsTheFocus();
    void detailFieldsFollowTheGridByPointerAndKeys();
    void detailFieldsAreLockedButFocusable();
    void detailFieldsShowTheBeginningOfLongValues();
    void pastedLineBreaksStayOffOneLineFields_data();
    void pastedLineBreaksStayOffOneLineFields();
    void storedLineBreaksOutliveAnEdit_data();
    void storedLineBreaksOutliveAnEdit();
};

// Each row pairs a code with what the filter should give back. Codes in the passes rows come back
// unchanged, and codes in the cancels rows come back as 0.
void FieldsTest::digitFilterFollowsItsRule_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("expected");
    // The passing codes are the digits 48 to 57 and everything below 32, negatives included. For
    // example, 8 gives 8 and -32768 gives -32768.
    for (int code : {48, 50, 57, 31, 8, 13, 3, 22, 24, 0, -1, -20000, -32768}) {
        QTest::addRow("passes %d", code) << code << code;
    }
    // These codes sit just outside the two passing ranges, or far above them. For example, 47 and
    // 58 bracket the digits, and 32 is the first code past the control range; each gives 0.
    for (int code : {47, 58, 32, 65, 97, 127, 128, 178, 255, 256, 32767}) {
        QTest::addRow("cancels %d", code) << code << 0;
    }
}

void FieldsTest::digitFilterFollowsItsRule()
{
    QFETCH(int, code);
    QFETCH(int, expected);
    // The cast to int16 matches the filter's argument type. The result is widened back to int, so
    // a negative code can be compared as a plain number.
    QCOMPARE(int(DigitFilter(static_cast<std::int16_t>(code))), expected);
}

// Every one of the 65536 int16 values is checked against the rule on the next lines, not just the
// sampled rows above.
void FieldsTest::digitFilterCoversItsWholeDomain()
{
    for (int code = -32768; code <= 32767; ++code) {
        // A code passes if it is a digit, 48 to 57, or if it is below 32. A code that fails the
        // rule must come back as 0.
        const bool passes = (code >= 48 && code <= 57) || code < 32;
        const int result = DigitFilter(static_cast<std::int16_t>(code));
        // Fails at the first mismatch, naming the code and its result, rather than reporting 65536
        // separate checks.
        if (result != (passes ? code : 0)) {
            QFAIL(qPrintable(QStringLiteral("DigitFilter(%1) gave %2").arg(code).arg(result)));
        }
    }
}

void FieldsTest::numberFieldsTakeDigitsAndControlKeys()
{
    RunningApp app;
    // The register panel is opened first so that regCon can be typed into.
    app.click("cmdReg");
    auto* regCon = app.find<NumberEdit>("regCon");
    // Only the three 5s should survive, because letters, the space, the signs and the full stop
    // are all cancelled by the key filter.
    QTest::keyClicks(regCon, QStringLiteral("5a5 -+.5"));
    // A key with no key code whose text is not a digit must be dropped too, leaving "555"
    // unchanged.
    QKeyEvent accented(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier,
                       QString::fromUtf8("\xC3\xA9"));
    QApplication::sendEvent(regCon, &accented);
    QCOMPARE(regCon->toPlainText(), QStringLiteral("555"));
    // Backspace and Return are control keys and pass the filter. Return adds a line break, because
    // regCon holds several lines.
    QTest::keyClick(regCon, Qt::Key_Backspace);
    QCOMPARE(regCon->toPlainText(), QStringLiteral("55"));
    QTest::keyClick(regCon, Qt::Key_Return);
    QTest::keyClicks(regCon, QStringLiteral("7x"));
    QCOMPARE(regCon->toPlainText(), QStringLiteral("55\n7"));
    // Copy and paste still work, and a paste may bring other characters.
    QApplication::clipboard()->setText(QStringLiteral("+44 (0)"));
    QTest::keyClick(regCon, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(regCon->toPlainText(), QStringLiteral("55\n7+44 (0)"));
    // keyCode is expected to give '?' for this multi-byte text.
    QCOMPARE(NumberEdit::keyCode(QString::fromUtf8("\xE4\xB8\x80")), std::int16_t{'?'});
}

// Each row names the field, its text beforehand, what is typed, how it is delivered, and the text
// expected afterwards. Digits of other scripts should arrive as the digits 0 to 9.
void FieldsTest::numberFieldsTakeOtherScriptsDigitsAsDigits_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("typed");      // each character a key stroke
    QTest::addColumn<bool>("byInputMethod"); // or the whole text committed by one
    QTest::addColumn<QString>("expected");
    // A run of 49 ones leaves room for a single further character under the 50-character limit.
    const QString fortyNine(49, u'1');
    QTest::newRow("Persian") << "regCon"
                             << "" << u"۰۹۱۲"_s << false << "0912";
    QTest::newRow("Arabic-Indic, in an edit") << "txtCon"
                                              << "5" << u"٣٤"_s << false << "534";
    QTest::newRow("Devanagari, Bengali") << "regCon"
                                         << "" << u"९৮"_s << false << "98";
    QTest::newRow("full-width") << "regCon"
                                << "" << u"１０"_s << false << "10";
    // toUcs4 turns this character into a single code point, so it arrives as one key event rather
    // than as two halves.
    QTest::newRow("outside the first plane") << "regCon"
                                             << "" << u"\U0001D7D7"_s << false << "9";
    // Superscripts, numerals and fractions have numeric values but are not decimal digits, so none
    // of them is kept.
    QTest::newRow("numbers that are not digits") << "regCon"
                                                 << "" << u"²Ⅻ½"_s << false << "";
    QTest::newRow("letters of those scripts") << "regCon"
                                              << "" << u"بकあ"_s << false << "";
    QTest::newRow("up to the maximum length")
        << "regCon" << fortyNine << u"٣٤"_s << false << fortyNine + u'3';
    // Its other characters pass, as the key filter lets double-byte ones through.
    QTest::newRow("an input method's digits, in an edit")
        << "txtCon"
        << "5" << u"１２あ"_s << true << u"512あ"_s;
}

void FieldsTest::numberFieldsTakeOtherScriptsDigitsAsDigits()
{
    QFETCH(QString, field);
    QFETCH(QString, before);
    QFETCH(QString, typed);
    QFETCH(bool, byInputMethod);
    QFETCH(QString, expected);
    RunningApp app({contact("Ann", "5")});
    // regCon is reached through the register panel, and txtCon through update mode on the contact
    // Ann, whose number is "5".
    app.click(field == u"regCon" ? "cmdReg" : "cmdUpdate");
    auto* number = app.find<NumberEdit>(qPrintable(field));
    number->setPlainText(before);
    // The caret is put after the starting text so that typed characters are appended to it.
    number->moveCursor(QTextCursor::End);
    // An input method delivers its whole text in a single commit, without passing through the key
    // filter.
    if (byInputMethod) {
        QInputMethodEvent committed;
        committed.setCommitString(typed);
        QApplication::sendEvent(number, &committed);
    } else {
        // Each code point is sent as its own key press with no key code, as a keyboard of that
        // script would send it.
        for (const uint point : typed.toUcs4()) {
            const char32_t character = point;
            QKeyEvent key(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier,
                          QString::fromUcs4(&character, 1));
            QApplication::sendEvent(number, &key);
        }
    }
    QCOMPARE(number->toPlainText(), expected);
}

void FieldsTest::fieldsKeepTheirMaximumLength_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<int>("maximum");
    // Each of these fields is a one-line field, and each is limited to 50 characters.
    for (const char* name : {"regName", "regAddress", "regEmail", "regCom", "txtSearch"}) {
        QTest::newRow(name) << name << 50;
    }
    QTest::newRow("regCon") << "regCon" << 50;
}

void FieldsTest::fieldsKeepTheirMaximumLength()
{
    QFETCH(QString, field);
    QFETCH(int, maximum);
    RunningApp app;
    app.click("cmdReg");
    QWidget* widget = app.find<QWidget>(qPrintable(field));
    widget->setFocus();
    // A paste far longer than the limit is cut to the limit. The "12" typed afterwards then finds
    // the field full and adds nothing, so only 50 sevens remain.
    QApplication::clipboard()->setText(QString(10000, QLatin1Char('7')));
    QTest::keyClick(widget, Qt::Key_V, Qt::ControlModifier);
    QTest::keyClicks(widget, QStringLiteral("12"));
    // Fields that are not a QLineEdit are read as a QPlainTextEdit.
    const QString text = qobject_cast<QLineEdit*>(widget)
                             ? qobject_cast<QLineEdit*>(widget)->text()
                             : qobject_cast<QPlainTextEdit*>(widget)->toPlainText();
    QCOMPARE(text, QString(maximum, QLatin1Char('7')));
}

void FieldsTest::focusColourFollowsTheFocus()
{
    RunningApp app({contact("Ann", "1")});
    app.click("cmdReg");
    QWidget* regName = app.find<QWidget>("regName");
    QWidget* regAddress = app.find<QWidget>("regAddress");
    QWidget* regCon = app.find<QWidget>("regCon");
    // Opening the register panel puts the focus on regName, and that field takes the focus colour
    // straight away.
    QVERIFY(regName->hasFocus());
    QCOMPARE(backColour(regName), kPeach);
    // Tab moves along regName, regAddress and regCon. At each step the field left behind must
    // return to white, and the field reached must turn to the focus colour.
    QTest::keyClick(regName, Qt::Key_Tab);
    QVERIFY(regAddress->hasFocus());
    QCOMPARE(backColour(regName), QColor(Qt::white));
    QCOMPARE(backColour(regAddress), kPeach);
    QTest::keyClick(regAddress, Qt::Key_Tab);
    QCOMPARE(backColour(regCon), kPeach);
    QCOMPARE(backColour(regAddress), QColor(Qt::white));
    // After AeroButton2 is clicked, the read-only detail field txtEmail can still take the focus
    // by a click.
    app.click("AeroButton2");
    // A locked detail field is coloured too when clicked.
    QWidget* txtEmail = app.find<QWidget>("txtEmail");
    QTest::mouseClick(txtEmail, Qt::LeftButton);
    QVERIFY(txtEmail->hasFocus());
    QCOMPARE(backColour(txtEmail), kPeach);
    QCOMPARE(backColour(regCon), QColor(Qt::white));
    // Moving the focus to the grid, which is not an edit field, whitens the field that held the
    // focus.
    app.find<QWidget>("DataGrid1")->setFocus();
    QCOMPARE(backColour(txtEmail), QColor(Qt::white));
    // The search and the photo name are no edit fields: their colour stays.
    for (const char* name : {"txtSearch", "Text1"}) {
        QWidget* other = app.find<QWidget>(name);
        const QColor before = backColour(other);
        QTest::mouseClick(other, Qt::LeftButton);
        QVERIFY(other->hasFocus());
        QCOMPARE(backColour(other), before);
    }
}

void FieldsTest::detailFieldsFollowTheGridByPointerAndKeys()
{
    // Bob's number holds a line break. Cy has no address, email, company or photo, so switching to
    // Cy also checks that the fields empty rather than keep Bob's values.
    RunningApp app({contact("Ann", "111", "Leith", "ann@example.com", "Quay", "ann.jpg"),
                    contact("Bob", "222\n333", "Crail", "bob@example.com", "Mill", "bob.png"),
                    contact("Cy", "444")});
    auto* grid = app.find<QTableView>("DataGrid1");
    QCOMPARE(app.shownContact().name, QStringLiteral("Ann"));
    // Clicks the centre of the cell in row 1, column 1, which is Bob's row.
    const QRect second = grid->visualRect(grid->model()->index(1, 1));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, second.center());
    Contact shown = app.shownContact();
    // The id is cleared so that only the other fields decide the comparison.
    shown.id = 0;
    QCOMPARE(shown, contact("Bob", "222\n333", "Crail", "bob@example.com", "Mill", "bob.png"));
    grid->setFocus();
    // Keys move the current row as well. Down from Bob reaches Cy, and Ctrl+Home returns to the
    // first row.
    QTest::keyClick(grid, Qt::Key_Down);
    QCOMPARE(app.shownContact().name, QStringLiteral("Cy"));
    QCOMPARE(app.shownContact().profile, QString());
    QTest::keyClick(grid, Qt::Key_Home, Qt::ControlModifier);
    QCOMPARE(app.shownContact().name, QStringLiteral("Ann"));
}

void FieldsTest::detailFieldsAreLockedButFocusable()
{
    RunningApp app({contact("Ann", "1")});
    // Each detail field must be read-only, yet still reachable by the focus so that its text can
    // be selected and copied.
    for (const char* name : {"txtName", "txtAdd", "txtEmail", "txtCom", "Text1"}) {
        auto* field = app.find<QLineEdit>(name);
        QVERIFY(field->isReadOnly());
        QVERIFY(field->focusPolicy() != Qt::NoFocus);
    }
    auto* txtName = app.find<QLineEdit>("txtName");
    txtName->setFocus();
    // Typing into a read-only field changes nothing, so the field still shows "Ann".
    QTest::keyClicks(txtName, QStringLiteral("zz"));
    QCOMPARE(txtName->text(), QStringLiteral("Ann"));
    auto* txtCon = app.find<QPlainTextEdit>("txtCon");
    QVERIFY(txtCon->isReadOnly());
}

void FieldsTest::detailFieldsShowTheBeginningOfLongValues()
{
    // Three copies of a 17-character phrase make a 51-character value, longer than any of the
    // fields can show.
    const QString longer = QStringLiteral("Annabel Longname ").repeated(3);
    RunningApp app({contact("Bo", "1"), contact(longer, "2", longer, longer, longer, longer)});
    auto* grid = app.find<QTableView>("DataGrid1");
    grid->setFocus();
    // Down selects the second contact, every field of which holds the long value.
    QTest::keyClick(grid, Qt::Key_Down);
    for (const char* name : {"txtName", "txtAdd", "txtEmail", "txtCom", "Text1"}) {
        auto* field = app.find<QLineEdit>(name);
        QCOMPARE(field->text(), longer);
        // If the caret's left edge is within the first quarter of the field, the field shows the
        // start of the text and is not scrolled to its end.
        const QRect caret = field->inputMethodQuery(Qt::ImCursorRectangle).toRect();
        QVERIFY2(caret.left() < field->width() / 4, name);
    }
}

// A line copied with its end, or an address copied line by line, pasted into
// a one-line field.
void FieldsTest::pastedLineBreaksStayOffOneLineFields_data()
{
    QTest::addColumn<QString>("field");
    // The rows that follow cover a single line with its end, Windows line ends, an address of
    // several lines, a paste into typed text, the search, and the photo name.
    QTest::addColumn<QString>("typed"); // before the paste, the caret then put at `at`
    QTest::addColumn<int>("at");
    QTest::addColumn<QString>("pasted");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<int>("caret");
    QTest::addColumn<int>("found"); // by the search, -1 for another field
    QTest::newRow("a line with its end") << "regName"
                                         << "" << 0 << "Ann Lee\n"
                                         << "Ann Lee" << 7 << -1;
    QTest::newRow("Windows line ends on both sides") << "regEmail"
                                                     << "" << 0 << "\r\nann@example.com\r\n"
                                                     << "ann@example.com" << 15 << -1;
    QTest::newRow("an address of several lines") << "regAddress"
                                                 << "" << 0 << "1 Quay\nLeith\r\n\r\nEH6 6AA\n"
                                                 << "1 Quay, Leith, EH6 6AA" << 22 << -1;
    QTest::newRow("into typed text, a paragraph separator") << "regCom"
                                                            << "Acme" << 2 << "\nx\u2028y\u2029"
                                                            << "Acx yme" << 5 << -1;
    // In the search field, the text left after the paste filters the grid to a single row.
    QTest::newRow("the search") << "txtSearch"
                                << "" << 0 << "Bob\n"
                                << "Bob" << 3 << 1;
    QTest::newRow("the search, lines joined as the list joins them")
        << "txtSearch"
        << "" << 0 << "\n1 Quay\r\nLeith\n"
        << "1 Quay, Leith" << 13 << 1;
    QTest::newRow("a photo name in update mode") << "Text1"
                                                 << "" << 0 << "bob.png\r\n"
                                                 << "bob.png" << 7 << -1;
}

void FieldsTest::pastedLineBreaksStayOffOneLineFields()
{
    QFETCH(QString, field);
    QFETCH(QString, typed);
    QFETCH(int, at);
    QFETCH(QString, pasted);
    QFETCH(QString, expected);
    QFETCH(int, caret);
    QFETCH(int, found);
    // A name of two lines, as another program may have stored one.
    RunningApp app({contact("Ann", "1"), contact("Bob", "2"), contact("1 Quay\nLeith", "3")});
    // Fields beginning with "reg" need the register panel and Text1 needs update mode. txtSearch
    // is used while browsing.
    if (field.startsWith(QLatin1String("reg"))) {
        app.click("cmdReg");
    } else if (field == QLatin1String("Text1")) {
        app.click("cmdUpdate");
    }
    auto* edit = app.find<QLineEdit>(qPrintable(field));
    edit->setFocus();
    QTest::keyClicks(edit, typed);
    // The caret is placed after typing, so the paste lands at the chosen position and not at the
    // end of the typed text.
    edit->setCursorPosition(at);
    QApplication::clipboard()->setText(pasted);
    QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(edit->text(), expected);
    QCOMPARE(edit->cursorPosition(), caret);
    if (found >= 0) {
        QCOMPARE(app.find<QTableView>("DataGrid1")->model()->rowCount(), found);
    }
}

// A value stored with a line break (an imported address) is shown and saved
// as it is; only what is pasted into it is put on one line, also where the
// pasted text begins like the stored text after the caret.
void FieldsTest::storedLineBreaksOutliveAnEdit_data()
{
    QTest::addColumn<int>("at");
    QTest::addColumn<QString>("pasted");
    QTest::addColumn<QString>("saved");
    // "1 Quay\nLeith" is 12 characters long, so 12 places the caret at the end. The trailing break
    // of the paste is dropped and the stored break stays.
    QTest::newRow("at the end") << 12 << " EH6\n"
                                << "1 Quay\nLeith EH6";
    // Position 6 lies just before the stored break. The paste's leading break is dropped, so "EH6"
    // joins "1 Quay" while the stored break after it is kept.
    QTest::newRow("before the stored break") << 6 << "\nEH6"
                                             << "1 QuayEH6\nLeith";
}

void FieldsTest::storedLineBreaksOutliveAnEdit()
{
    QFETCH(int, at);
    QFETCH(QString, pasted);
    QFETCH(QString, saved);
    RunningApp app({contact("Ann", "1", "1 Quay\nLeith")});
    auto* txtAdd = app.find<QLineEdit>("txtAdd");
    // The detail field shows the stored break unchanged before any editing.
    QCOMPARE(txtAdd->text(), QStringLiteral("1 Quay\nLeith"));
    app.click("cmdUpdate");
    txtAdd->setFocus();
    txtAdd->setCursorPosition(at);
    QApplication::clipboard()->setText(pasted);
    QTest::keyClick(txtAdd, Qt::Key_V, Qt::ControlModifier);
    // After AeroButton3 and the settle, the saved address is read back from the folder's first
    // stored record.
    app.click("AeroButton3");
    app.settle();
    QCOMPARE(app.folder.stored()[0].address, saved);
}

QTEST_MAIN(FieldsTest)
#include "tst_fields.moc"
