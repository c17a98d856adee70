// Update mode, removing, refreshing and searching.
#include "support/running_app.h"

#include <QAction>
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTableView>

using namespace norvane;
using namespace norvane::testing;

namespace {

// Clicks the centre of column 1 of the given row, as a user would. The click goes to the viewport,
// the QTableView widget that receives mouse events.
void selectRow(const RunningApp& app, int row)
{
    auto* grid = app.find<QTableView>("DataGrid1");
    const QRect cell = grid->visualRect(grid->model()->index(row, 1));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
}

// Reads column 1, the name, of every row the model has, so the result reflects any search filter.
// An empty grid gives an empty list.
QStringList gridNames(const RunningApp& app)
{
    QAbstractItemModel* model = app.find<QTableView>("DataGrid1")->model();
    QStringList names;
    for (int row = 0; row < model->rowCount(); ++row) {
        names.append(model->index(row, 1).data().toString());
    }
    return names;
}

// Clicks the option's radio button before setting the text. Setting the text is what filters;
// optionChangeAloneDoesNotRefilter shows that a click alone does not.
void search(const RunningApp& app, const char* option, const QString& text)
{
    QTest::mouseClick(app.find<QRadioButton>(option), Qt::LeftButton);
    app.find<QLineEdit>("txtSearch")->setText(text);
}

// Update mode is judged only by picUPD being visible.
bool inUpdateMode(const RunningApp& app)
{
    return app.find<QWidget>("picUPD")->isVisible();
}

} // namespace

// Each slot seeds its own RunningApp, so selection, search text and stored rows never carry
// between tests.
class UpdateTest : public QObject
{
    Q_OBJECT

private slots:
    void switchesBetweenBrowseAndUpdateMode();
    void doubleClickOpensTheContactForEditing();
    void placesTheUpdatePanelOverTheCommandRow();
    void savesEveryFieldOfTheSelectedContact_data();
    void savesEveryFieldOfTheSelectedContact();
    void showsTheSavedContactWhileItsMessageIsUp_data();
    void showsTheSavedContactWhileItsMessageIsUp();
    void showsTheContactsOwnPhotoBesideTheEdit_data();
    void showsTheContactsOwnPhotoBesideTheEdit();
    void showsThePhotoWhoseNameIsTyped();
    void savesAnotherPictureChosenForTheEdit_data();
    void savesAnotherPictureChosenForTheEdit();
    void keepsUpdateModeWhenTheSaveFails();
    void neverCutsALongerStoredValue();
    void cancelPutsTheStoredValuesBack();
    void warnsWhenThereIsNothingToChange_data();
    void warnsWhenThereIsNothingToChange();
    void namesATableItDoesNotChangeBeforeAnythingIsTyped_data();
    void namesATableItDoesNotChangeBeforeAnythingIsTyped();
    void asksBeforeRemovingAndNoChangesNothing();
    void removesOnlyTheSelectedContact();
    void reloadsOnlyOnceTheQuestionIsAnswered_data();
    void reloadsOnlyOnceTheQuestionIsAnswered();
    void removesANameWithAnApostrophe();
    void keepsASharedPhotoUntilItsLastContactGoes();
    void neverDeletesOutsideThePhotoFolder();
    void keepsRecordAndPhotoWhenTheRemovalFails();
    void refreshClearsTheSearch();
    void keepsTheSearchThroughAReloadFromElsewhere();
    void searchesAsTheUserTypes_data();
    void searchesAsTheUserTypes();
    void optionChangeAloneDoesNotRefilter();
    void emptyingTheSearchShowsEveryone();
};

void UpdateTest::switchesBetweenBrowseAndUpdateMode()
{
    RunningApp app({contact("Ann", "1"), contact("Bob", "2")});
    auto* grid = app.find<QTableView>("DataGrid1");
    // These are the QLineEdit fields that become editable in update mode. txtCon is a
    // QPlainTextEdit and is checked apart.
    const char* fields[] = {"txtName", "txtAdd", "txtEmail", "txtCom", "Text1"};
    app.click("cmdUpdate");
    QVERIFY(inUpdateMode(app));
    QVERIFY(!grid->isEnabled());
    QVERIFY(app.find<QWidget>("regIMG")->isVisible());
    // picReg itself stays hidden, so AeroButton5 is not visible on screen. isVisibleTo(picReg)
    // shows it is not hidden within its own panel in update mode, unlike in browse mode.
    QVERIFY(!app.find<QWidget>("AeroButton5")->isVisible()); // its panel is hidden
    QVERIFY(app.find<QWidget>("AeroButton5")->isVisibleTo(app.find<QWidget>("picReg")));
    // The name is not selected: what is typed goes into it, never over it.
    auto* txtName = app.find<QLineEdit>("txtName");
    // The cursor sits before the name without selecting it, so X gives "xAnn". Backspace then
    // removes the x again.
    QVERIFY(txtName->hasFocus());
    QTest::keyClick(txtName, Qt::Key_X);
    QCOMPARE(txtName->text(), QStringLiteral("xAnn"));
    QTest::keyClick(txtName, Qt::Key_Backspace);
    for (const char* name : fields) {
        QVERIFY(!app.find<QLineEdit>(name)->isReadOnly());
    }
    QVERIFY(!app.find<QPlainTextEdit>("txtCon")->isReadOnly());
    // The grid ignores the pointer and keys.
    selectRow(app, 1);
    QTest::keyClick(grid, Qt::Key_Down);
    QCOMPARE(app.shownContact().name, QStringLiteral("Ann"));

    // AeroButton4 leaves update mode without saving and hands focus back to the grid.
    app.click("AeroButton4");
    QVERIFY(!inUpdateMode(app));
    QVERIFY(grid->isEnabled());
    QVERIFY(grid->hasFocus());
    QVERIFY(!app.find<QWidget>("regIMG")->isVisible());
    QVERIFY(!app.find<QWidget>("AeroButton5")->isVisibleTo(app.find<QWidget>("picReg")));
    for (const char* name : fields) {
        QVERIFY(app.find<QLineEdit>(name)->isReadOnly());
    }
    // AeroButton3 saves the unchanged edit. settle lets the reload finish before browse mode is
    // checked.
    app.click("cmdUpdate");
    app.click("AeroButton3");
    app.settle();
    QVERIFY(!inUpdateMode(app));
    QVERIFY(app.find<QTableView>("DataGrid1")->isEnabled());
}

