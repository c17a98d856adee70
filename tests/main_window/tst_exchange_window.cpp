// Import and export from the window: the grid's right-click menu, files
// dropped on the window, the report, and the reload that keeps the place.
#include "data/connection_text.h"
#include "data/database.h"
#include "exchange/book_exchange.h"
#include "support/running_app.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QScopeGuard>
#include <QSettings>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>

using namespace norvane;
using namespace norvane::testing;

namespace {

// Fires the grid's action with this object name, as its right-click menu would, then lets the app
// settle so the dialogs, boxes and reload that the action starts are done before the caller reads
// the fakes.
void trigger(const RunningApp& app, const char* action)
{
    auto* found = app.find<QTableView>("DataGrid1")->findChild<QAction*>(QLatin1String(action));
    QVERIFY(found);
    found->trigger();
    app.settle();
}

// Puts the bytes in a file of that name in the app's folder and returns its full path, ready for
// the fake file dialog or a drop.
QString writeCards(const RunningApp& app, const QString& name, const QByteArray& bytes)
{
    const QString path = QDir(app.folder.path()).filePath(name);
    writeFile(path, bytes);
    return path;
}

// Makes folder the user's home (and the place of their Pictures) until the
// guard goes.
auto homeAt(const QString& folder)
{
    // Both old values are read before anything is changed, and the returned guard restores them
    // when it is destroyed. Callers must therefore keep the guard alive, as homeBack does, for as
    // long as a dialog may look at HOME.
    const QByteArray home = qgetenv("HOME");
    const QByteArray config = qgetenv("XDG_CONFIG_HOME");
    qputenv("HOME", QFile::encodeName(folder));
    qunsetenv("XDG_CONFIG_HOME"); // where a user's own Pictures folder would be named
    return qScopeGuard([home, config] {
        qputenv("HOME", home);
        qputenv("XDG_CONFIG_HOME", config);
    });
}

const QByteArray kTwoCardsAndABrokenOne =
    "BEGIN:VCARD\nVERSION:3.0\nFN:Cara Bell\nTEL:0131 496 0000\nEND:VCARD\n"
    "BEGIN:VCARD\nVERSION:3.0\nFN:Dev Rao\nEMAIL:dev@example.org\nEND:VCARD\n"
    "BEGIN:VCARD\nVERSION:3.0\nNOTE:nothing to name it by\nEND:VCARD\n";

} // namespace

// QTest runs each private slot as a test. A slot ending in _data supplies the rows for the slot of
// the same name without that ending.
class ExchangeWindowTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void theGridMenuOffersImportAndExport();
    void importsFromTheMenuAndReportsWhatItDid();
    void listsAFewHundredCardsUnderDetailsAndCountsTheRest();
    void droppedFilesAreImportedOnlyWhenTheUserAgrees_data();
    void droppedFilesAreImportedOnlyWhenTheUserAgrees();
    void nothingIsImportedOverWhatTheUserTypes();
    void exportsAllOrTheSelectedContactByTheChosenName_data();
    void exportsAllOrTheSelectedContactByTheChosenName();
    void refusesToExportAContactRemovedElsewhere_data();
    void refusesToExportAContactRemovedElsewhere();
    void exportsAloneOnlyAContactItsIdNames_data();
    void exportsAloneOnlyAContactItsIdNames();
    void aNameWithoutSuffixTakesTheTypeChosen_data();
    void aNameWithoutSuffixTakesTheTypeChosen();
    void dialogsOpenWhereSuchFilesWereLastChosen();
    void asksBeforeAnImportGivesContactsOtherValues_data();
    void asksBeforeAnImportGivesContactsOtherValues();

private:
    // Lives as long as the test object, because every QSettings made during the run points into
    // it. The folder is removed when the object is destroyed.
    QTemporaryDir m_settings;
};

// The real file dialogs keep their state in the user's settings: here in a
// folder of the test's own, neither the user's nor a test's home, which the
// first dialog's settings would name for the rest of the run (and bring back
// into /tmp after it is gone).
void ExchangeWindowTest::initTestCase()
{
    // Stops the run if the folder could not be made, since the settings path below would then name
    // nothing.
    QVERIFY(m_settings.isValid());
    // Affects every native, user-scope QSettings made after this call, so it has to run before any
    // real dialog opens.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_settings.path());
}

