// The contact store on real encrypted files: connection text, opening,
// loading, writing by ID, and the in-memory search.
#include "contacts/contact_store.h"
#include "data/connection_text.h"
#include "data/contact_sql.h"
#include "data/data_control.h"
#include "data/database.h"
#include "data/record_set.h"
#include "support/test_folder.h"
#include "widgets/contact_table_model.h"

#include <QAbstractItemModelTester>
#include <QFile>
#include <QSignalSpy>
#include <QTest>
#include <sqlite3.h>

using namespace norvane;
using namespace norvane::testing;

namespace {

// Tests the contact store end to end: connection texts are built and parsed, encrypted store files
// are opened through connectSequence into a DataControl, and its RecordSet is loaded, written by
// ID and searched in memory. Each store test makes its own TestFolder, connects, acts, and then
// reads the file back through TestFolder::stored, so a check sees what reached disk and not only
// what the RecordSet holds. Writes go through updateCurrentContact, registerContact and
// removeCurrentContact, which act on the RecordSet's current row, so tests call moveTo before
// them. searchContacts narrows the loaded RecordSet, and ContactTableModel shows it; model tests
// can also fill a RecordSet directly with reset and no database. names collects the name column of
// whatever rows a RecordSet holds at the time.
QStringList names(RecordSet& records)
{
    QStringList result;
    // Reads rows 0 to rowCount()-1 in their present order, so after searchContacts the list holds
    // only the rows the search left, in table order; an empty RecordSet gives an empty list.
    for (int i = 0; i < records.rowCount(); ++i) {
        result.append(records.row(i).name);
    }
    return result;
}

} // namespace

// Each private slot is one Qt Test case; a slot ending in _data fills a table, and the slot of the
// same name without it runs once per row, taking the values with QFETCH.
class StoreTest : public QObject
{
    Q_OBJECT

private slots:
    void buildsTheExactConnectionText();
    void parsesConnectionTexts_data();
    void parsesConnectionTexts();
    void refusesBrokenConnectionTexts_data();
    void refusesBrokenConnectionTexts();

    void opensWithTheRightPasswordOnly();
    void failsToConnectWithAReason_data();
    void failsToConnectWithAReason();
    void loadsAnEmptyTable();
    void loadsManyRowsInTableOrder();
    void keepsNoContactTextInClear();

    void setsFieldsByNameInAnyLetterCase();
    void addsUpdatesAndDeletesByIdOnly();
    void storesAwkwardTextExactly();
    void reportsAWriteTheStoreRefuses();
    void changesOnlyATableThatKeepsWhatIsWritten_data();
    void changesOnlyATableThatKeepsWhatIsWritten();

    void filtersLiterallyWithoutRegardToCaseOrAccents_data();
    void filtersLiterallyWithoutRegardToCaseOrAccents();
    void narrowsAndWidensAsTheTextChanges();
    void modelFollowsTheRecordSet();
    void modelShowsAValueOfSeveralLinesOnOne_data();
    void modelShowsAValueOfSeveralLinesOnOne();
    void findsTheRowsTypedIntoTheGridAsQtDoes_data();
    void findsTheRowsTypedIntoTheGridAsQtDoes();
    void searchesALargeTableLikeASmallOne();
};

void StoreTest::buildsTheExactConnectionText()
{
    // The whole text must match character for character: the provider key, then the data source in
    // double quotes, with a backslash before the file name, then the password key with its value
    // appended unquoted. Any change to the order of keys, to the quoting or to the separator
    // breaks this.
    QCOMPARE(
        buildConnectionText(QStringLiteral("/opt/norvane")),
        QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=\"/opt/norvane\\dbVesk.mdb\";"
                       "Jet OLEDB:database password=") +
            QString::fromUtf8("\xC2\xA5\xC2\xB6\xC2\xA2\xC3\x9E\xC2\xBF\xC3\xB0\xC2\xA7"));
}

void StoreTest::parsesConnectionTexts_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("expectedPath");
    // Each folder holds characters that mean something in a connection text: semicolons, equals
    // signs, quotes, or the names of keys. The parser must keep them inside the quoted data source
    // and must not read them as new keys. The text joins the file name with a backslash, but the
    // expected path uses a slash, so dataSourcePath must give back the slash form.
    QTest::newRow("plain") << "/home/ann/Norvane"
                           << "/home/ann/Norvane/dbVesk.mdb";
    QTest::newRow("semicolon in folder") << "/tmp/a;b"
                                         << "/tmp/a;b/dbVesk.mdb";
    QTest::newRow("equals and spaces") << "/tmp/x = y/Data Source"
                                       << "/tmp/x = y/Data Source/dbVesk.mdb";
    QTest::newRow("non-Latin") << QString::fromUtf8("/tmp/Книга")
                               << QString::fromUtf8("/tmp/Книга/dbVesk.mdb");
    QTest::newRow("a folder naming another data source") << "/tmp/x;Data Source=/other"
                                                         << "/tmp/x;Data Source=/other/dbVesk.mdb";
    QTest::newRow("quotes") << "/tmp/\"q\";'s'"
                            << "/tmp/\"q\";'s'/dbVesk.mdb";
    QTest::newRow("password key in folder") << "/tmp/a;Jet OLEDB:database password=x"
                                            << "/tmp/a;Jet OLEDB:database password=x/dbVesk.mdb";
}