void UpdateTest::doubleClickOpensTheContactForEditing()
{
    RunningApp app({contact("Ann", "1"), contact("Bob", "2")});
    auto* grid = app.find<QTableView>("DataGrid1");
    const QPoint bob =
        grid->visualRect(grid->model()->index(1, static_cast<int>(ContactColumn::Name))).center();
    // The single click selects Bob first; the double click on the same cell then opens him for
    // editing.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, bob);
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, bob);
    QVERIFY(inUpdateMode(app));
    QCOMPARE(app.find<QLineEdit>("txtName")->text(), QStringLiteral("Bob"));
    // Over the register panel the command row is covered: nothing opens.
    app.click("AeroButton4");
    app.click("cmdReg");
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, bob);
    QVERIFY(!inUpdateMode(app));
}

void UpdateTest::placesTheUpdatePanelOverTheCommandRow()
{
    RunningApp app({contact("Ann", "1")});
    app.click("cmdUpdate");
    // Maps a widget's origin into window coordinates, so that widgets with different parents can
    // be compared. Each command button must lie inside picUPD, with another widget found over its
    // centre.
    auto global = [&](const char* name) {
        QWidget* w = app.find<QWidget>(name);
        return QRect(w->mapTo(app.window(), QPoint(0, 0)), w->size());
    };
    QCOMPARE(global("AeroButton3"), global("cmdRemove"));
    QCOMPARE(global("AeroButton4"), global("cmdRefresh"));
    for (const char* name : {"cmdReg", "cmdUpdate", "cmdRemove", "cmdRefresh"}) {
        QVERIFY(global("picUPD").contains(global(name)));
        QWidget* under = app.window()->childAt(global(name).center());
        QVERIFY(under != app.find<QWidget>(name));
    }
}

// row adds a row with a separate expected text; same expects the text typed to be stored as is.
// Only the number with trailing newlines is stored shortened, to "555\n666".
void UpdateTest::savesEveryFieldOfTheSelectedContact_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("saved");
    const auto row = [](const char* name, const char* field, const QString& text,
                        const QString& saved) {
        QTest::newRow(name) << QString::fromLatin1(field) << text << saved;
    };
    const auto same = [&](const char* name, const char* field, const QString& text) {
        row(name, field, text, text);
    };
    same("name", "txtName", "O'Brien \"Bud\"");
    same("address", "txtAdd",
         QString::fromUtf8("\xC3\x81lvaro Stra\xC3\x9F"
                           "e 5"));
    same("number", "txtCon", "555\n666");
    row("number, Enter pressed after it", "txtCon", "555\n666\n\n", "555\n666");
    same("email", "txtEmail", "bud@example.com");
    same("company", "txtCom", QString::fromUtf8("\xE5\xBC\xA0 & 100%"));
    same("photo name", "Text1", "bud.png");
}

void UpdateTest::savesEveryFieldOfTheSelectedContact()
{
    QFETCH(QString, field);
    QFETCH(QString, text);
    QFETCH(QString, saved);
    // Bob, row 1, is edited; Ann is checked to prove the edit reaches no other record.
    RunningApp app({contact("Ann", "1", "Leith"), contact("Bob", "2", "Crail")});
    selectRow(app, 1);
    app.click("cmdUpdate");
    QWidget* widget = app.find<QWidget>(qPrintable(field));
    if (auto* line = qobject_cast<QLineEdit*>(widget)) {
        line->setText(text);
    } else {
        qobject_cast<QPlainTextEdit*>(widget)->setPlainText(text);
    }
    // The name is read after the edit, because the message uses the possibly new name.
    const QString name = app.find<QLineEdit>("txtName")->text();
    app.click("AeroButton3");
    app.settle();
    QCOMPARE(app.boxTexts(), QStringList{name + " has been updated in the database!"});
    QCOMPARE(app.fakes.messages.asked[0].icon, BoxIcon::Information);
    const QList<Contact> stored = app.folder.stored();
    QCOMPARE(stored[0].name, QStringLiteral("Ann"));
    QCOMPARE(stored[0].address, QStringLiteral("Leith"));
    // The expected record is the stored one with only the edited column replaced, so every other
    // column must be unchanged. columnFromName maps the column name to its column, and text()
    // gives an assignable value for it; Text1 maps to PROFILE.
    Contact expected = stored[1];
    expected.text(*columnFromName(field == "txtName"    ? QStringLiteral("NAME")
                                  : field == "txtAdd"   ? QStringLiteral("ADDRESS")
                                  : field == "txtCon"   ? QStringLiteral("CONTACT")
                                  : field == "txtEmail" ? QStringLiteral("EMAIL")
                                  : field == "txtCom"   ? QStringLiteral("COMPANY")
                                                        : QStringLiteral("PROFILE"))) = saved;
    QCOMPARE(stored[1], expected);
    QCOMPARE(gridNames(app).size(), 2);
}