void ExchangeWindowTest::theGridMenuOffersImportAndExport()
{
    RunningApp app;
    auto* grid = app.find<QTableView>("DataGrid1");
    // With ActionsContextMenu, Qt builds the right-click menu from the widget's actions, so the
    // texts read below are exactly the menu's entries, in their order.
    QCOMPARE(grid->contextMenuPolicy(), Qt::ActionsContextMenu);
    QStringList texts;
    for (const QAction* action : grid->actions()) {
        texts.append(action->text());
    }
    QCOMPARE(texts, QStringList({"Import contacts...", "Export all contacts...",
                                 "Export selected contact..."}));
}

void ExchangeWindowTest::importsFromTheMenuAndReportsWhatItDid()
{
    // Two stored contacts. Bob Ek, in the second row, names a photo that is written into the IMG
    // folder next.
    RunningApp app({contact(QStringLiteral("Ann Lee"), QStringLiteral("1")),
                    contact(QStringLiteral("Bob Ek"), QStringLiteral("2"), {}, {}, {},
                            QStringLiteral("bob.png"))});
    app.folder.writePicture(QStringLiteral("IMG/bob.png"));
    // Row 1 is the contact whose place the reload after the import has to keep.
    app.find<QTableView>("DataGrid1")->selectRow(1);
    const QString file = writeCards(app, QStringLiteral("people.vcf"), kTwoCardsAndABrokenOne);
    // The fake dialog hands out this answer once. The second trigger below finds no answer left,
    // which acts as a cancelled dialog.
    app.fakes.files.nextContactFiles = {{file}};
    trigger(app, "importContactsAction");
    QCOMPARE(app.fakes.messages.asked.size(), 1);
    const AskedBox report = app.fakes.messages.asked[0];
    // Both good cards are new, so 2 imported and 0 updated; the nameless third card is the 1
    // skipped.
    QCOMPARE(report.text, QStringLiteral("Contacts imported: 2, updated: 0, skipped: 1."));
    QCOMPARE(report.icon, BoxIcon::Information);
    QCOMPARE(report.details, file + QStringLiteral(":11: a card without a name, e-mail or number"));
    // The 2 stored contacts plus the 2 imported ones make 4 rows.
    QCOMPARE(app.find<QTableView>("DataGrid1")->model()->rowCount(), 4);
    // The reload keeps the contact the user was on.
    QCOMPARE(app.shownContact().name, QStringLiteral("Bob Ek"));
    // A cancelled dialog imports nothing and says nothing.
    trigger(app, "importContactsAction");
    // Still one box, because the cancelled import showed nothing.
    QCOMPARE(app.fakes.messages.asked.size(), 1);
    // A file refused whole is a warning, not a quiet "Contacts imported: 0".
    const QString notes = writeCards(app, QStringLiteral("notes.vcf"), "shopping list\n");
    app.fakes.files.nextContactFiles = {{notes}};
    trigger(app, "importContactsAction");
    QCOMPARE(app.fakes.messages.asked.size(), 2);
    QCOMPARE(app.fakes.messages.asked[1].icon, BoxIcon::Warning);
    QCOMPARE(app.fakes.messages.asked[1].details,
             notes + QStringLiteral(":1: neither a vCard nor a CSV file"));
}

void ExchangeWindowTest::listsAFewHundredCardsUnderDetailsAndCountsTheRest()
{
    RunningApp app;
    // The header names six fields.
    QByteArray csv = "Name,Address,Contact,Email,Company,Photo\n";
    // 503 rows, each with six commas and so seven fields, against a header of six; every row is
    // refused.
    for (int i = 0; i < 503; ++i) {
        csv += "Ann,1,2,,,,\n"; // a comma too many
    }
    const QString file = writeCards(app, QStringLiteral("extra.csv"), csv);
    app.fakes.files.nextContactFiles = {{file}};
    trigger(app, "importContactsAction");
    const QStringList details = app.fakes.messages.asked.value(0).details.split(u'\n');
    // The details list at most 500 refused rows, followed by a count of the rest: 503 − 500 = 3,
    // so 501 lines in all.
    QCOMPARE(details.size(), 501);
    QCOMPARE(details[499], file + QStringLiteral(":501: 7 fields where the header names 6; a "
                                                 "comma outside quotes?"));
    QCOMPARE(details[500], QStringLiteral("... and 3 more."));

    // The same for the photos an export leaves out.
    QList<Contact> withoutTheirPhotos;
    // 502 contacts name a photo file that is never written, so each one is exported without its
    // photo: 500 are listed and the last line says 2 more.
    for (int i = 0; i < 502; ++i) {
        withoutTheirPhotos.append(contact(QStringLiteral("Bo"), QStringLiteral("1"), {}, {}, {},
                                          QStringLiteral("gone.png")));
    }
    // The contacts are added to the stored book directly, and the export is expected to find all
    // 502 of them there.
    app.folder.add(withoutTheirPhotos);
    app.fakes.files.nextSavePaths = {app.folder.path() + QStringLiteral("/all.vcf")};
    trigger(app, "exportAllAction");
    // Box 0 is the import report and box 1 is the export's. value() gives an empty box if there is
    // none, so a missing box fails the size check below rather than crashing.
    const QStringList leftOut = app.fakes.messages.asked.value(1).details.split(u'\n');
    QCOMPARE(leftOut.size(), 501);
    QCOMPARE(leftOut[500], QStringLiteral("... and 2 more."));
}