void StoreTest::parsesConnectionTexts()
{
    QFETCH(QString, folder);
    QFETCH(QString, expectedPath);
    ConnectionParts parts;
    // Builds a text, then parses it back; parsing must succeed and return the same provider,
    // folder and password that went in.
    QVERIFY(parseConnectionText(buildConnectionText(folder), parts).ok());
    QCOMPARE(parts.provider, kProvider);
    QCOMPARE(dataSourcePath(parts.dataSource), expectedPath);
    QCOMPARE(parts.password, databasePassword());
}

void StoreTest::refusesBrokenConnectionTexts_data()
{
    QTest::addColumn<QString>("text");
    // Each row breaks one rule: empty text, an unknown provider, no data source, a first key other
    // than the provider, an unclosed quote, and characters right after a closing quote.
    QTest::newRow("empty") << "";
    QTest::newRow("unknown provider") << "Provider=SQLOLEDB;Data Source=/tmp\\dbVesk.mdb";
    QTest::newRow("no data source")
        << "Provider=Microsoft.Jet.OLEDB.4.0;Jet OLEDB:database password=x";
    QTest::newRow("unknown first key") << "Server=x;Provider=Microsoft.Jet.OLEDB.4.0";
    QTest::newRow("unclosed quote") << "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=\"/tmp\\x";
    QTest::newRow("text after a quote")
        << "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=\"/tmp\"x\\dbVesk.mdb";
}

void StoreTest::refusesBrokenConnectionTexts()
{
    QFETCH(QString, text);
    ConnectionParts parts;
    const Status status = parseConnectionText(text, parts);
    QVERIFY(!status.ok());
    // A refusal must carry a reason the user can read, not just a failed status.
    QVERIFY(!status.reason().isEmpty());
}

void StoreTest::opensWithTheRightPasswordOnly()
{
    TestFolder folder;
    QString reason;
    // The same file opens with the right password and fails with a wrong one, and the reason must
    // mention the password; create fails when the file already exists, so it does not overwrite a
    // store.
    QVERIFY(Database::open(folder.databasePath(), databasePassword(), reason));
    QVERIFY(!Database::open(folder.databasePath(), QStringLiteral("wrong"), reason));
    QVERIFY2(reason.contains(QLatin1String("password")), qPrintable(reason));
    QVERIFY(!Database::create(folder.databasePath(), databasePassword(), reason));
}

void StoreTest::failsToConnectWithAReason_data()
{
    QTest::addColumn<QString>("setup");
    QTest::newRow("missing file") << "missing";
    QTest::newRow("missing table") << "no table";
    QTest::newRow("plain SQLite file") << "plain";
    QTest::newRow("folder in its place") << "folder";
    QTest::newRow("empty file") << "empty";
}

void StoreTest::failsToConnectWithAReason()
{
    QFETCH(QString, setup);
    // The false argument starts the folder without a usable store file; the missing-file row adds
    // nothing and relies on that.
    TestFolder folder(false);
    const QString path = databaseFile(folder.path());
    QString reason;
    // Each setup leaves something the connect sequence must reject: an encrypted store with no
    // contact table, an unencrypted SQLite file, a directory where the file should be, or a file
    // of zero bytes.
    if (setup == QLatin1String("no table")) {
        QVERIFY(Database::create(path, databasePassword(), reason));
    } else if (setup == QLatin1String("plain")) {
        sqlite3* plain = nullptr;
        QCOMPARE(sqlite3_open(QFile::encodeName(path).constData(), &plain), SQLITE_OK);
        // The plain file does have tblYou, so the refusal must come from the file not being a
        // store that opens with the password, not from its schema.
        QCOMPARE(sqlite3_exec(plain, "CREATE TABLE tblYou(ID INTEGER PRIMARY KEY, NAME TEXT)",
                              nullptr, nullptr, nullptr),
                 SQLITE_OK);
        sqlite3_close(plain);
    } else if (setup == QLatin1String("folder")) {
        QVERIFY(QDir(folder.path()).mkdir(kDatabaseFileName));
    } else if (setup == QLatin1String("empty")) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    DataControl control;
    const Status status = connectSequence(control, folder.path());
    QVERIFY(!status.ok());
    QVERIFY(!status.reason().isEmpty());
    // The reason must not leak the password. The control must end with no rows and no database, so
    // a failed connect leaves nothing half-open.
    QVERIFY(!status.reason().contains(databasePassword()));
    QCOMPARE(control.recordSet()->rowCount(), 0);
    QVERIFY(!control.database());
}

void StoreTest::loadsAnEmptyTable()
{
    TestFolder folder;
    DataControl control;
    QVERIFY(connectSequence(control, folder.path()).ok());
    QCOMPARE(control.recordSet()->rowCount(), 0);
    // With no rows there is no current record, shown as -1; once rows load, the current row is 0.
    QCOMPARE(control.recordSet()->currentRow(), -1);
    QCOMPARE(control.recordSource(), QStringLiteral("Select * from tblYou"));
}