// The fields must not move to another contact under "... has been updated",
// nor the reload after it land there, even when the saved name no longer
// holds the text searched for.
void UpdateTest::showsTheSavedContactWhileItsMessageIsUp_data()
{
    // Searching "ann" under Option1 finds Ann in row 0 and Annie in row 1. Renaming to Zed drops
    // the row out of the search, while Joanna still contains "ann".
    QTest::addColumn<int>("row"); // among the rows found for "ann"
    QTest::addColumn<QString>("saved");
    QTest::newRow("the first row, out of the search") << 0 << "Zed";
    QTest::newRow("the last row, out of the search") << 1 << "Zed";
    QTest::newRow("still found") << 1 << "Joanna";
}

void UpdateTest::showsTheSavedContactWhileItsMessageIsUp()
{
    QFETCH(int, row);
    QFETCH(QString, saved);
    RunningApp app({contact("Ann", "1"), contact("Bob", "2"), contact("Annie", "3")});
    search(app, "Option1", QStringLiteral("ann"));
    selectRow(app, row);
    app.click("cmdUpdate");
    app.find<QLineEdit>("txtName")->setText(saved);
    QString shownWhileOpen;
    QString currentWhileOpen;
    // The callback runs while the message box is up. It records the name shown in the fields and
    // the name in the grid's current row at that moment.
    app.fakes.messages.setWhileOpen([&] {
        shownWhileOpen = app.shownContact().name;
        const QModelIndex current = app.find<QTableView>("DataGrid1")->currentIndex();
        currentWhileOpen = current.siblingAtColumn(1).data().toString();
    });
    app.click("AeroButton3");
    app.settle();
    QCOMPARE(app.boxTexts(), QStringList{saved + " has been updated in the database!"});
    QCOMPARE(shownWhileOpen, saved);
    QCOMPARE(currentWhileOpen, saved);
    QStringList everyone{"Ann", "Bob", "Annie"};
    // After the reload all three are listed in stored order. Search row 0 is Ann (overall 0) and
    // search row 1 is Annie (overall 2), so that entry takes the new name. For example, row 1 and
    // Zed give Ann, Bob, Zed.
    everyone[row == 0 ? 0 : 2] = saved;
    QCOMPARE(gridNames(app), everyone); // after the reload, which stays on it
    QCOMPARE(app.shownContact().name, saved);
}

// The photo box beside an edit shows the contact's photo, never the picture
// chosen last for a new contact, which the register panel shows again.
void UpdateTest::showsTheContactsOwnPhotoBesideTheEdit_data()
{
    QTest::addColumn<QString>("profile");
    QTest::addColumn<QString>("file");  // a blue picture written in the application folder
    QTest::addColumn<bool>("itsPhoto"); // shown, else the placeholder
    QTest::newRow("its photo") << "ann.png"
                               << "IMG/ann.png" << true;
    QTest::newRow("no photo") << ""
                              << "" << false;
    QTest::newRow("its file gone") << "ann.png"
                                   << "" << false;
    // Here ann.png lies in the application folder, one level above IMG, which "../ann.png"
    // reaches. It must not be shown.
    QTest::newRow("a name leading out of the photo folder") << "../ann.png"
                                                            << "ann.png" << false;
}

void UpdateTest::showsTheContactsOwnPhotoBesideTheEdit()
{
    QFETCH(QString, profile);
    QFETCH(QString, file);
    QFETCH(bool, itsPhoto);
    RunningApp app({contact("Ann", "1", {}, {}, {}, profile)});
    if (!file.isEmpty()) {
        app.folder.writePicture(file, Qt::blue);
    }
    auto* preview = app.find<QLabel>("regPic");
    // Samples the preview's middle pixel, which is enough to tell the blue, red and green test
    // pictures apart.
    const auto centreColour = [preview] {
        const QImage shown = preview->pixmap().toImage();
        return shown.pixelColor(shown.rect().center());
    };
    // The placeholder is recognised by its pixmap cacheKey, not by colour.
    const qint64 placeholder = preview->pixmap().cacheKey();
    // A red picture is chosen in the register panel, and the panel is cancelled before update mode
    // opens.
    app.fakes.files.nextPaths = {app.folder.writePicture("pics/new.png", Qt::red)};
    app.click("cmdReg");
    app.click("AeroButton5");
    app.click("AeroButton2");
    app.click("cmdUpdate");
    if (itsPhoto) {
        QCOMPARE(centreColour(), QColor(Qt::blue));
    } else {
        QCOMPARE(preview->pixmap().cacheKey(), placeholder);
    }
    // Back in the register panel, the red picture chosen for the new contact must show again.
    app.click("AeroButton4");
    app.click("cmdReg");
    QCOMPARE(centreColour(), QColor(Qt::red));
}