void ExchangeWindowTest::droppedFilesAreImportedOnlyWhenTheUserAgrees_data()
{
    QTest::addColumn<bool>("agrees");
    QTest::newRow("yes") << true;
    QTest::newRow("no") << false;
}

void ExchangeWindowTest::droppedFilesAreImportedOnlyWhenTheUserAgrees()
{
    QFETCH(bool, agrees);
    RunningApp app;
    // The fake box gives this answer to the next question it is asked, which is the drop's
    // confirmation.
    app.fakes.messages.setNextAnswer(agrees ? BoxAnswer::Yes : BoxAnswer::No);
    // Five files are dropped, but d.txt is not among the suffixes taken, so the question counts 4.
    // They hold 2 + 1 + 1 + 1 = 5 importable contacts, since the third card in a.vcf is skipped.
    QVERIFY(app.dropFiles({writeCards(app, QStringLiteral("a.vcf"), kTwoCardsAndABrokenOne),
                           writeCards(app, QStringLiteral("b.csv"),
                                      "Name,Address,Contact,Email,Company,Photo\n"
                                      "Eve Oak,,3,,,\n"),
                           writeCards(app, QStringLiteral("c.tsv"), "Name\tContact\nTab Lee\t4\n"),
                           writeCards(app, QStringLiteral("e.tab"), "Name\tContact\nTab Oak\t5\n"),
                           writeCards(app, QStringLiteral("d.txt"), "not offered")}));
    app.settle();
    // Agreeing adds the import report after the question; refusing leaves the question alone.
    QCOMPARE(app.fakes.messages.asked.size(), agrees ? 2 : 1);
    // The title is copied from the box itself, so only the text, icon and buttons are pinned down.
    QCOMPARE(app.fakes.messages.asked[0],
             (AskedBox{QStringLiteral("Import contacts from 4 file(s)?"),
                       app.fakes.messages.asked[0].title, BoxIcon::Question, BoxButtons::YesNo}));
    QCOMPARE(app.folder.stored().size(), agrees ? 5 : 0);
    QCOMPARE(app.find<QTableView>("DataGrid1")->model()->rowCount(), agrees ? 5 : 0);
}

// An import reloads the window, which would drop what a panel holds.
void ExchangeWindowTest::nothingIsImportedOverWhatTheUserTypes()
{
    RunningApp app;
    // Opens a panel. picReg is checked at the end to show the refused import did not close it.
    app.click("cmdReg");
    const QString cards = writeCards(app, QStringLiteral("a.vcf"), kTwoCardsAndABrokenOne);
    // The drop is refused while the panel is open.
    QVERIFY(!app.dropFiles({cards}));
    app.fakes.files.nextContactFiles = {{cards}};
    trigger(app, "importContactsAction");
    // One box text in all for the refused drop and the refused menu import.
    QCOMPARE(app.boxTexts(),
             QStringList{"Save or cancel the open panel first; an import reads the table again."});
    QCOMPARE(app.folder.stored().size(), 0);
    QVERIFY(app.find<QWidget>("picReg")->isVisible());
}