// Values of every length from empty to thousands of characters, so that the
// column buffers grow many times during the load; every row comes back whole.
void StoreTest::loadsManyRowsInTableOrder()
{
    TestFolder folder;
    std::vector<Contact> many;
    for (int i = 0; i < 500; ++i) {
        // The lengths are spread out of order over 0 to 6999 so buffers both grow and get reused.
        // For example, i=0 gives 0, i=1 gives 397, and i=18 gives 7146 mod 7000 = 146. The third
        // value is empty when i is a multiple of 3 and half the length otherwise, and the last
        // value has i characters.
        const int length = (i * 397) % 7000;
        many.push_back(contact(QStringLiteral("Person %1 ").arg(i) + QString(length, QChar(u'é')),
                               QString::number(5550000 + i), QString(i % 3 ? length / 2 : 0, u'a'),
                               {}, QString(i, u'z')));
    }
    QVERIFY(importContacts(folder.path(), many).ok());
    DataControl control;
    QVERIFY(connectSequence(control, folder.path()).ok());
    RecordSet& records = *control.recordSet();
    QCOMPARE(records.rowCount(), 500);
    QCOMPARE(records.currentRow(), 0);
    for (int i = 0; i < 500; ++i) {
        // The store assigns IDs on import, so each ID is copied from the loaded row before the
        // whole contact is compared; row i must be the i-th imported contact.
        many[static_cast<std::size_t>(i)].id = records.id(i);
        QCOMPARE(records.row(i), many[static_cast<std::size_t>(i)]);
    }
    // Columns come back in table order with ID first; the model uses these same names as its
    // headers.
    QCOMPARE(records.columnNames(),
             QStringList({"ID", "NAME", "ADDRESS", "CONTACT", "EMAIL", "COMPANY", "PROFILE"}));
}

void StoreTest::keepsNoContactTextInClear()
{
    TestFolder folder;
    // After a contact is written, the raw bytes of the file must not contain its name or number
    // and must not begin with SQLite's plain header, so page contents are encrypted. The
    // write-ahead file is checked only when it exists.
    folder.add({contact(QStringLiteral("Philippa Quennell"), QStringLiteral("07700900123"))});
    QFile file(folder.databasePath());
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    QVERIFY(!bytes.contains("Philippa"));
    QVERIFY(!bytes.contains("07700900123"));
    QVERIFY(!bytes.startsWith("SQLite format 3"));
    QFile wal(folder.databasePath() + QStringLiteral("-wal"));
    if (wal.open(QIODevice::ReadOnly)) {
        QVERIFY(!wal.readAll().contains("Philippa"));
    }
}

void StoreTest::setsFieldsByNameInAnyLetterCase()
{
    TestFolder folder;
    DataControl control;
    QVERIFY(connectSequence(control, folder.path()).ok());
    RecordSet& records = *control.recordSet();
    // addNew starts an unsaved record. setField finds a column by name in any letter case, refuses
    // a name the table lacks, and refuses ID because the store assigns it. update then writes the
    // record.
    records.addNew();
    QVERIFY(records.setField(u"Name", QStringLiteral("Ann")).ok());
    QVERIFY(records.setField(u"contact", QStringLiteral("555")).ok());
    QVERIFY(records.setField(u"eMail", QStringLiteral("ann@example.com")).ok());
    QVERIFY(!records.setField(u"PHONE", QStringLiteral("1")).ok());
    QVERIFY(!records.setField(u"id", QStringLiteral("7")).ok());
    QVERIFY(records.update().ok());
    const QList<Contact> stored = folder.stored();
    QCOMPARE(stored.size(), 1);
    QCOMPARE(stored[0].name, QStringLiteral("Ann"));
    QCOMPARE(stored[0].contact, QStringLiteral("555"));
    QCOMPARE(stored[0].email, QStringLiteral("ann@example.com"));
    // A field that was never set reads back empty.
    QCOMPARE(stored[0].address, QString());
}

void StoreTest::addsUpdatesAndDeletesByIdOnly()
{
    TestFolder folder;
    // Two contacts share the name "Ann", so edits and removals must find the row by ID; a match by
    // name would touch both.
    const QList<Contact> added =
        folder.add({contact("Ann", "111"), contact("Ann", "222"), contact("Bob", "333")});
    DataControl control;
    QVERIFY(connectSequence(control, folder.path()).ok());
    RecordSet& records = *control.recordSet();

    // Row 1 is the second "Ann": it is edited and then removed. The first one must come back
    // exactly as added, without the new address, which shows the edit reached only the row with
    // its ID.
    records.moveTo(1);
    Contact edited = *records.current();
    edited.address = QStringLiteral("New Street 1");
    QVERIFY(updateCurrentContact(control, *records.current(), edited).ok());

    records.moveTo(1);
    QString photoReason;
    QVERIFY(removeCurrentContact(control, folder.path(), photoReason).ok());
    // An empty photo reason means removing the contact raised no problem with a photo.
    QVERIFY(photoReason.isEmpty());

    const QList<Contact> stored = folder.stored();
    QCOMPARE(stored.size(), 2);
    QCOMPARE(stored[0], added[0]);
    QCOMPARE(stored[1], added[2]);
}

void StoreTest::storesAwkwardTextExactly()
{
    TestFolder folder;
    // The texts hold quotes, the percent, underscore and star wildcards, a backslash, a text that
    // reads as SQL, non-ASCII letters with a combining mark and an emoji, an embedded NUL and
    // control characters. Each must be stored and read back whole, including what follows the NUL.
    const QString awkward[] = {
        QStringLiteral("O'Brien \"Bud\" 100% _x_ *"),
        QStringLiteral("back\\slash; DROP TABLE tblYou;--"),
        QString::fromUtf8("\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D e\xCC\x81 \xF0\x9F\x98\x80"),
        QString(QStringLiteral("nul")) + QChar(0) + QStringLiteral("inside\t\x01"),
        QString::fromUtf8("\xE5\xBC\xA0\xE4\xBC\x9F")};
    QList<Contact> contacts;
    for (const QString& text : awkward) {
        // The same text goes into six fields, so a field that quotes or cuts text differently from
        // the others shows up in the comparison.
        contacts.append(contact(text, text, text, text, text, text));
    }
    folder.add(contacts);
    const QList<Contact> stored = folder.stored();
    QCOMPARE(stored.size(), contacts.size());
    for (int i = 0; i < stored.size(); ++i) {
        // IDs come from the store, so they are copied in before the contacts are compared field by
        // field.
        contacts[i].id = stored[i].id;
        QCOMPARE(stored[i], contacts[i]);
    }
}

