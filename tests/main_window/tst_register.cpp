// Registering a contact, with and without a photo.
#include "support/running_app.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTableView>

using namespace norvane;
using namespace norvane::testing;

namespace {

// Sets a named field's text whether it is a one-line QLineEdit or a multi-line QPlainTextEdit. It
// tries the QLineEdit cast first and otherwise treats the widget as a QPlainTextEdit. The text is
// set directly, so no key events are sent.
void type(const RunningApp& app, const char* field, const QString& text)
{
    QWidget* widget = app.find<QWidget>(field);
    if (auto* line = qobject_cast<QLineEdit*>(widget)) {
        line->setText(text);
    } else {
        qobject_cast<QPlainTextEdit*>(widget)->setPlainText(text);
    }
}

// Opens the register panel with cmdReg, then fills regName, regAddress, regCon, regEmail and
// regCom from the contact. The id and profile are not entered, and nothing is saved until a test
// clicks AeroButton1.
void fillRegisterPanel(const RunningApp& app, const Contact& c)
{
    // The panel must open before typing: opensAndCancelsThePanel shows that opening it clears
    // regName, so text typed earlier would be lost.
    app.click("cmdReg");
    type(app, "regName", c.name);
    type(app, "regAddress", c.address);
    type(app, "regCon", c.contact);
    type(app, "regEmail", c.email);
    type(app, "regCom", c.company);
}

// Returns the whole file, or an empty array when it cannot be opened. Two unreadable files
// therefore compare equal. Tests use it to check that a photo was copied byte for byte.
QByteArray bytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Takes the contact by value and zeroes its id, so comparisons with a freshly built contact ignore
// the id given on storing.
Contact withoutId(Contact c)
{
    c.id = 0;
    return c;
}

} // namespace

// Each slot builds its own RunningApp with its own seeded contacts, so no state carries from one
// test to the next. Each _data slot feeds rows to the slot of the same name.
class RegisterTest : public QObject
{
    Q_OBJECT

private slots:
    void opensAndCancelsThePanel();
    void registersAMinimalContact();
    void refusesAnEmptyNameOrNumber_data();
    void refusesAnEmptyNameOrNumber();
    void keepsDuplicateNames();
    void savesTheNumberWithoutBlankEdgeLines_data();
    void savesTheNumberWithoutBlankEdgeLines();
    void storesAwkwardTextExactly_data();
    void storesAwkwardTextExactly();
    void showsTheWholeTableAfterRegisteringDuringASearch();
    void copiesTheChosenPhoto_data();
    void copiesTheChosenPhoto();
    void keepsTheEarlierPhotoWhenTheDialogIsCancelled();
    void refusesAFileThatIsNotAPicture();
    void neverOverwritesADifferentPhoto();
    void reusesAnIdenticalPhoto();
    void stopsBeforeWritingWhenThePhotoCannotBeCopied();
    void removesTheCopiedPhotoWhenTheRecordIsRefused();
};

// Text left in regName before cmdReg must be cleared when the panel opens. Text typed while it is
// open must survive AeroButton2, which only hides the panel and the photo box.
void RegisterTest::opensAndCancelsThePanel()
{
    RunningApp app({contact("Ann", "1")});
    QWidget* panel = app.find<QWidget>("picReg");
    QWidget* photoBox = app.find<QWidget>("regIMG");
    QVERIFY(!panel->isVisible());
    // This is typed before the panel opens, so that the test can show that opening clears it.
    type(app, "regName", QStringLiteral("left over"));
    app.click("cmdReg");
    QVERIFY(panel->isVisible());
    QVERIFY(photoBox->isVisible());
    QVERIFY(app.find<QWidget>("AeroButton5")->isVisible());
    QCOMPARE(app.find<QLineEdit>("regName")->text(), QString());
    QVERIFY(app.find<QWidget>("regName")->hasFocus());
    // A non-null pixmap means the preview starts with a picture shown, not an empty label.
    QVERIFY(!app.find<QLabel>("regPic")->pixmap().isNull());
    // The photo box is drawn above the grid.
    auto* grid = app.find<QWidget>("DataGrid1");
    // Among siblings, a later child is painted over an earlier one, so regIMG must come after
    // DataGrid1 in the window's children().
    QVERIFY(app.window()->children().indexOf(photoBox) > app.window()->children().indexOf(grid));
    type(app, "regName", QStringLiteral("typed"));
    app.click("AeroButton2");
    QVERIFY(!panel->isVisible());
    QVERIFY(!photoBox->isVisible());
    // Cancelling keeps what was typed; only reopening the panel clears it.
    QCOMPARE(app.find<QLineEdit>("regName")->text(), QStringLiteral("typed"));
}