void ExchangeWindowTest::exportsAllOrTheSelectedContactByTheChosenName_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("suggested");
    QTest::addColumn<QByteArray>("expectedStart");
    QTest::addColumn<int>("cards");
    QTest::addColumn<bool>("photoThere");
    // Export all as vCard 4.0 with CRLF line ends: both contacts, with Bob's photo inlined.
    QTest::newRow("all as vCard") << "exportAllAction"
                                  << "all.vcf"
                                  << "contacts.vcf" << QByteArray("BEGIN:VCARD\r\nVERSION:4.0") << 2
                                  << true;
    // The suffix is upper case and still picks CSV. The file starts with the UTF-8 byte-order mark
    // and the header and holds no cards, so cards is 0 and no photo is looked for.
    QTest::newRow("all as CSV") << "exportAllAction"
                                << "all.CSV"
                                << "contacts.vcf"
                                << QByteArray(
                                       "\xEF\xBB\xBFName,Address,Contact,Email,Company,Photo")
                                << 0 << false;
    // The suggested name is made from the selected contact's name, Bob Ek.
    QTest::newRow("the selected one")
        << "exportSelectedAction"
        << "one.vcf"
        << "Bob Ek.vcf" << QByteArray("BEGIN:VCARD\r\nVERSION:4.0") << 1 << true;
    // As the row above, but Bob's photo file is never written, so his card goes without it and a
    // warning box is expected.
    QTest::newRow("the selected one, its photo gone")
        << "exportSelectedAction"
        << "one.vcf"
        << "Bob Ek.vcf" << QByteArray("BEGIN:VCARD\r\nVERSION:4.0") << 1 << false;
}

void ExchangeWindowTest::exportsAllOrTheSelectedContactByTheChosenName()
{
    QFETCH(QString, action);
    QFETCH(QString, fileName);
    QFETCH(QString, suggested);
    QFETCH(QByteArray, expectedStart);
    QFETCH(int, cards);
    QFETCH(bool, photoThere);
    RunningApp app({contact(QStringLiteral("Ann Lee"), QStringLiteral("1")),
                    contact(QStringLiteral("Bob Ek"), QStringLiteral("2"), {}, {}, {},
                            QStringLiteral("bob.png"))});
    // Only rows with photoThere put Bob's picture where his contact names it.
    if (photoThere) {
        app.folder.writePicture(QStringLiteral("IMG/bob.png"));
    }
    app.find<QTableView>("DataGrid1")->selectRow(1);
    const QString path = QDir(app.folder.path()).filePath(fileName);
    app.fakes.files.nextSavePaths = {path};
    trigger(app, action.toLatin1().constData());
    // The one name the window proposed to the fake save dialog.
    QCOMPARE(app.fakes.files.suggestedNames, QStringList{suggested});
    // A card that had to go without its photo is named; CSV names photos only.
    const bool warned = cards > 0 && !photoThere;
    QCOMPARE(app.boxTexts(), warned ? QStringList{"The contacts were exported to " +
                                                  QDir::toNativeSeparators(path) +
                                                  ", but 1 photo(s) could not go with them."}
                                    : QStringList());
    if (warned) {
        QCOMPARE(app.fakes.messages.asked[0].details,
                 QStringLiteral("Bob Ek: bob.png (not in the photo folder)"));
    }
    const QByteArray written = readFile(path);
    QVERIFY2(written.startsWith(expectedStart), written.left(60).constData());
    // 2 cards for export all, 1 for the selected contact, 0 for CSV.
    QCOMPARE(written.count("BEGIN:VCARD"), cards);
    // Only export all includes Ann Lee, who is row 0.
    QCOMPARE(written.contains("FN:Ann Lee"), cards == 2);
    QCOMPARE(written.contains("\r\nPHOTO:data:image/png;base64,"), cards > 0 && photoThere);
    // Neither the group nor others may read the exported file; masking both bits must leave
    // nothing set.
    QCOMPARE(QFile::permissions(path) & (QFileDevice::ReadOther | QFileDevice::ReadGroup),
             QFileDevice::Permissions());
    QCOMPARE(QGuiApplication::overrideCursor(), nullptr); // the busy pointer gone
}

void ExchangeWindowTest::refusesToExportAContactRemovedElsewhere_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("elsewhere");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<QString>("listed"); // alone, once the list is read again
    // Run on the database behind the window's back, after it has read the book.
    const QString removed = QStringLiteral("DELETE FROM tblYou WHERE NAME = 'Ann Lee'");
    const QString gone = QStringLiteral("The contact is no longer in the database.");
    QTest::newRow("removed, vCard") << "ann.vcf" << removed << gone << "Bob Ek";
    QTest::newRow("removed, CSV") << "ann.csv" << removed << gone << "Bob Ek";
    // The next contact added there takes the ID the selected one had.
    QTest::newRow("replaced, vCard")
        << "ann.vcf"
        << "DELETE FROM tblYou; INSERT INTO tblYou (NAME, CONTACT) VALUES ('Cy Orr', '3')"
        << "Ann Lee was changed by another program since the list showed it."
        << "Cy Orr";
}