void StoreTest::changesOnlyATableThatKeepsWhatIsWritten_data()
{
    // The two column definitions are pasted into a CREATE TABLE. When refusal is not empty, it is
    // the text every refused write's reason must start with.
    QTest::addColumn<QByteArray>("idColumn");
    QTest::addColumn<QByteArray>("numberColumn");
    QTest::addColumn<QString>("refusal"); // empty: the table takes every change
    const QString noKey = QStringLiteral("The contact table was made by another program: its "
                                         "ID column is not its INTEGER PRIMARY KEY");
    // The accepted rows use an ID declared exactly INTEGER PRIMARY KEY, in any case, and a number
    // column of text affinity or of no type. In SQLite, only INTEGER PRIMARY KEY makes ID the row
    // key, so INT PRIMARY KEY, UNIQUE, a TEXT key and a two-column key are all refused. A number
    // column declared INTEGER, or MEMO (which SQLite gives numeric affinity), is refused too, and
    // the reason names the column as declared, Contact included.
    QTest::newRow("as Norvane makes it")
        << QByteArray("ID INTEGER PRIMARY KEY") << QByteArray("CONTACT TEXT") << QString();
    QTest::newRow("in small letters, a text kind of its own")
        << QByteArray("id integer primary key") << QByteArray("contact varchar(40)") << QString();
    QTest::newRow("a number column of no type")
        << QByteArray("ID INTEGER PRIMARY KEY") << QByteArray("CONTACT") << QString();
    QTest::newRow("no key") << QByteArray("ID INTEGER") << QByteArray("CONTACT TEXT") << noKey;
    QTest::newRow("unique") << QByteArray("ID INTEGER UNIQUE") << QByteArray("CONTACT TEXT")
                            << noKey;
    QTest::newRow("INT PRIMARY KEY")
        << QByteArray("ID INT PRIMARY KEY") << QByteArray("CONTACT TEXT") << noKey;
    QTest::newRow("a text key") << QByteArray("ID TEXT PRIMARY KEY") << QByteArray("CONTACT TEXT")
                                << noKey;
    QTest::newRow("a key of two columns")
        << QByteArray("ID INTEGER, PRIMARY KEY (ID, NAME)") << QByteArray("CONTACT TEXT") << noKey;
    QTest::newRow("another column the key") << QByteArray("ID INTEGER, KEPT INTEGER PRIMARY KEY")
                                            << QByteArray("CONTACT TEXT") << noKey;
    QTest::newRow("numbers as integers")
        << QByteArray("ID INTEGER PRIMARY KEY") << QByteArray("CONTACT INTEGER")
        << QStringLiteral("The contact table was made by another program: its column "
                          "CONTACT is declared INTEGER");
    QTest::newRow("numbers in a type the engine does not know")
        << QByteArray("ID INTEGER PRIMARY KEY") << QByteArray("Contact MEMO")
        << QStringLiteral("The contact table was made by another program: its column "
                          "Contact is declared MEMO");
}

// A table made by another program whose ID is not its key may hold two
// contacts of one ID, or some without: a removal by ID took both, and a new
// contact got none. One whose number column is of a numeric kind stores
// 0131 as 131. Such a table is read, and nothing is written to it.
void StoreTest::changesOnlyATableThatKeepsWhatIsWritten()
{
    QFETCH(QByteArray, idColumn);
    QFETCH(QByteArray, numberColumn);
    QFETCH(QString, refusal);
    TestFolder folder;
    // ID is declared last, so the store must find its columns by name, not by position.
    folder.replaceContactTable("NAME TEXT, ADDRESS TEXT, " + numberColumn +
                               ", EMAIL TEXT, COMPANY TEXT, PROFILE TEXT, " + idColumn);
    // The two rows are inserted by plain SQL, not through the store, as another program would
    // write them.
    folder.execute("INSERT INTO tblYou (ID, NAME, CONTACT) VALUES (1, 'Ann', '1'), "
                   "(2, 'Bob', '2')");
    DataControl control;
    QVERIFY(connectSequence(control, folder.path()).ok());
    QCOMPARE(control.recordSet()->rowCount(), 2);
    const QList<Contact> before = folder.stored();
    // Three writes are tried in order: an edit of the current row 0, the registration of a contact
    // numbered "0131", then the removal of row 0 again.
    Contact edited = *control.recordSet()->current();
    edited.name = QStringLiteral("Ann Changed");
    const Status updated = updateCurrentContact(control, *control.recordSet()->current(), edited);
    const Status registered = registerContact(control, folder.path(), contact("Cy", "0131"));
    QString photoReason;
    control.recordSet()->moveTo(0);
    const Status removed = removeCurrentContact(control, folder.path(), photoReason);
    // A table that keeps what is written ends with Bob untouched, the edited row removed, and the
    // new row's number kept as text with its leading zero.
    if (refusal.isEmpty()) {
        QVERIFY(updated.ok() && registered.ok() && removed.ok());
        QStringList left;
        for (const Contact& c : folder.stored()) {
            left.append(c.name + u'|' + c.contact);
        }
        QCOMPARE(left, QStringList({"Bob|2", "Cy|0131"}));
        return;
    }
    // Each of the three writes must fail with the refusal as the start of its reason, and the
    // file's contents must be exactly as they were before.
    for (const Status& refused : {updated, registered, removed}) {
        QVERIFY(!refused.ok());
        QVERIFY2(refused.reason().startsWith(refusal), qPrintable(refused.reason()));
    }
    QCOMPARE(folder.stored(), before);
}