void RegisterTest::registersAMinimalContact()
{
    RunningApp app({contact("Ann", "1")});
    fillRegisterPanel(app, contact("Bob", "555"));
    app.click("AeroButton1");
    app.settle();
    // Exactly one box is expected: the information box naming the new contact. Only the start of
    // its title is checked.
    QCOMPARE(app.fakes.messages.asked.size(), 1);
    const AskedBox saved = app.fakes.messages.asked.first();
    QCOMPARE(saved.text, QStringLiteral("Bob successfully Save in the database!"));
    QCOMPARE(saved.icon, BoxIcon::Information);
    QVERIFY(saved.title.startsWith(QLatin1String("9:05:03")));
    // The seeded Ann is stored first and the new record second.
    const QList<Contact> stored = app.folder.stored();
    QCOMPARE(stored.size(), 2);
    QCOMPARE(withoutId(stored[1]), contact("Bob", "555"));
    // With no photo chosen, nothing is written to the IMG folder.
    QVERIFY(QDir(app.folder.path() + "/IMG").isEmpty());
    // The reload shows the new contact, in browse mode.
    QCOMPARE(app.find<QTableView>("DataGrid1")->model()->rowCount(), 2);
    QVERIFY(!app.find<QWidget>("picReg")->isVisible());
    QCOMPARE(app.fakes.tray.icons, 1);
}

// Both the name and the number are required. A number made only of newlines and spaces counts as
// empty, in line with the trimming of blank edge lines tested below.
void RegisterTest::refusesAnEmptyNameOrNumber_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("number");
    QTest::newRow("no name") << ""
                             << "555";
    QTest::newRow("no number") << "Bob"
                               << "";
    QTest::newRow("neither") << ""
                             << "";
    QTest::newRow("a number of blank lines") << "Bob"
                                             << "\n \n";
}

void RegisterTest::refusesAnEmptyNameOrNumber()
{
    QFETCH(QString, name);
    QFETCH(QString, number);
    RunningApp app;
    fillRegisterPanel(app, contact(name, number, "Crail"));
    // A photo is chosen before the refused save, so that the test can show the refusal copies
    // nothing into IMG.
    app.fakes.files.nextPaths = {app.folder.writePicture("pics/p.png")};
    app.click("AeroButton5");
    // The window pointer is kept to prove that the refusal does not rebuild the window, and that
    // the open panel and its typed address stay as they were.
    QWidget* before = app.window();
    app.click("AeroButton1");
    QCOMPARE(app.fakes.messages.asked.size(), 1);
    QCOMPARE(app.fakes.messages.asked[0].text,
             QStringLiteral("Please complete all the fields above."));
    QCOMPARE(app.fakes.messages.asked[0].icon, BoxIcon::Warning);
    QCOMPARE(app.window(), before);
    QVERIFY(app.find<QWidget>("picReg")->isVisible());
    QCOMPARE(app.find<QLineEdit>("regAddress")->text(), QStringLiteral("Crail"));
    QVERIFY(app.folder.stored().isEmpty());
    QVERIFY(QDir(app.folder.path() + "/IMG").isEmpty());
}

// Names need not be unique: a second Ann is stored as a new record.
void RegisterTest::keepsDuplicateNames()
{
    RunningApp app({contact("Ann", "1")});
    fillRegisterPanel(app, contact("Ann", "2"));
    app.click("AeroButton1");
    QCOMPARE(app.folder.stored().size(), 2);
}