// The preview follows Text1 as it is typed. bob.png shows the green photo, and one more letter
// names no file, which brings back the placeholder.
void UpdateTest::showsThePhotoWhoseNameIsTyped()
{
    RunningApp app({contact("Ann", "1", {}, {}, {}, QStringLiteral("ann.png"))});
    app.folder.writePicture(QStringLiteral("IMG/ann.png"), Qt::blue);
    app.folder.writePicture(QStringLiteral("IMG/bob.png"), Qt::green);
    auto* preview = app.find<QLabel>("regPic");
    auto* photoName = app.find<QLineEdit>("Text1");
    const auto centreColour = [preview] {
        const QImage shown = preview->pixmap().toImage();
        return shown.pixelColor(shown.rect().center());
    };
    const qint64 placeholder = preview->pixmap().cacheKey();
    app.click("cmdUpdate");
    QCOMPARE(centreColour(), QColor(Qt::blue));
    photoName->selectAll();
    QTest::keyClicks(photoName, QStringLiteral("bob.png"));
    QCOMPARE(centreColour(), QColor(Qt::green));
    QTest::keyClick(photoName, Qt::Key_X); // "bob.pngx": no such picture
    QCOMPARE(preview->pixmap().cacheKey(), placeholder);
}

void UpdateTest::savesAnotherPictureChosenForTheEdit_data()
{
    QTest::addColumn<QString>("how");        // a click on the photo box, Ctrl+O, or a drop
    QTest::addColumn<QString>("chosen");     // in pics/; empty for a cancelled dialog
    QTest::addColumn<QString>("typedAfter"); // as the photo name, after choosing
    QTest::addColumn<bool>("saved");         // UPDATE, else CANCEL
    QTest::addColumn<QString>("profile");    // stored afterwards
    QTest::addColumn<QStringList>("photos"); // in IMG/ afterwards
    // This is the IMG listing when only the contact's original photo remains.
    const QStringList bobsOnly{"bob.png"};
    QTest::newRow("a click") << "click"
                             << "new.png"
                             << "" << true << "new.png" << QStringList{"bob.png", "new.png"};
    QTest::newRow("Ctrl+O") << "keys"
                            << "new.png"
                            << "" << true << "new.png" << QStringList{"bob.png", "new.png"};
    QTest::newRow("a drop on the window")
        << "drop"
        << "new.png"
        << "" << true << "new.png" << QStringList{"bob.png", "new.png"};
    // The red bob.png from pics clashes with the green IMG/bob.png, so it is saved as bob (2).png.
    // entryList sorts by name, and a space sorts before a dot, so "bob (2).png" comes first.
    QTest::newRow("a name another photo has")
        << "click"
        << "bob.png"
        << "" << true << "bob (2).png" << QStringList{"bob (2).png", "bob.png"};
    QTest::newRow("not a picture") << "click"
                                   << "notes.png"
                                   << "" << true << "bob.png" << bobsOnly;
    QTest::newRow("not a picture, dropped") << "drop"
                                            << "notes.png"
                                            << "" << true << "bob.png" << bobsOnly;
    QTest::newRow("the dialog cancelled") << "click"
                                          << ""
                                          << "" << true << "bob.png" << bobsOnly;
    // Typing the old name after choosing drops the choice, so nothing is copied.
    QTest::newRow("another name typed after") << "click"
                                              << "new.png"
                                              << "bob.png" << true << "bob.png" << bobsOnly;
    QTest::newRow("the edit cancelled") << "keys"
                                        << "new.png"
                                        << "" << false << "bob.png" << bobsOnly;
}

// A picture chosen in an edit is shown at once, and copied into the photo
// folder only when the edit is saved under its name; the old photo stays.
void UpdateTest::savesAnotherPictureChosenForTheEdit()
{
    QFETCH(QString, how);
    QFETCH(QString, chosen);
    QFETCH(QString, typedAfter);
    QFETCH(bool, saved);
    QFETCH(QString, profile);
    QFETCH(QStringList, photos);
    RunningApp app({contact("Bob", "1", {}, {}, {}, QStringLiteral("bob.png"))});
    app.folder.writePicture(QStringLiteral("IMG/bob.png"), Qt::green);
    const QString picture =
        chosen.isEmpty() ? QString() : app.folder.writePicture("pics/" + chosen, Qt::red);
    // taken is true when the choice should be accepted. notes.png is refused and an empty choice
    // picks nothing.
    const bool taken = !chosen.isEmpty() && chosen != u"notes.png";
    if (!chosen.isEmpty() && !taken) {
        // The red notes.png is rewritten as text, so it keeps a picture name but is not a picture.
        writeFile(picture, "not a picture");
    }
    app.fakes.files.nextPaths = {picture};
    auto* preview = app.find<QLabel>("regPic");
    if (how == u"drop") {
        QVERIFY(!app.dropFiles({picture})); // no panel open: no photo to take it
        app.click("cmdUpdate");
        // Once in update mode, the same drop is accepted.
        QVERIFY(app.dropFiles({picture}));
    } else if (how == u"keys") {
        app.click("cmdUpdate");
        QTest::keySequence(app.window(), QKeySequence(Qt::CTRL | Qt::Key_O));
    } else {
        app.click("cmdUpdate");
        QTest::mouseClick(preview, Qt::LeftButton);
    }
    QCOMPARE(app.fakes.files.calls, how == u"drop" ? 0 : 1);
    const QImage shown = preview->pixmap().toImage();
    // The preview turns red only for an accepted choice; otherwise the contact's green photo
    // stays.
    QCOMPARE(shown.pixelColor(shown.rect().center()), QColor(taken ? Qt::red : Qt::green));
    QCOMPARE(app.find<QLineEdit>("Text1")->text(), taken ? chosen : QStringLiteral("bob.png"));
    // Only the refused file gives a box; a cancelled dialog gives none.
    QCOMPARE(app.fakes.messages.asked.size(), chosen == u"notes.png" ? 1 : 0);
    if (!typedAfter.isEmpty()) {
        auto* photoName = app.find<QLineEdit>("Text1");
        photoName->selectAll();
        QTest::keyClicks(photoName, typedAfter);
    }
    app.click(saved ? "AeroButton3" : "AeroButton4");
    app.settle();
    QCOMPARE(app.folder.stored().value(0).profile, profile);
    QCOMPARE(QDir(app.folder.path() + "/IMG").entryList(QDir::Files), photos);
    // For a new profile, the file stored under it must be a byte copy of the chosen picture.
    if (profile != u"bob.png") {
        QCOMPARE(readFile(app.folder.photoPath(profile)), readFile(picture));
    }
}