void StoreTest::reportsAWriteTheStoreRefuses()
{
    TestFolder folder;
    folder.add({contact("Ann", "111")});
    DataControl control;
    QVERIFY(connectSequence(control, folder.path()).ok());
    // The lock is held until the function returns. While it is held, an update fails with the
    // locked reason and the in-memory row keeps its old name; removal and registration fail and
    // the row count stays 1. The RecordSet changes only after the store has accepted the write.
    const auto lock = folder.lockForWriting();
    Contact edited = *control.recordSet()->current();
    edited.name = QStringLiteral("Changed");
    const Status updated = updateCurrentContact(control, *control.recordSet()->current(), edited);
    QVERIFY(!updated.ok());
    QVERIFY2(updated.reason().startsWith(QLatin1String("The address book is locked: another "
                                                       "program is changing it")),
             qPrintable(updated.reason()));
    QCOMPARE(control.recordSet()->current()->name, QStringLiteral("Ann"));
    QString photoReason;
    QVERIFY(!removeCurrentContact(control, folder.path(), photoReason).ok());
    QCOMPARE(control.recordSet()->rowCount(), 1);
    QVERIFY(!registerContact(control, folder.path(), contact("Bob", "2")).ok());
    QCOMPARE(control.recordSet()->rowCount(), 1);

    // The book put under another key by another program while open.
    {
        // A second folder is opened, then another connection changes the file's key while the
        // first is still open; the next registration through the first control must fail with a
        // reason about the key.
        TestFolder rekeyed;
        rekeyed.add({contact("Ann", "111")});
        DataControl opened;
        QVERIFY(connectSequence(opened, rekeyed.path()).ok());
        QString why;
        QVERIFY(Database::open(rekeyed.databasePath(), databasePassword(), why)
                    ->rekey(QStringLiteral("another key"))
                    .ok());
        const Status refused = registerContact(opened, rekeyed.path(), contact("Bob", "2"));
        QVERIFY2(refused.reason().startsWith(QLatin1String(
                     "The address book file cannot be read with the key it was opened with")),
                 qPrintable(refused.reason()));
    }

    // A statement the store could not prepare (its table gone under it) is
    // reset, bound and run as any other, and fails with the store's reason.
    QString reason;
    // Opened directly to reach the low-level calls: preparing an insert into a table that does not
    // exist gives a statement that is not valid.
    const auto db = Database::open(folder.databasePath(), databasePassword(), reason);
    QVERIFY2(db, qPrintable(reason));
    Statement unprepared = db->prepare("INSERT INTO tblGone (ID) VALUES (?1)", reason);
    QVERIFY(!unprepared.isValid());
    // reset, bind and runToEnd must still accept the invalid statement; the run fails, and its
    // reason names the missing table.
    unprepared.reset();
    unprepared.bind(1, qint64(1));
    const Status ran = runToEnd(*db, unprepared);
    QVERIFY(!ran.ok());
    QVERIFY2(ran.reason().contains(QLatin1String("tblGone")), qPrintable(ran.reason()));
}

void StoreTest::filtersLiterallyWithoutRegardToCaseOrAccents_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("expected");
    // Expected names are in table order. "ANN" finds "Ann Lee" and "Joanna", which holds "ann"
    // inside it. "99" in the contact column finds "4499" and "5599". "mill" in the address column
    // finds "3 Mill Lane". The star matches nothing because no name holds one.
    const auto name = static_cast<int>(ContactColumn::Name);
    QTest::newRow("case") << name << "ANN" << QStringList{"Ann Lee", "Joanna"};
    QTest::newRow("accent in row") << name << "zoe" << QStringList{QString::fromUtf8("Zo\xC3\xAB")};
    QTest::newRow("accent in text")
        << name << QString::fromUtf8("\xC3\xA1lvaro") << QStringList{"Alvaro"};
    QTest::newRow("apostrophe") << name << "o'b" << QStringList{"O'Brien"};
    QTest::newRow("percent is literal") << name << "%" << QStringList{"100% Ltd"};
    QTest::newRow("underscore is literal") << name << "_" << QStringList{"a_b"};
    QTest::newRow("star is literal") << name << "*" << QStringList{};
    QTest::newRow("space") << name << " " << QStringList{"Ann Lee", "100% Ltd"};
    QTest::newRow("no match") << name << "qqq" << QStringList{};
    QTest::newRow("address") << static_cast<int>(ContactColumn::Address) << "mill"
                             << QStringList{"Joanna"};
    QTest::newRow("contact digits")
        << static_cast<int>(ContactColumn::Contact) << "99" << QStringList{"Alvaro", "O'Brien"};
}