// Blank lines at the start and end of the number are dropped, but a blank line between two numbers
// is kept. For example, "\n  \n555\n\n666\n \n" splits into "", "  ", "555", "", "666", " ", "".
// The two leading and two trailing blank lines go, leaving "555\n\n666".
void RegisterTest::savesTheNumberWithoutBlankEdgeLines_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("saved");
    QTest::newRow("Enter pressed after it") << "555\n"
                                            << "555";
    QTest::newRow("blank lines round two numbers") << "\n  \n555\n\n666\n \n"
                                                   << "555\n\n666";
    // A line holding digits is not trimmed, so its outer spaces are stored too.
    QTest::newRow("spaces kept within a line") << " 555 0199 "
                                               << " 555 0199 ";
}

// Enter pressed after the number starts a line in its field; a blank line at
// either end of the number holds nothing the user typed.
void RegisterTest::savesTheNumberWithoutBlankEdgeLines()
{
    QFETCH(QString, typed);
    QFETCH(QString, saved);
    RunningApp app;
    fillRegisterPanel(app, contact("Bob", typed));
    app.click("AeroButton1");
    const QList<Contact> stored = app.folder.stored();
    QCOMPARE(stored.size(), 1);
    QCOMPARE(stored[0].contact, saved);
}

// Each text must be stored and repeated unchanged, not interpreted or trimmed. The rows cover
// quotes, wildcard characters, SQL-like text, escaped UTF-8 bytes and outer spaces.
void RegisterTest::storesAwkwardTextExactly_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("quotes") << "O'Brien \"Bud\"";
    QTest::newRow("wildcards") << "100% _a_ *";
    QTest::newRow("SQL") << "x'); DROP TABLE tblYou;--";
    QTest::newRow("non-Latin") << QString::fromUtf8(
        "\xD0\x90\xD0\xBD\xD0\xBD\xD0\xB0 \xE5\xBC\xA0");
    QTest::newRow("emoji") << QString::fromUtf8("Ann \xF0\x9F\x98\x80");
    QTest::newRow("leading space") << " Ann ";
}

void RegisterTest::storesAwkwardTextExactly()
{
    QFETCH(QString, text);
    RunningApp app;
    // The number stays "1" because it is required and edge-trimmed. The other four text fields all
    // get the awkward text.
    fillRegisterPanel(app, contact(text, "1", text, text, text));
    app.click("AeroButton1");
    const QList<Contact> stored = app.folder.stored();
    QCOMPARE(stored.size(), 1);
    QCOMPARE(withoutId(stored[0]), contact(text, "1", text, text, text));
    // The success message repeats the name exactly as typed.
    QCOMPARE(app.fakes.messages.asked[0].text, text + " successfully Save in the database!");
}

// A save made during a search must clear txtSearch, reload every row and show the contact just
// written.
void RegisterTest::showsTheWholeTableAfterRegisteringDuringASearch()
{
    RunningApp app({contact("Ann", "1"), contact("Bob", "2")});
    // Setting the text fires the search, so only Bob is listed before the save.
    app.find<QLineEdit>("txtSearch")->setText(QStringLiteral("bo"));
    QCOMPARE(app.find<QTableView>("DataGrid1")->model()->rowCount(), 1);
    fillRegisterPanel(app, contact("Cy", "3"));
    app.click("AeroButton1");
    QCOMPARE(app.find<QTableView>("DataGrid1")->model()->rowCount(), 3);
    QCOMPARE(app.find<QLineEdit>("txtSearch")->text(), QString());
    QCOMPARE(app.shownContact().name, QStringLiteral("Cy")); // the contact just written
}

// how selects the way the picture is chosen: button, photo-box click, Ctrl+O or a drop. name is
// the picture's file name, which must come through the copy unchanged. The WebP rows check that a
// format besides PNG is accepted.
void RegisterTest::copiesTheChosenPhoto_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("name");
    const QString png = QString::fromUtf8("caf\xC3\xA9 'Ann' photo.png");
    QTest::newRow("UPLOAD PHOTO") << "button" << png;
    QTest::newRow("a click on the photo box") << "click" << png;
    QTest::newRow("Ctrl+O") << "keys" << png;
    QTest::newRow("a picture dropped on the window") << "drop" << png;
    // As pictures saved from the web come.
    QTest::newRow("a WebP picture chosen") << "button"
                                           << "Ann.webp";
    QTest::newRow("a WebP picture dropped") << "drop"
                                            << "Ann.webp";
}