// Another program removed the selected contact after the window read the
// book: an empty file, or another contact's card, would pass for the export.
void ExchangeWindowTest::refusesToExportAContactRemovedElsewhere()
{
    QFETCH(QString, fileName);
    QFETCH(QString, elsewhere);
    QFETCH(QString, reason);
    QFETCH(QString, listed);
    // No row is selected here; the expected reason names Ann Lee, the first row, as the contact
    // being exported.
    RunningApp app({contact(QStringLiteral("Ann Lee"), QStringLiteral("1")),
                    contact(QStringLiteral("Bob Ek"), QStringLiteral("2"))});
    app.folder.execute(elsewhere);
    const QString path = QDir(app.folder.path()).filePath(fileName);
    app.fakes.files.nextSavePaths = {path};
    // Starts true, so the check below also fails if no box ever opens.
    bool busyUnderTheBox = true;
    // Runs while the fake box is open and records whether the busy pointer is still set; the error
    // has to appear only after the pointer is restored.
    app.fakes.messages.setWhileOpen(
        [&] { busyUnderTheBox = QGuiApplication::overrideCursor() != nullptr; });
    trigger(app, "exportSelectedAction");
    QVERIFY(!busyUnderTheBox);
    // The message is the path, a blank line, then the row's reason.
    QCOMPARE(app.boxTexts(), QStringList{"The contacts could not be exported to " +
                                         QDir::toNativeSeparators(path) + ".\n\n" + reason});
    // A refused export leaves no file behind.
    QVERIFY(!QFile::exists(path));
    // After the refusal the list is read again and shows only the one contact still stored.
    QCOMPARE(app.find<QTableView>("DataGrid1")->model()->rowCount(), 1);
    QCOMPARE(app.shownContact().name, listed);
}

void ExchangeWindowTest::exportsAloneOnlyAContactItsIdNames_data()
{
    QTest::addColumn<QString>("id"); // as SQL
    QTest::addColumn<QString>("said");
    // A whole-number ID, so the contact can be found and exported alone.
    QTest::newRow("an ID of its own") << "7" << QString();
    QTest::newRow("no ID") << "NULL"
                           << "The selected contact cannot be found by its ID in this table, which "
                              "another program made: its ID is missing or not a whole number, or "
                              "another program removed the contact. Export all contacts instead.";
    // A text ID. Only part of the message is given, because it is matched with contains below.
    QTest::newRow("text for an ID") << "'a7'"
                                    << "its ID is missing or not a whole number";
}

// A table another program made need not key its contacts by their IDs.
void ExchangeWindowTest::exportsAloneOnlyAContactItsIdNames()
{
    QFETCH(QString, id);
    QFETCH(QString, said);
    RunningApp app;
    // The contact table is rebuilt from kColumnsWithoutIdKey; the rows below put NULL or text in
    // its ID column.
    app.folder.replaceContactTable(kColumnsWithoutIdKey);
    app.folder.execute("INSERT INTO tblYou (ID, NAME, CONTACT) VALUES (" + id + ", 'Ann', '1')");
    // Refresh, so the window reads the row added behind it.
    app.click("cmdRefresh");
    app.settle();
    const QString path = QDir(app.folder.path()).filePath(QStringLiteral("ann.vcf"));
    app.fakes.files.nextSavePaths = {path};
    trigger(app, "exportSelectedAction");
    const QStringList boxes = app.boxTexts();
    // An empty said means success: no box, and one card for Ann in the file.
    QCOMPARE(boxes.size(), said.isEmpty() ? 0 : 1);
    if (!said.isEmpty()) {
        QVERIFY2(boxes[0].contains(said), qPrintable(boxes[0]));
    }
    QCOMPARE(readFile(path).count("FN:Ann\r\n"), said.isEmpty() ? 1 : 0);
    // The row stays listed whether or not the export was refused.
    QCOMPARE(app.find<QTableView>("DataGrid1")->model()->rowCount(), 1);
}