void StoreTest::filtersLiterallyWithoutRegardToCaseOrAccents()
{
    QFETCH(int, column);
    QFETCH(QString, text);
    QFETCH(QStringList, expected);
    TestFolder folder;
    folder.add({contact("Ann Lee", "111"), contact("Joanna", "222", "3 Mill Lane"),
                contact(QString::fromUtf8("Zo\xC3\xAB"), "333"), contact("Alvaro", "4499"),
                contact("O'Brien", "5599"), contact("100% Ltd", "666"), contact("a_b", "777")});
    DataControl control;
    QVERIFY(connectSequence(control, folder.path()).ok());
    // Each search must emit currentChanged exactly once and set the current row to 0 when any row
    // matches, or to -1 when none does.
    QSignalSpy current(control.recordSet(), &RecordSet::currentChanged);
    searchContacts(*control.recordSet(), static_cast<ContactColumn>(column), text);
    QCOMPARE(names(*control.recordSet()), expected);
    QCOMPARE(current.size(), 1);
    QCOMPARE(control.recordSet()->currentRow(), expected.isEmpty() ? -1 : 0);
}

void StoreTest::narrowsAndWidensAsTheTextChanges()
{
    TestFolder folder;
    folder.add(
        {contact("Ann", "1"), contact("Anna", "2"), contact("Dan", "3"), contact("Hannah", "4")});
    DataControl control;
    QVERIFY(connectSequence(control, folder.path()).ok());
    RecordSet& records = *control.recordSet();
    // Every search starts again from the whole table, not from the last result. "a" and "an" keep
    // all four names. "d" after "nn" finds "Dan", which "nn" had left out. Empty text brings back
    // all four rows with the current row 0.
    searchContacts(records, ContactColumn::Name, QStringLiteral("a"));
    QCOMPARE(records.rowCount(), 4);
    searchContacts(records, ContactColumn::Name, QStringLiteral("an"));
    QCOMPARE(records.rowCount(), 4);
    searchContacts(records, ContactColumn::Name, QStringLiteral("ann"));
    QCOMPARE(names(records), QStringList({"Ann", "Anna", "Hannah"}));
    searchContacts(records, ContactColumn::Name, QStringLiteral("nn"));
    QCOMPARE(names(records), QStringList({"Ann", "Anna", "Hannah"}));
    searchContacts(records, ContactColumn::Name, QStringLiteral("d"));
    QCOMPARE(names(records), QStringList({"Dan"}));
    searchContacts(records, ContactColumn::Contact, QStringLiteral("4"));
    QCOMPARE(names(records), QStringList({"Hannah"}));
    searchContacts(records, ContactColumn::Contact, QString());
    QCOMPARE(records.rowCount(), 4);
    QCOMPARE(records.currentRow(), 0);
}

void StoreTest::modelFollowsTheRecordSet()
{
    TestFolder folder;
    folder.add({contact("Ann", "1", "Leith"), contact("Bob", "2")});
    DataControl control;
    // The model is made before connecting, and the tester checks the model's rules through every
    // change. Connecting and searching each reset the model once, so two resets are expected.
    ContactTableModel model(control.recordSet());
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    QVERIFY(connectSequence(control, folder.path()).ok());
    QCOMPARE(model.rowCount(), 2);
    QCOMPARE(model.columnCount(), 7);
    // There are seven columns; the header of column 1 is the NAME column name, taken from the
    // RecordSet.
    QCOMPARE(model.headerData(1, Qt::Horizontal).toString(), QStringLiteral("NAME"));
    QCOMPARE(model.data(model.index(0, static_cast<int>(ContactColumn::Address))).toString(),
             QStringLiteral("Leith"));
    searchContacts(*control.recordSet(), ContactColumn::Name, QStringLiteral("bo"));
    QCOMPARE(model.rowCount(), 1);
    QCOMPARE(model.data(model.index(0, 1)).toString(), QStringLiteral("Bob"));
    QCOMPARE(resets.size(), 2);
}

void StoreTest::modelShowsAValueOfSeveralLinesOnOne_data()
{
    // On display, the lines of a value are joined with ", ", skipping blank lines and a leading
    // line break. The tooltip is the value unchanged while it fits within kLongestShownValue.
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("tooltip");
    const QString twoLines = QStringLiteral("Elm Street\nSpringfield");
    QTest::newRow("two lines") << twoLines << "Elm Street, Springfield" << twoLines;
    QTest::newRow("a line break first") << "\r\nSpringfield"
                                        << "Springfield"
                                        << "\r\nSpringfield";
    const QString numbers = QStringLiteral("0171 555 0199\n\n07700 900123\n");
    QTest::newRow("two numbers and a blank line")
        << numbers << "0171 555 0199, 07700 900123" << numbers;
    // A value longer than is shown: its beginning, in whole characters.
    const QString full(kLongestShownValue, u'a');
    // Say kLongestShownValue is N. "One more", N+1 characters, shows the first N followed by the
    // ellipsis. For the emoji row, N-1 'a's plus a surrogate pair, keeping the first N UTF-16
    // units would split the pair, so only N-1 'a's are kept before the ellipsis. A value that is
    // too long gets that same cut text as its tooltip.
    const QString cut = QString(kLongestShownValue - 1, u'a') + QChar(0x2026);
    QTest::newRow("as long as is shown") << full << full << full;
    QTest::newRow("one more") << full + u'b' << full + QChar(0x2026) << full + QChar(0x2026);
    const QString emojiAcrossTheEnd =
        QString(kLongestShownValue - 1, u'a') + QStringLiteral("\U0001F600");
    QTest::newRow("an emoji across the end") << emojiAcrossTheEnd << cut << cut;
}