void RegisterTest::copiesTheChosenPhoto()
{
    QFETCH(QString, how);
    QFETCH(QString, name);
    RunningApp app;
    // The picture lies in pics/, outside the photo folder, so saving must copy it.
    const QString picture = app.folder.writePicture("pics/" + name);
    // The dialog fake answers with this path. A drop bypasses the dialog, so calls must stay 0 in
    // that case.
    app.fakes.files.nextPaths = {picture};
    fillRegisterPanel(app, contact("Ann", "1"));
    auto* preview = app.find<QLabel>("regPic");
    // The preview from before the choice is kept, to show that it changes to the chosen picture.
    const QPixmap placeholder = preview->pixmap();
    if (how == u"button") {
        app.click("AeroButton5");
    } else if (how == u"click") {
        QTest::mouseClick(preview, Qt::LeftButton);
    } else if (how == u"keys") {
        QTest::keySequence(app.window(), QKeySequence(Qt::CTRL | Qt::Key_O));
    } else {
        QVERIFY(app.dropFiles({picture}));
    }
    QCOMPARE(app.fakes.files.calls, how == u"drop" ? 0 : 1);
    // Text1 holds only the file name, not the path, and that name becomes the stored profile.
    QCOMPARE(app.find<QLineEdit>("Text1")->text(), name);
    QVERIFY(app.find<QLabel>("regPic")->pixmap().toImage() != placeholder.toImage());
    app.click("AeroButton1");
    QCOMPARE(app.folder.stored().value(0).profile, name);
    // The file stored under the profile name must match the source byte for byte.
    QCOMPARE(bytes(app.folder.photoPath(name)), bytes(picture));
}

void RegisterTest::keepsTheEarlierPhotoWhenTheDialogIsCancelled()
{
    RunningApp app;
    const QString picture = app.folder.writePicture("pics/first.png");
    // Two dialog answers are queued: a picture, then an empty path, which the app must take as a
    // cancelled dialog.
    app.fakes.files.nextPaths = {picture, QString()};
    // The picture is chosen in one opening of the panel, then the panel is cancelled and reopened
    // by fillRegisterPanel. The choice must survive both steps and the cancelled second dialog.
    app.click("cmdReg");
    app.click("AeroButton5");
    app.click("AeroButton2");
    fillRegisterPanel(app, contact("Ann", "1"));
    app.click("AeroButton5"); // cancelled
    QCOMPARE(app.fakes.files.calls, 2);
    app.click("AeroButton1");
    QCOMPARE(app.folder.stored().value(0).profile, QStringLiteral("first.png"));
    QVERIFY(QFile::exists(app.folder.photoPath("first.png")));
}

// Two bad choices are made in turn: a .jpg holding plain text, then a path that does not exist.
// Each must give a warning, and neither may set Text1 or lead to a copy.
void RegisterTest::refusesAFileThatIsNotAPicture()
{
    RunningApp app;
    const QString notes = app.folder.path() + "/notes.jpg";
    QFile file(notes);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("this is not a picture");
    file.close();
    app.fakes.files.nextPaths = {notes, app.folder.path() + "/missing.png"};
    fillRegisterPanel(app, contact("Ann", "1"));
    app.click("AeroButton5");
    app.click("AeroButton5");
    // One box is expected per refused choice, and the first names the refused file.
    QCOMPARE(app.fakes.messages.asked.size(), 2);
    QCOMPARE(app.fakes.messages.asked[0].icon, BoxIcon::Warning);
    QVERIFY(app.fakes.messages.asked[0].text.contains("notes.jpg"));
    QCOMPARE(app.find<QLineEdit>("Text1")->text(), QString());
    app.click("AeroButton1");
    // The contact is still saved, but with an empty profile.
    QCOMPARE(app.folder.stored().value(0).profile, QString());
    QVERIFY(QDir(app.folder.path() + "/IMG").isEmpty());
}