// The write lock makes the save fail after a picture was chosen. The test expects a warning with
// no window rebuild and update mode kept, along with the typed name and photo name. The stored
// name must be unchanged and no copy of new.png may be left in IMG.
void UpdateTest::keepsUpdateModeWhenTheSaveFails()
{
    RunningApp app({contact("Ann", "1")});
    app.click("cmdUpdate");
    app.find<QLineEdit>("txtName")->setText(QStringLiteral("Annabel"));
    // A picture chosen for the edit is not left in the photo folder.
    app.fakes.files.nextPaths = {app.folder.writePicture("pics/new.png")};
    QTest::mouseClick(app.find<QLabel>("regPic"), Qt::LeftButton);
    const auto lock = app.folder.lockForWriting();
    QWidget* before = app.window();
    app.click("AeroButton3");
    QCOMPARE(app.fakes.messages.asked.size(), 1);
    QCOMPARE(app.fakes.messages.asked[0].icon, BoxIcon::Warning);
    QVERIFY(!app.boxTexts()[0].contains("has been updated"));
    QCOMPARE(app.window(), before);
    QVERIFY(inUpdateMode(app));
    QCOMPARE(app.find<QLineEdit>("txtName")->text(), QStringLiteral("Annabel"));
    QCOMPARE(app.find<QLineEdit>("Text1")->text(), QStringLiteral("new.png"));
    QCOMPARE(app.folder.stored().value(0).name, QStringLiteral("Ann"));
    QVERIFY(!QFile::exists(app.folder.photoPath("new.png")));
}

// A value longer than the fields allow (stored by another program) is shown
// whole, and saving another field writes it back unchanged.
void UpdateTest::neverCutsALongerStoredValue()
{
    // Only the name is changed, so the address and number are saved back from the fields as shown.
    // They must come back at full length.
    const QString longAddress = QString(80, QLatin1Char('a'));
    const QString longNumber = QString(70, QLatin1Char('5'));
    RunningApp app({contact("Ann", longNumber, longAddress)});
    QCOMPARE(app.shownContact().address, longAddress);
    QCOMPARE(app.shownContact().contact, longNumber);
    app.click("cmdUpdate");
    app.find<QLineEdit>("txtName")->setText(QStringLiteral("Annabel"));
    app.click("AeroButton3");
    const Contact stored = app.folder.stored().value(0);
    QCOMPARE(stored.name, QStringLiteral("Annabel"));
    QCOMPARE(stored.address, longAddress);
    QCOMPARE(stored.contact, longNumber);
}

void UpdateTest::cancelPutsTheStoredValuesBack()
{
    RunningApp app({contact("Ann", "1", "Leith"), contact("Bob", "2")});
    app.click("cmdUpdate");
    app.find<QLineEdit>("txtName")->setText(QStringLiteral("typed"));
    app.find<QLineEdit>("txtAdd")->setText(QStringLiteral("typed too"));
    // Cancelling restores the fields from the stored record. Selecting row 1 and then row 0 shows
    // Ann again, and her record is untouched.
    app.click("AeroButton4");
    QCOMPARE(app.shownContact().name, QStringLiteral("Ann"));
    QCOMPARE(app.shownContact().address, QStringLiteral("Leith"));
    selectRow(app, 1);
    selectRow(app, 0);
    QCOMPARE(app.folder.stored().value(0).name, QStringLiteral("Ann"));
    // Entering update mode starts from the stored values, even after a photo step.
    app.fakes.files.nextPaths = {app.folder.writePicture("pics/x.png")};
    app.click("cmdReg");
    app.click("AeroButton5");
    app.click("AeroButton2");
    QCOMPARE(app.find<QLineEdit>("Text1")->text(), QStringLiteral("x.png"));
    app.click("cmdUpdate");
    QCOMPARE(app.find<QLineEdit>("Text1")->text(), QString());
}

void UpdateTest::warnsWhenThereIsNothingToChange_data()
{
    // An empty table and a search that finds nothing both leave no row to act on. Update and
    // remove must each warn, and nothing is changed.
    QTest::addColumn<bool>("emptyTable");
    QTest::newRow("empty table") << true;
    QTest::newRow("search without match") << false;
}

void UpdateTest::warnsWhenThereIsNothingToChange()
{
    QFETCH(bool, emptyTable);
    RunningApp app(emptyTable ? QList<Contact>{} : QList<Contact>{contact("Ann", "1")});
    if (!emptyTable) {
        search(app, "Option1", QStringLiteral("zzz"));
    }
    app.click("cmdUpdate");
    app.click("cmdRemove");
    QCOMPARE(app.boxTexts(),
             QStringList({"There is nothing to update!", "There is nothing to delete!"}));
    QCOMPARE(app.fakes.messages.asked[0].icon, BoxIcon::Warning);
    QVERIFY(!inUpdateMode(app));
    QCOMPARE(app.folder.stored().size(), emptyTable ? 0 : 1);
}