// A cell would show only the first line of a value, and nothing but "…" for
// one that starts with a line break; its tooltip shows the value as stored,
// or, when it is too long for that, as much of it as the cell.
void StoreTest::modelShowsAValueOfSeveralLinesOnOne()
{
    QFETCH(QString, stored);
    QFETCH(QString, shown);
    QFETCH(QString, tooltip);
    // The RecordSet is filled with a null database and no column names, so the model is tested
    // without any store file. The second and third contact fields both get the value, and both
    // columns are checked.
    ContactColumns rows;
    rows.append(contact("Ann", stored, stored));
    RecordSet records;
    records.reset(nullptr, {}, std::move(rows));
    ContactTableModel model(&records);
    for (const ContactColumn column : {ContactColumn::Address, ContactColumn::Contact}) {
        const QModelIndex cell = model.index(0, static_cast<int>(column));
        QCOMPARE(model.data(cell, Qt::DisplayRole).toString(), shown);
        QCOMPARE(model.data(cell, Qt::ToolTipRole).toString(), tooltip);
    }
}

void StoreTest::findsTheRowsTypedIntoTheGridAsQtDoes_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("flags");
    QTest::addColumn<int>("hits");
    QTest::addColumn<QList<int>>("rows");
    QTest::addColumn<QString>("searched"); // the search box's text, narrowing the rows first
    // The grid's own flags are starts-with, ignoring case, and wrapping round. A row is the row
    // list expected from the model, counting the rows of the eleven stored names from 0.
    const int wrap = Qt::MatchStartsWith | Qt::MatchWrap; // what the grid asks for
    QTest::newRow("first from the top") << "an" << 0 << wrap << 1 << QList<int>{0} << QString();
    // Matching ignores case and starts at the start row itself, so "AN" from row 2 finds "ANNE" at
    // row 5 first.
    QTest::newRow("first after the start") << "AN" << 2 << wrap << 1 << QList<int>{5} << QString();
    QTest::newRow("all, wrapping round")
        << "an" << 2 << wrap << -1 << QList<int>{5, 7, 8, 10, 0, 1} << QString();
    QTest::newRow("all, not wrapping")
        << "an" << 2 << int(Qt::MatchStartsWith) << -1 << QList<int>{5, 7, 8, 10} << QString();
    // Row 7 holds a byte that is not UTF-8, yet "an" found it above. "ann" from row 6 skips it,
    // because that byte sits between "An" and "n", and wraps round to find rows 8, 10, 0 and 5.
    QTest::newRow("past bytes that are not UTF-8")
        << "ann" << 6 << wrap << -1 << QList<int>{8, 10, 0, 5} << QString();
    QTest::newRow("a sign that folds to an ASCII letter")
        << "k" << 0 << wrap << -1 << QList<int>{3} << QString();
    QTest::newRow("no accent taken away") << "e" << 0 << wrap << -1 << QList<int>{} << QString();
    QTest::newRow("typed with an accent")
        << QString::fromUtf8("\xC3\xA9m") << 0 << wrap << -1 << QList<int>{2} << QString();
    QTest::newRow("longer than the value")
        << "anna berg!" << 0 << wrap << -1 << QList<int>{} << QString();
    QTest::newRow("case-sensitive")
        << "An" << 0 << int(Qt::MatchStartsWith | Qt::MatchCaseSensitive) << -1
        << QList<int>{0, 7, 10} << QString();
    QTest::newRow("contained") << "nn" << 0 << int(Qt::MatchContains) << -1
                               << QList<int>{0, 5, 8, 10} << QString();
    QTest::newRow("nothing typed") << QStringLiteral("") << 0 << wrap << -1
                                   << QList<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10} << QString();
    // Starting from row 7 with a limit of 4 hits gives 7, 8 and 10, then wraps round to 0 before
    // it stops.
    QTest::newRow("hits counted across the wrap")
        << "an" << 7 << wrap << 4 << QList<int>{7, 8, 10, 0} << QString();
    // The search "nn" leaves four rows in the model: the original rows 0, 5, 8 and 10. Typing
    // "ann" from model row 1 then finds 1, 2, 3 and 0, counted in model rows.
    QTest::newRow("among the rows a search left")
        << "ann" << 1 << wrap << -1 << QList<int>{1, 2, 3, 0} << "nn";
    // Row 9 is shown as its first N characters and the ellipsis, so N z's typed in any case still
    // match its start, but N+1 z's meet the ellipsis and match nothing.
    QTest::newRow("as long as a value is shown")
        << QString(kLongestShownValue, u'Z') << 0 << wrap << -1 << QList<int>{9} << QString();
    QTest::newRow("past what is shown of a value")
        << QString(kLongestShownValue + 1, u'z') << 0 << wrap << -1 << QList<int>{} << QString();
    // Row 10 is shown as "Ann, Lee", so a match must use that joined text and not the stored line
    // breaks.
    QTest::newRow("across a line break, as the list shows the value")
        << "ann, l" << 0 << wrap << -1 << QList<int>{10} << QString();
    QTest::newRow("past a line break the list does not show")
        << "ann l" << 0 << wrap << -1 << QList<int>{} << QString();
}