// Supplies main(), which creates the application and runs each slot. Slots defined below it still
// belong to the class, because the class declares them all above.
QTEST_MAIN(ExchangeWindowTest)
void ExchangeWindowTest::aNameWithoutSuffixTakesTheTypeChosen_data()
{
    QTest::addColumn<bool>("csvChosen");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("existing");
    QTest::addColumn<int>("answer"); // to the question whether to replace it
    QTest::addColumn<QString>("chosen");
    // NoButton marks the rows where no replace question is expected.
    const int none = QMessageBox::NoButton;
    // The first type in the list, vCard, is chosen; with no suffix typed the name gets .vcf.
    QTest::newRow("vCard, no suffix") << false << "friends" << QString() << none << "friends.vcf";
    QTest::newRow("CSV, no suffix") << true << "friends" << QString() << none << "friends.csv";
    // A typed suffix wins over the chosen type.
    QTest::newRow("CSV, a suffix typed")
        << true << "friends.vcf" << QString() << none << "friends.vcf";
    // Even a suffix that neither type uses is kept as typed.
    QTest::newRow("vCard, another suffix typed")
        << false << "friends.txt" << QString() << none << "friends.txt";
    // friends.csv already exists; answering No to the replace question makes the dialog return no
    // path.
    QTest::newRow("CSV, no suffix, that file kept")
        << true << "friends"
        << "friends.csv" << int(QMessageBox::No) << QString();
    QTest::newRow("CSV, no suffix, that file replaced")
        << true << "friends"
        << "friends.csv" << int(QMessageBox::Yes) << "friends.csv";
}

// The real save dialog, driven as a user would: the type chosen in its list,
// then a name typed. The format follows the suffix of the name it gives, and
// a file of that name is never replaced unasked.
void ExchangeWindowTest::aNameWithoutSuffixTakesTheTypeChosen()
{
    QFETCH(bool, csvChosen);
    QFETCH(QString, typed);
    QFETCH(QString, existing);
    QFETCH(int, answer);
    QFETCH(QString, chosen);
    // A fresh folder serves as home, so the dialog starts in it and no file of the user's is ever
    // at risk.
    const QTemporaryDir folder;
    const auto homeBack = homeAt(folder.path()); // where the dialog starts
    if (!existing.isEmpty()) {
        writeFile(QDir(folder.path()).filePath(existing), "kept");
    }
    // The dialog is modal and blocks inside saveContactsFile below. A zero timer fires once the
    // dialog's own event loop runs, when the dialog is the active modal widget.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        // Down moves the type list from its first entry to the second, which the CSV rows take to
        // be CSV.
        if (csvChosen) {
            QTest::keyClick(dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo")),
                            Qt::Key_Down);
        }
        // fileTypeCombo and fileNameEdit are the object names of the widget-based QFileDialog's
        // own controls; Return accepts the typed name.
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        name->setText(typed);
        QTest::keyClick(name, Qt::Key_Return);
    });
    QStringList asked;
    // The replace question opens while the dialog is accepting, so a repeating timer polls every
    // 10 ms for a message box and clicks the answer. Rows that expect no question would answer No,
    // and any question that does come still shows up in asked.
    QTimer answering;
    connect(&answering, &QTimer::timeout, this, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            asked.append(box->text());
            box->button(answer == QMessageBox::NoButton ? QMessageBox::No
                                                        : QMessageBox::StandardButton(answer))
                ->click();
        }
    });
    answering.start(10);
    // Uses the real file service, not the fakes, with contacts.vcf as the suggested name.
    const QString path = productionServices().files->saveContactsFile(nullptr, "contacts.vcf");
    // Only the file name is compared, since the folder is the temporary home.
    QCOMPARE(path.isEmpty() ? QString() : QFileInfo(path).fileName(), chosen);
    QCOMPARE(asked, answer == QMessageBox::NoButton
                        ? QStringList()
                        : QStringList{existing + " already exists.\nDo you want to replace it?"});
}