void UpdateTest::namesATableItDoesNotChangeBeforeAnythingIsTyped_data()
{
    QTest::addColumn<QByteArray>("command");
    QTest::newRow("REGISTER") << QByteArray("cmdReg");
    QTest::newRow("UPDATE") << QByteArray("cmdUpdate");
    QTest::newRow("REMOVE") << QByteArray("cmdRemove");
    QTest::newRow("Import contacts...") << QByteArray("importContactsAction");
    QTest::newRow("a file dropped") << QByteArray("drop");
}

void UpdateTest::namesATableItDoesNotChangeBeforeAnythingIsTyped()
{
    QFETCH(QByteArray, command);
    RunningApp app;
    // The contact table is replaced by one built from kColumnsWithoutIdKey. A row is then inserted
    // with plain SQL and loaded with cmdRefresh.
    app.folder.replaceContactTable(kColumnsWithoutIdKey);
    app.folder.execute("INSERT INTO tblYou (ID, NAME, CONTACT) VALUES (1, 'Ann', '1')");
    app.click("cmdRefresh");
    app.settle();
    QCOMPARE(app.find<QTableView>("DataGrid1")->model()->rowCount(), 1);
    // Names starting with cmd are buttons, "drop" is a file drop, and the rest name a QAction.
    if (command.startsWith("cmd")) {
        app.click(command.constData());
    } else if (command == "drop") {
        // Refused before the file is read, so that it need not exist.
        QVERIFY(app.dropFiles({app.folder.path() + QStringLiteral("/a.vcf")}));
    } else {
        app.find<QAction>(command.constData())->trigger();
    }
    const QStringList boxes = app.boxTexts();
    QCOMPARE(boxes.size(), 1); // no question or file dialog before it
    // QVERIFY2 prints the box text if the check fails; only the ending of the text is checked.
    QVERIFY2(boxes[0].endsWith(QLatin1String("Norvane changes nothing in this book.")),
             qPrintable(boxes[0]));
    QVERIFY(!inUpdateMode(app));
    QVERIFY(!app.find<QWidget>("picReg")->isVisible());
    QCOMPARE(app.folder.stored().size(), 1);
}

// With the answer No, the question is the only box shown. The record and its photo stay.
void UpdateTest::asksBeforeRemovingAndNoChangesNothing()
{
    RunningApp app({contact("Ann", "555", {}, {}, {}, "ann.png")});
    app.folder.writePicture(app.folder.photoPath("ann.png"));
    QWidget* before = app.window();
    app.fakes.messages.setNextAnswer(BoxAnswer::No);
    app.click("cmdRemove");
    const AskedBox question = app.fakes.messages.asked.value(0);
    QCOMPARE(question.text,
             QStringLiteral("Do you want to delete Ann with the contact below?\r\n\r\n555"));
    // Splitting on "\r\n" shows the question line, a blank line, then the number.
    QCOMPARE(question.text.split("\r\n"),
             QStringList({"Do you want to delete Ann with the contact below?", "", "555"}));
    QCOMPARE(question.icon, BoxIcon::Question);
    QCOMPARE(question.buttons, BoxButtons::YesNo);
    QVERIFY(question.title.startsWith(QLatin1String("9:05:03")));
    QCOMPARE(app.fakes.messages.asked.size(), 1);
    QCOMPARE(app.window(), before);
    QCOMPARE(app.folder.stored().size(), 1);
    QVERIFY(QFile::exists(app.folder.photoPath("ann.png")));
}

// The two Anns differ only by number and photo. Removing the selected one (222) must delete its
// record and b.png but leave a.png, so removal follows the row, not the name.
void UpdateTest::removesOnlyTheSelectedContact()
{
    RunningApp app({contact("Ann", "111", {}, {}, {}, "a.png"),
                    contact("Ann", "222", {}, {}, {}, "b.png"), contact("Cy", "3")});
    app.folder.writePicture(app.folder.photoPath("a.png"));
    app.folder.writePicture(app.folder.photoPath("b.png"));
    selectRow(app, 1);
    app.fakes.messages.setNextAnswer(BoxAnswer::Yes);
    app.click("cmdRemove");
    app.settle();
    QCOMPARE(app.boxTexts(),
             QStringList({"Do you want to delete Ann with the contact below?\r\n\r\n222",
                          "Ann has been deleted in the database!"}));
    const QList<Contact> stored = app.folder.stored();
    QCOMPARE(stored.size(), 2);
    QCOMPARE(stored[0].contact, QStringLiteral("111"));
    QCOMPARE(stored[1].name, QStringLiteral("Cy"));
    QVERIFY(QFile::exists(app.folder.photoPath("a.png")));
    QVERIFY(!QFile::exists(app.folder.photoPath("b.png")));
    QCOMPARE(gridNames(app), QStringList({"Ann", "Cy"}));
}

void UpdateTest::reloadsOnlyOnceTheQuestionIsAnswered_data()
{
    QTest::addColumn<BoxAnswer>("answer");
    QTest::addColumn<QStringList>("listed");
    QTest::newRow("removed") << BoxAnswer::Yes << QStringList({"Bob", "Cy"});
    QTest::newRow("kept") << BoxAnswer::No << QStringList({"Ann", "Bob", "Cy"});
}