// IMG already holds face.png and face (2).png with different pictures. The chosen face.png must
// therefore be saved as the next free name, face (3).png, and both existing files must keep their
// bytes.
void RegisterTest::neverOverwritesADifferentPhoto()
{
    RunningApp app;
    const QString existing = app.folder.writePicture(app.folder.photoPath("face.png"), Qt::blue);
    const QByteArray before = bytes(existing);
    app.folder.writePicture(app.folder.photoPath("face (2).png"), Qt::green);
    app.fakes.files.nextPaths = {app.folder.writePicture("pics/face.png", Qt::red)};
    fillRegisterPanel(app, contact("Ann", "1"));
    app.click("AeroButton5");
    app.click("AeroButton1");
    QCOMPARE(bytes(existing), before);
    QCOMPARE(app.folder.stored().value(0).profile, QStringLiteral("face (3).png"));
    QCOMPARE(bytes(app.folder.photoPath("face (3).png")),
             bytes(app.folder.path() + "/pics/face.png"));
}

// An existing file with the same name and the same red picture is reused. The profile keeps the
// plain name and no numbered copy is added.
void RegisterTest::reusesAnIdenticalPhoto()
{
    RunningApp app;
    app.folder.writePicture(app.folder.photoPath("face.png"), Qt::red);
    app.fakes.files.nextPaths = {app.folder.writePicture("pics/face.png", Qt::red)};
    fillRegisterPanel(app, contact("Ann", "1"));
    app.click("AeroButton5");
    app.click("AeroButton1");
    QCOMPARE(app.folder.stored().value(0).profile, QStringLiteral("face.png"));
    QCOMPARE(QDir(app.folder.path() + "/IMG").entryList(QDir::Files).size(), 1);
}

// With IMG removed, the copy cannot be made. The test expects a warning naming IMG before any
// record is written, with the window and the typed name kept.
void RegisterTest::stopsBeforeWritingWhenThePhotoCannotBeCopied()
{
    RunningApp app;
    QVERIFY(QDir(app.folder.path() + "/IMG").removeRecursively());
    app.fakes.files.nextPaths = {app.folder.writePicture("pics/face.png")};
    fillRegisterPanel(app, contact("Ann", "1"));
    app.click("AeroButton5");
    QWidget* before = app.window();
    app.click("AeroButton1");
    QCOMPARE(app.fakes.messages.asked.size(), 1);
    QCOMPARE(app.fakes.messages.asked[0].icon, BoxIcon::Warning);
    QVERIFY(app.fakes.messages.asked[0].text.contains("IMG"));
    QVERIFY(app.folder.stored().isEmpty());
    QCOMPARE(app.window(), before);
    QCOMPARE(app.find<QLineEdit>("regName")->text(), QStringLiteral("Ann"));
}

// The write lock makes the database refuse the record after the photo step. The photo copied for
// it must be removed, so no file is left behind. The lock lasts until the test ends.
void RegisterTest::removesTheCopiedPhotoWhenTheRecordIsRefused()
{
    RunningApp app;
    app.fakes.files.nextPaths = {app.folder.writePicture("pics/face.png")};
    fillRegisterPanel(app, contact("Ann", "1"));
    app.click("AeroButton5");
    const auto lock = app.folder.lockForWriting();
    app.click("AeroButton1");
    QCOMPARE(app.fakes.messages.asked.size(), 1);
    QCOMPARE(app.fakes.messages.asked[0].icon, BoxIcon::Warning);
    // The box texts are joined so the check covers every box shown.
    QVERIFY(!app.boxTexts().join("").contains("successfully"));
    QVERIFY(!QFile::exists(app.folder.photoPath("face.png")));
    QVERIFY(app.find<QWidget>("picReg")->isVisible());
    QCOMPARE(app.find<QLineEdit>("regName")->text(), QStringLiteral("Ann"));
}

QTEST_MAIN(RegisterTest)
#include "tst_register.moc"