// The real dialogs, as a user meets them: each opens where a file of its
// kind was last chosen, else in the user's folder for such files, never in
// the working directory (the application folder, when Norvane is started
// from a file manager). The two that open files only read: their own rename,
// delete and new folder are out of reach there.
void ExchangeWindowTest::dialogsOpenWhereSuchFilesWereLastChosen()
{
    const QTemporaryDir home;
    const auto homeBack = homeAt(home.path());
    const QDir at(home.path());
    for (const char* folder : {"app", "Pictures", "trip", "cards"}) {
        QVERIFY(at.mkpath(QLatin1String(folder)));
    }
    writeFile(at.filePath("trip/beach.png"), "picture");
    writeFile(at.filePath("cards/friends.vcf"), kTwoCardsAndABrokenOne);
    // Puts the working directory back however the test ends.
    const auto workBack = qScopeGuard([work = QDir::currentPath()] { QDir::setCurrent(work); });
    // The working directory is app, a folder no step expects a dialog to open in.
    QDir::setCurrent(at.filePath("app"));
    FileDialogService& files = *productionServices().files;

    // One opening of a dialog: which dialog, a folder removed first (empty for none), the folder
    // it must open in relative to home (empty for home itself), and the file picked.
    struct Step
    {
        const char* dialog;
        const char* removedBefore; // a folder gone before the dialog opens
        const char* opensIn;
        const char* chosen; // nothing: cancelled
    };
    // Trace: the photo dialog opens in Pictures, a cancel remembers nothing, then a pick in trip
    // makes it open in trip. Import starts in home and picks in cards, and export then opens in
    // cards. Photos stay in trip until trip is removed (Pictures), then Pictures is removed
    // (home). Import finally opens in cards, where export last chose.
    const Step steps[] = {
        {"photo", "", "Pictures", ""},
        {"photo", "", "Pictures", "trip/beach.png"},
        {"photo", "", "trip", ""},
        {"import", "", "", "cards/friends.vcf"},
        {"export", "", "cards", "cards/all.vcf"},
        {"photo", "", "trip", ""},
        {"photo", "trip", "Pictures", ""},
        {"photo", "Pictures", "", ""},
        {"import", "", "cards", ""},
    };
    for (const Step& step : steps) {
        const QString dialog = QLatin1String(step.dialog);
        if (*step.removedBefore) {
            QVERIFY(QDir(at.filePath(QLatin1String(step.removedBefore))).removeRecursively());
        }
        // The full path to type, or empty to cancel the dialog.
        const QString chosen = *step.chosen ? at.filePath(QLatin1String(step.chosen)) : QString();
        QString openedIn;
        bool readOnly = false;
        QString nameFilledIn;
        QString pictures;
        // Runs inside each dialog's own loop and records what it showed before answering.
        QTimer::singleShot(0, [&] {
            auto* shown = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            QVERIFY(shown);
            openedIn = shown->directory().absolutePath();
            readOnly = shown->testOption(QFileDialog::ReadOnly);
            // For the save dialog this is the suggested name, already placed in the start folder.
            nameFilledIn = shown->selectedFiles().value(0);
            pictures = shown->nameFilters().value(0);
            if (chosen.isEmpty()) {
                shown->reject();
            } else {
                auto* name = shown->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
                name->setText(chosen);
                QTest::keyClick(name, Qt::Key_Return);
            }
        });
        // Each call blocks until the timer above answers; import gives a list, whose first entry
        // is empty on cancel.
        const QString given = dialog == u"photo"    ? files.openFile(nullptr)
                              : dialog == u"import" ? files.openContactFiles(nullptr).value(0)
                                                    : files.saveContactsFile(nullptr, "all.vcf");
        // cleanPath makes home itself (the empty opensIn) and the subfolders match the absolute
        // path the dialog reports.
        const QString where = QDir::cleanPath(at.filePath(QLatin1String(step.opensIn)));
        // The dialog kind is put on both sides, so a failure shows which dialog opened in the
        // wrong place.
        QCOMPARE(QString(dialog + u' ' + openedIn), QString(dialog + u' ' + where));
        // Only the export dialog may offer rename, delete and new folder.
        QCOMPARE(readOnly, dialog != u"export");
        if (dialog == u"photo") { // pictures as saved from the web and by scanners too
            QVERIFY(pictures.contains("*.webp") && pictures.contains("*.tiff"));
        }
        if (dialog == u"export") {
            // Export's suggested name sits in the folder the dialog opens in.
            QCOMPARE(nameFilledIn, QDir(where).filePath("all.vcf"));
        }
        // Each service returns exactly the path typed, or an empty string when cancelled.
        QCOMPARE(given, chosen);
    }
}