// A reload asked for while a question is up (a sync ending, another program
// asking) waits for the answer: the removal goes on in the window that asked,
// and what the other program added shows after it.
void UpdateTest::reloadsOnlyOnceTheQuestionIsAnswered()
{
    QFETCH(BoxAnswer, answer);
    QFETCH(QStringList, listed);
    RunningApp app({contact("Ann", "1"), contact("Bob", "2")});
    QWidget* const asking = app.window();
    QWidget* windowAfterTheAsk = nullptr;
    app.fakes.messages.setNextAnswer(answer);
    // While the question is up, the callback opens a modal QDialog over the asking window, adds Cy
    // from outside and asks for an idle reload. The window must still be the asking one at that
    // point.
    app.fakes.messages.setWhileOpen([&] {
        QDialog question(asking); // as the real question, a modal dialog
        question.setModal(true);
        question.show();
        app.folder.add({contact("Cy", "3")});
        app.registry->reloadWhenIdle();
        windowAfterTheAsk = app.window();
    });
    app.click("cmdRemove");
    app.settle();
    QCOMPARE(windowAfterTheAsk, asking);
    // After settle, Cy is listed. With Yes, Ann has gone; with No, all three remain.
    QCOMPARE(gridNames(app), listed);
}

void UpdateTest::removesANameWithAnApostrophe()
{
    // The name with an apostrophe must still match its record when removed. IMG must survive
    // removing a contact that has no photo.
    RunningApp app({contact("O'Brien", "1"), contact("Ann", "2")});
    app.fakes.messages.setNextAnswer(BoxAnswer::Yes);
    app.click("cmdRemove");
    QCOMPARE(app.boxTexts().value(1), QStringLiteral("O'Brien has been deleted in the database!"));
    QCOMPARE(app.folder.stored().size(), 1);
    QCOMPARE(app.folder.stored()[0].name, QStringLiteral("Ann"));
    QVERIFY(QDir(app.folder.path() + "/IMG").exists());
}

void UpdateTest::keepsASharedPhotoUntilItsLastContactGoes()
{
    // Both contacts share shared.png, and each cmdRemove removes the contact then shown. The file
    // must stay after the first removal and go after the second.
    RunningApp app({contact("Ann", "1", {}, {}, {}, "shared.png"),
                    contact("Bob", "2", {}, {}, {}, "shared.png")});
    app.folder.writePicture(app.folder.photoPath("shared.png"));
    app.fakes.messages.setNextAnswer(BoxAnswer::Yes);
    app.click("cmdRemove");
    app.settle();
    QVERIFY(QFile::exists(app.folder.photoPath("shared.png")));
    app.fakes.messages.setNextAnswer(BoxAnswer::Yes);
    app.click("cmdRemove");
    app.settle();
    QVERIFY(app.folder.stored().isEmpty());
    QVERIFY(!QFile::exists(app.folder.photoPath("shared.png")));
}

void UpdateTest::neverDeletesOutsideThePhotoFolder()
{
    // The profile points from IMG up to the database file. Removing the contact deletes the record
    // but must leave that file.
    RunningApp app({contact("Ann", "1", {}, {}, {}, "../dbVesk.mdb")});
    app.fakes.messages.setNextAnswer(BoxAnswer::Yes);
    app.click("cmdRemove");
    QVERIFY(QFile::exists(app.folder.databasePath()));
    QVERIFY(app.folder.stored().isEmpty());
    QVERIFY(app.boxTexts().last().endsWith("has been deleted in the database!"));
}

void UpdateTest::keepsRecordAndPhotoWhenTheRemovalFails()
{
    RunningApp app({contact("Ann", "1", {}, {}, {}, "ann.png")});
    app.folder.writePicture(app.folder.photoPath("ann.png"));
    // The write lock makes the delete fail after Yes. The second box is a warning, and the photo
    // and the shown contact stay.
    const auto lock = app.folder.lockForWriting();
    app.fakes.messages.setNextAnswer(BoxAnswer::Yes);
    app.click("cmdRemove");
    QCOMPARE(app.fakes.messages.asked.size(), 2);
    QCOMPARE(app.fakes.messages.asked[1].icon, BoxIcon::Warning);
    QVERIFY(!app.boxTexts()[1].contains("has been deleted"));
    QVERIFY(QFile::exists(app.folder.photoPath("ann.png")));
    QCOMPARE(app.shownContact().name, QStringLiteral("Ann"));
}

void UpdateTest::refreshClearsTheSearch()
{
    RunningApp app({contact("Ann", "1", "Leith"), contact("Bob", "2", "Crail")});
    // cmdRefresh must empty the search, check Option1 and list every row, while keeping Bob shown
    // and showing no box.
    search(app, "Option2", QStringLiteral("crail"));
    QCOMPARE(gridNames(app), QStringList{"Bob"});
    app.click("cmdRefresh");
    app.settle();
    QCOMPARE(app.find<QLineEdit>("txtSearch")->text(), QString());
    QVERIFY(app.find<QRadioButton>("Option1")->isChecked());
    QCOMPARE(gridNames(app), QStringList({"Ann", "Bob"}));
    QCOMPARE(app.shownContact().name, QStringLiteral("Bob")); // still the one selected
    QVERIFY(app.fakes.messages.asked.isEmpty());
}