// The grid's type-ahead asks the model for the rows starting with the letters
// typed; the model answers from the stored bytes where they are ASCII, and
// must find exactly the rows Qt's own search of the shown texts finds.
void StoreTest::findsTheRowsTypedIntoTheGridAsQtDoes()
{
    QFETCH(QString, typed);
    QFETCH(int, from);
    QFETCH(int, flags);
    QFETCH(int, hits);
    QFETCH(QList<int>, rows);
    QFETCH(QString, searched);
    ContactColumns columns;
    const char* const stored[] = {"Anna Berg", "anton", "\xC3\x89mile",
                                  // the Kelvin sign, then "ate"
                                  ("\xE2\x84\xAA"
                                   "ate"),
                                  "", "ANNE", "Zo\xC3\xAB", "An\xFFn", "ann-marie"};
    for (const char* name : stored) {
        // Rows are given as raw stored bytes with IDs 1 and up, so the model's fast path reads
        // these bytes, including the invalid byte in row 7.
        columns.append(columns.size() + 1, {QByteArrayView(name), {}, {}, {}, {}, {}});
    }
    const QByteArray tooLongToShow(kLongestShownValue + 10, 'z');
    columns.append(columns.size() + 1, {tooLongToShow, {}, {}, {}, {}, {}});
    // Shown as "Ann, Lee".
    columns.append(columns.size() + 1, {QByteArrayView("\r\nAnn\nLee"), {}, {}, {}, {}, {}});
    RecordSet records;
    records.reset(nullptr, {}, std::move(columns));
    searchContacts(records, ContactColumn::Name, searched);
    ContactTableModel model(&records);
    const QModelIndex start = model.index(from, static_cast<int>(ContactColumn::Name));
    const auto matchFlags = Qt::MatchFlags::fromInt(flags);
    const QModelIndexList found = model.match(start, Qt::DisplayRole, typed, hits, matchFlags);
    // The base class's match compares the texts data() returns; the model's own answer must agree
    // with it row for row, for every flag and limit.
    QCOMPARE(found,
             model.QAbstractTableModel::match(start, Qt::DisplayRole, typed, hits, matchFlags));
    QList<int> foundRows;
    for (const QModelIndex& index : found) {
        QCOMPARE(index.column(), start.column());
        foundRows.append(index.row());
    }
    QCOMPARE(foundRows, rows);
}

// A table large enough to be searched in two halves at once, and in many
// blocks of rows, must give the same rows, in the same order, as a plain
// row-by-row search; so must values longer than 64 bytes and needles
// longer than the eight bytes a scan compares at once.
void StoreTest::searchesALargeTableLikeASmallOne()
{
    // Rows where i mod 1000 is 3 get 120 + (i mod 64) dashes before "Long Street Name", so this
    // value is longer than 64 bytes; i=3 gives 123 dashes and i=1003 gives 163. Other rows get
    // "ab" when i is odd and "cab" when it is even.
    const auto address = [](int i) {
        return i % 1000 == 3 ? QString(120 + i % 64, u'-') + QStringLiteral("Long Street Name")
                             : (i % 2 ? QStringLiteral("ab") : QStringLiteral("cab"));
    };
    ContactColumns rows;
    const int count = 250001;
    for (int i = 0; i < count; ++i) {
        Contact c;
        c.id = i;
        // Every seventh name folds through the side store, so rows found in
        // it must merge in order with the plain ones in both halves.
        c.name = (i % 7 ? QStringLiteral("N%1x") : QString::fromUtf8("\u00D1%1X")).arg(i % 977);
        c.address = address(i);
        rows.append(c);
    }
    RecordSet records;
    // 250001 rows are given straight to the RecordSet, with no database behind them.
    records.reset(nullptr, {}, std::move(rows));
    const struct
    {
        ContactColumn column;
        const char* typed;
    } searches[] = {{ContactColumn::Name, "1"},
                    {ContactColumn::Name, "12"},
                    {ContactColumn::Name, "12x"},
                    {ContactColumn::Name, "x"},
                    {ContactColumn::Address, "b"},
                    {ContactColumn::Address, "ca"},
                    {ContactColumn::Address, "bc"},
                    {ContactColumn::Address, "long street name"},
                    {ContactColumn::Address, "-l"},
                    {ContactColumn::Address, "street"},
                    {ContactColumn::Address, "street names"}};
    for (const auto& search : searches) {
        searchContacts(records, search.column, QString::fromLatin1(search.typed));
        QList<qint64> expected;
        // The expected rows come from a plain loop over every row, using contains on the
        // lowercased value; rows must come back in ID order.
        for (int i = 0; i < count; ++i) {
            const QString value = search.column == ContactColumn::Name
                                      ? QStringLiteral("n%1x").arg(i % 977)
                                      : address(i).toLower();
            if (value.contains(QString::fromLatin1(search.typed))) {
                expected.append(i);
            }
        }
        QCOMPARE(records.rowCount(), expected.size());
        for (int row = 0; row < records.rowCount(); ++row) {
            // The first mismatch stops the test with the row and the needle, rather than logging
            // 250001 comparisons.
            if (records.id(row) != expected[row]) {
                QFAIL(qPrintable(QStringLiteral("row %1 of \"%2\"").arg(row).arg(search.typed)));
            }
        }
    }
}

// Runs the cases with a core application and no GUI, so the model is tested without any widgets.
QTEST_GUILESS_MAIN(StoreTest)
#include "tst_store.moc"