void ExchangeWindowTest::asksBeforeAnImportGivesContactsOtherValues_data()
{
    QTest::addColumn<QString>("first");     // the first contact's name
    QTest::addColumn<int>("changed");       // of the twelve contacts, edited since the export
    QTest::addColumn<int>("answer");        // to the question, if it comes
    QTest::addColumn<QString>("asked");     // the names the question gives
    QTest::addColumn<int>("numberOfFirst"); // the first contact's number afterwards
    QTest::addColumn<QString>("report");
    // BoxAnswer values are stored as ints in the column.
    const int yes = int(BoxAnswer::Yes);
    const int no = int(BoxAnswer::No);
    // The question names ten contacts and counts the rest: 12 − 10 = 2 more.
    const QString twelve = "P1, P2, P3, P4, P5, P6, P7, P8, P9, P10 and 2 more";
    // Yes gives the twelve their exported numbers back, so P1 has 1 again; New One is the 1
    // imported.
    QTest::newRow("all edited, replaced")
        << "P1" << 12 << yes << twelve << 1 << "Contacts imported: 1, updated: 12, skipped: 0.";
    // No keeps all twelve as edited, so P1 keeps 91 (9 put before 1) and all twelve cards count as
    // skipped.
    QTest::newRow("all edited, kept")
        << "P1" << 12 << no << twelve << 91 << "Contacts imported: 1, updated: 0, skipped: 12.";
    // Only P1 is named. The eleven unchanged cards equal the book and are skipped along with the
    // kept P1: 12 in all.
    QTest::newRow("one edited, kept")
        << "P1" << 1 << no << "P1" << 91 << "Contacts imported: 1, updated: 0, skipped: 12.";
    // The line break is shown as a comma and space, and the name is cut to 40 characters: "Ann,
    // Lee " is 9, plus 31 x's, then an ellipsis.
    QTest::newRow("one edited, its long name of two lines listed as the list shows it")
        << "Ann\nLee " + QString(40, u'x') << 1 << no << "Ann, Lee " + QString(31, u'x') + u'\u2026'
        << 91 << "Contacts imported: 1, updated: 0, skipped: 12.";
    // No card differs from the book, so nothing is asked, the twelve are skipped and P1 keeps 1.
    QTest::newRow("none edited: nothing to ask")
        << "P1" << 0 << no << QString() << 1 << "Contacts imported: 1, updated: 0, skipped: 12.";
}

// An export imported again after edits would undo them: the window asks
// first, and No imports only the contacts the book does not have.
void ExchangeWindowTest::asksBeforeAnImportGivesContactsOtherValues()
{
    QFETCH(QString, first);
    QFETCH(int, changed);
    QFETCH(int, answer);
    QFETCH(QString, asked);
    QFETCH(int, numberOfFirst);
    QFETCH(QString, report);
    QList<Contact> twelve;
    for (int i = 1; i <= 12; ++i) {
        // Contact i gets the number i; only the first one's name comes from the row.
        twelve.append(contact(i == 1 ? first : "P" + QString::number(i), QString::number(i)));
    }
    RunningApp app(twelve);
    const QString file = QDir(app.folder.path()).filePath("older.vcf");
    QString reason;
    // Opens the window's own database directly to export the twelve as they are now.
    const auto db = Database::open(app.folder.databasePath(), databasePassword(), reason);
    QVERIFY(exportContactsToFile(*db, app.folder.photoPath({}), ExportFormat::VCard4, file).ok());
    // Puts 9 before the number of each contact whose ID is at most changed, so with 1 the number 1
    // becomes 91; with 0 nothing changes.
    QVERIFY(db->execute(QByteArray("UPDATE tblYou SET CONTACT = '9' || CONTACT WHERE ID <= " +
                                   QByteArray::number(changed))
                            .constData())
                .ok());
    // A card the book lacks is appended, so every row imports exactly one contact.
    QFile cards(file);
    QVERIFY(cards.open(QIODevice::Append));
    cards.write("BEGIN:VCARD\r\nVERSION:4.0\r\nFN:New One\r\nTEL:5\r\nEND:VCARD\r\n");
    cards.close();
    // The answer to the question; when changed is 0 no question comes and the answer goes unused.
    app.fakes.messages.setNextAnswer(BoxAnswer(answer));
    app.fakes.files.nextContactFiles = {{file}};
    trigger(app, "importContactsAction");
    QStringList boxes;
    for (const AskedBox& box : app.fakes.messages.asked) {
        boxes.append(box.text);
    }
    const QString question =
        QString::number(changed) +
        " contact(s) of the book would take other values from the import: " + asked +
        ".\n\nReplace their values? No keeps them as they are and imports the other contacts.";
    // The question, when asked, comes before the report.
    QCOMPARE(boxes, changed ? QStringList({question, report}) : QStringList({report}));
    const QList<Contact> stored = app.folder.stored();
    // The twelve plus New One make 13.
    QCOMPARE(stored.size(), 13);
    QCOMPARE(stored.first().contact, QString::number(numberOfFirst));
    QCOMPARE(stored.last().name, QStringLiteral("New One"));
}

#include "tst_exchange_window.moc"