// A reload the user did not ask for (a sync that pulled changes, another
// program's import) keeps what is being typed: the text, the column it
// searched, the option chosen since, and the cursor in the search field.
void UpdateTest::keepsTheSearchThroughAReloadFromElsewhere()
{
    // "an" matches Ann and Dan by name, and Bob by his address, Annfield. The text is typed under
    // Option1, and the later click on Option2 does not refilter. After the outside reload rebuilds
    // the window, the text, option, focus and cursor must come back, with the grid still filtered
    // by name.
    RunningApp app({contact("Ann", "1", "Crail"), contact("Bob", "2", "Annfield")});
    auto* box = app.find<QLineEdit>("txtSearch");
    box->setFocus();
    QTest::keyClicks(box, QStringLiteral("an"));
    QTest::mouseClick(app.find<QRadioButton>("Option2"), Qt::LeftButton);
    box->setFocus();
    box->setCursorPosition(1);
    QWidget* const before = app.window();
    app.folder.add({contact("Dan", "3", "Leith")});
    app.registry->reloadWhenIdle();
    app.settle();
    QVERIFY(app.window() != before);
    box = app.find<QLineEdit>("txtSearch");
    QCOMPARE(box->text(), QStringLiteral("an"));
    QCOMPARE(gridNames(app), QStringList({"Ann", "Dan"}));
    QVERIFY(app.find<QRadioButton>("Option2")->isChecked());
    QVERIFY(box->hasFocus());
    QCOMPARE(box->cursorPosition(), 1);
    // At cursor position 1, "n" turns "an" into "ann". That refilters under Option2 by address,
    // leaving only Bob (Annfield).
    QTest::keyClicks(box, QStringLiteral("n"));
    QCOMPARE(box->text(), QStringLiteral("ann"));
    QCOMPARE(gridNames(app), QStringList{"Bob"});
}

void UpdateTest::searchesAsTheUserTypes_data()
{
    // From the rows, Option1 searches the name, Option2 the address and Option3 the number. Case
    // and accents are ignored, % and _ match only themselves, and a run of spaces matches Joanna's
    // "3  Mill Lane".
    QTest::addColumn<QString>("option");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("name, case") << "Option1"
                                << "ANN" << QStringList{"Ann", "Joanna"};
    QTest::newRow("accent typed") << "Option1" << QString::fromUtf8("zo\xC3\xAB")
                                  << QStringList{"Zoe"};
    QTest::newRow("accent stored") << "Option1"
                                   << "alvaro" << QStringList{QString::fromUtf8("\xC3\x81lvaro")};
    QTest::newRow("apostrophe") << "Option1"
                                << "'b" << QStringList{"O'Brien"};
    QTest::newRow("percent") << "Option1"
                             << "%" << QStringList{};
    QTest::newRow("underscore") << "Option1"
                                << "_" << QStringList{};
    QTest::newRow("spaces") << "Option2"
                            << "  " << QStringList{"Joanna"};
    QTest::newRow("address") << "Option2"
                             << "mill" << QStringList{"Joanna"};
    QTest::newRow("contact digits") << "Option3"
                                    << "55" << QStringList{"Ann", "O'Brien"};
}

void UpdateTest::searchesAsTheUserTypes()
{
    QFETCH(QString, option);
    QFETCH(QString, text);
    QFETCH(QStringList, expected);
    RunningApp app({contact("Ann", "5551", "Leith"), contact("Joanna", "222", "3  Mill Lane"),
                    contact("Zoe", "333"), contact(QString::fromUtf8("\xC3\x81lvaro"), "444"),
                    contact("O'Brien", "7557")});
    search(app, qPrintable(option), text);
    QCOMPARE(gridNames(app), expected);
    // With no match, expected.value(0) is empty, so the shown fields must be empty too.
    QCOMPARE(app.shownContact().name, expected.value(0));
    // The result label has two spaces after the colon.
    QCOMPARE(app.find<QLabel>("lblResult")->text(),
             QStringLiteral("Results:  %1").arg(expected.size()));
}

void UpdateTest::optionChangeAloneDoesNotRefilter()
{
    // Typing "ann" under Option1 leaves only Ann, and clicking Option2 alone keeps that list. The
    // Backspace then filters "an" by address, which matches Anstruther (Bob) but not Crail.
    RunningApp app({contact("Ann", "1", "Crail"), contact("Bob", "2", "Anstruther")});
    auto* box = app.find<QLineEdit>("txtSearch");
    box->setFocus();
    QTest::keyClicks(box, QStringLiteral("a"));
    QTest::keyClicks(box, QStringLiteral("n"));
    QTest::keyClicks(box, QStringLiteral("n"));
    QCOMPARE(gridNames(app), QStringList{"Ann"});
    QTest::mouseClick(app.find<QRadioButton>("Option2"), Qt::LeftButton);
    QCOMPARE(gridNames(app), QStringList{"Ann"});
    QTest::keyClick(box, Qt::Key_Backspace);
    QCOMPARE(gridNames(app), QStringList{"Bob"});
}

void UpdateTest::emptyingTheSearchShowsEveryone()
{
    RunningApp app({contact("Ann", "1"), contact("Bob", "2"), contact("Cy", "3")});
    search(app, "Option1", QStringLiteral("cy"));
    QCOMPARE(app.shownContact().name, QStringLiteral("Cy"));
    // Clearing the search lists all three again and shows the first row, Ann, in place of Cy.
    app.find<QLineEdit>("txtSearch")->clear();
    QCOMPARE(gridNames(app), QStringList({"Ann", "Bob", "Cy"}));
    QCOMPARE(app.shownContact().name, QStringLiteral("Ann"));
    QCOMPARE(app.find<QLabel>("lblResult")->text(), QStringLiteral("Results:  3"));
}

QTEST_MAIN(UpdateTest)
#include "tst_update.moc"
