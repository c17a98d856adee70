// Import and export through real encrypted books: the vCard dialects met in
// the wild and bad input, round trips through every format, what a card
// holds beyond the six columns, and the one transaction an import is.
#include "contacts/photo_store.h"
#include "data/connection_text.h"
#include "data/database.h"
#include "exchange/book_exchange.h"
#include "exchange/card_mapping.h"
#include "exchange/sip_hash.h"
#include "exchange/vcard.h"
#include "support/test_folder.h"

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QStringEncoder>
#include <QTest>
#include <atomic>
#include <sqlite3.h>
#include <thread>

using namespace norvane;
using namespace norvane::testing;

namespace {

// Opens the test folder's encrypted book with the shared test password. On failure, the reason
// goes to the test log and the null pointer is returned as it is. Every caller dereferences the
// result, so a book that will not open shows its reason just before the test stops.
std::unique_ptr<Database> openBook(const TestFolder& folder)
{
    QString reason;
    auto db = Database::open(folder.databasePath(), databasePassword(), reason);
    if (!db) {
        qWarning("%s", qPrintable(reason));
    }
    return db;
}

// Imports the bytes as one file of the folder.
ImportReport importBytes(const TestFolder& folder, const QByteArray& bytes, bool* ok = nullptr,
                         const ReplaceQuestion& askToReplace = {})
{
    // The file is always called "input" in the folder's root. That is why the expected problems
    // below begin with "input:N:", and why storesACardsPhotoUnderANameEverySystemReads expects
    // "input" beside the book.
    const QString file = QDir(folder.path()).filePath(QStringLiteral("input"));
    writeFile(file, bytes);
    ImportReport report;
    // A new Database is opened for each call. It sees everything earlier calls committed, and it
    // is closed when this function returns.
    const auto db = openBook(folder);
    // Photos are written under the folder's IMG subdirectory. The empty braces pass no progress
    // callback, and askToReplace is passed on as given: an empty one when the caller gives none.
    const Status imported = importFiles(*db, QDir(folder.path()).filePath(QStringLiteral("IMG")),
                                        {file}, report, {}, askToReplace);
    // The status is only handed back when the caller asks for it. Callers that only read the
    // report's counts leave ok null, and the status is then dropped.
    if (ok) {
        *ok = imported.ok();
    }
    return report;
}

// Exports into an in-memory buffer, from a fresh handle on the book. onlyId, when set, limits the
// export to the contact with that ID.
QByteArray exportBook(const TestFolder& folder, ExportFormat format,
                      std::optional<qint64> onlyId = std::nullopt)
{
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    const auto db = openBook(folder);
    const Status written = exportContacts(*db, QDir(folder.path()).filePath(QStringLiteral("IMG")),
                                          format, out, onlyId);
    // A failure is returned in the bytes themselves: "export failed: " followed by the reason.
    // Tests then check a prefix instead of a separate flag; a locked book, for example, yields
    // "export failed: The address book is locked...".
    return written.ok() ? out.data() : QByteArray("export failed: ") + written.reason().toUtf8();
}

// The five texts of each contact, "|" between them.
QStringList texts(const QList<Contact>& contacts)
{
    QStringList rows;
    for (const Contact& c : contacts) {
        // The order here is name, address, numbers, e-mail, company, which differs from the
        // argument order of contact(), where the numbers come second. So contact("Ann", "1") reads
        // back as "Ann||1||". The photo name is left out and is checked on its own where it
        // matters.
        rows.append(QStringList{c.name, c.address, c.contact, c.email, c.company}.join(u'|'));
    }
    return rows;
}

// The distinct UID lines of exported cards.
QSet<QByteArray> uidLines(const QByteArray& cards)
{
    QSet<QByteArray> uids;
    // The split is on LF only, so lines of a CRLF export keep their CR. The set holds whole lines,
    // so two cards with one UID count once, and size() gives the number of distinct UIDs.
    for (const QByteArray& line : cards.split('\n')) {
        if (line.startsWith("UID:")) {
            uids.insert(line);
        }
    }
    return uids;
}

// Builds a real 8 by 8 blue PNG and returns it as base64 folded the way vCard lines are continued.
// Callers put it after a "PHOTO;...:" head and end it with a line break of their own.
QByteArray pngBase64Folded()
{
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::blue);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    const QByteArray base64 = png.toBase64();
    QByteArray folded;
    // Each piece after the first is prefixed with CRLF and a space, which a reader unfolds by
    // dropping the break and one space. A 200-character base64 becomes pieces at 0, 60, 120 and
    // 180, the last only 20 characters long.
    for (qsizetype at = 0; at < base64.size(); at += 60) {
        folded += (at ? "\r\n " : "") + base64.mid(at, 60);
    }
    return folded;
}

// Where an export writes its cards: at its first write, while the export's
// transaction is open, another program starts a write of its own (Cy added,
// as the window or a sync adds a contact), and the export goes on once that
// writer waits for the export's lock (or has finished without waiting).
class WriterMeanwhile : public QIODevice
{
public:
    // The device opens itself for writing at once, so an export can write to it straight away. It
    // keeps none of the bytes it is given.
    explicit WriterMeanwhile(QString database) : m_database(std::move(database))
    {
        open(QIODevice::WriteOnly);
    }
    // Joining here keeps the writer thread from outliving this object. The thread's lambda and the
    // SQLite busy handler both use this pointer.
    ~WriterMeanwhile() override { finish(); }
    // Copying is deleted because the thread and the busy handler are tied to this object's
    // address.
    WriterMeanwhile(const WriterMeanwhile&) = delete;
    WriterMeanwhile& operator=(const WriterMeanwhile&) = delete;

    // The writer's result once it has ended.
    int finish()
    {
        // The thread is only joinable once the export has written something. Without any write,
        // finish returns -1, m_result's starting value.
        if (m_writer.joinable()) {
            m_writer.join();
        }
        return m_result;
    }

protected:
    // The device is write-only, so reading always reports an error.
    qint64 readData(char*, qint64) override { return -1; }
    // Only the first call starts the other writer. It then polls each millisecond until that
    // writer is either stuck on the export's lock or has finished. Later calls only report every
    // byte as written.
    qint64 writeData(const char*, qint64 size) override
    {
        if (!m_writer.joinable()) {
            m_writer = std::thread([this] { write(); });
            // m_waiting means the writer's BEGIN IMMEDIATE met the export's lock, so returning
            // lets the export finish and release it. m_ended means the writer got through without
            // waiting. Either way the export goes on, and it may meet the writer's lock in turn.
            while (!m_waiting && !m_ended) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        }
        return size;
    }

private:
    // Runs on the writer thread with a raw SQLite connection of its own. This stands for a second
    // program, separate from the Database class the export uses.
    void write()
    {
        sqlite3* db = nullptr;
        sqlite3_open(QFile::encodeName(m_database).constData(), &db);
        // SQLite calls this handler while the database is locked, passing the number of earlier
        // calls. Returning 1 retries and 0 gives up. With tries running from 0 to 1999 and a 5 ms
        // sleep each, the writer waits about ten seconds before failing as busy.
        sqlite3_busy_handler(
            db,
            [](void* self, int tries) {
                // Set on every call. The first one is what releases the export waiting in
                // writeData.
                static_cast<WriterMeanwhile*>(self)->m_waiting = true;
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
                return tries < 2000 ? 1 : 0;
            },
            this);
        const QByteArray sql = "PRAGMA key = '" + databasePassword().toUtf8() +
                               "'; PRAGMA cipher_page_size = 4096; BEGIN IMMEDIATE; "
                               "INSERT INTO tblYou (NAME, CONTACT) VALUES ('Cy', '3'); COMMIT;";
        // sqlite3_exec runs the statements in order and stops at the first that fails. m_result is
        // SQLITE_OK only if every statement, COMMIT included, succeeded.
        m_result = sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr);
        sqlite3_close(db);
        // Set after the connection is closed, so writeData's wait also ends for a writer that
        // never had to wait.
        m_ended = true;
    }

    QString m_database;
    std::thread m_writer;
    // Both flags are atomic because the writer thread sets them while the test thread polls them.
    std::atomic<bool> m_waiting = false;
    std::atomic<bool> m_ended = false;
    // SQLite result codes are never negative, so -1 marks a writer that never ran.
    int m_result = -1;
};

} // namespace

// Qt Test runs each private slot as one test. A slot named X_data fills the table that slot X
// reads with QFETCH, and X runs once for each row.
class ExchangeTest : public QObject
{
    Q_OBJECT

private slots:
    void importsWhatProgramsWrite_data();
    void importsWhatProgramsWrite();
    void roundTripsThroughEveryFormat_data();
    void roundTripsThroughEveryFormat();
    void exportsWhatNorvaneDoesNotShow_data();
    void exportsWhatNorvaneDoesNotShow();
    void reimportChangesNothingAndARemovalTakesTheCard();
    void takesTwoCardsOfOneUidAsTwoContacts();
    void asksBeforeGivingContactsOtherValues_data();
    void asksBeforeGivingContactsOtherValues();
    void readsEachColumnByNameWhateverTheTablesOrder_data();
    void readsEachColumnByNameWhateverTheTablesOrder();
    void importsNothingIntoATableNotKeyedByItsId();
    void aFailedImportWritesNothing_data();
    void aFailedImportWritesNothing();
    void writesAPlainContactAsTheFullMappingDoes_data();
    void writesAPlainContactAsTheFullMappingDoes();
    void derivesTheStructuredNameAsPeopleWriteIt_data();
    void derivesTheStructuredNameAsPeopleWriteIt();
    void exportsABrokenTextAsItReads();
    void hashesAsTheSipHashReference_data();
    void hashesAsTheSipHashReference();
    void keepsEachContactsUidFromOneExportToTheNext();
    void givesUidsWithoutFailingAWriterMeanwhile_data();
    void givesUidsWithoutFailingAWriterMeanwhile();
    void exportsBesideALongWriteWhereItGivesNoUid();
    void keepsTheTextOfEveryCardItCouldNotWriteAlike();
    void storesACardsPhotoUnderANameEverySystemReads_data();
    void storesACardsPhotoUnderANameEverySystemReads();
    void neverExportsOverTheBookOrItsPhotos_data();
    void neverExportsOverTheBookOrItsPhotos();
    void namesEveryPhotoAnExportLeavesOut_data();
    void namesEveryPhotoAnExportLeavesOut();
    void keepsACardsPhotoUnlessTakenAwayHere_data();
    void keepsACardsPhotoUnlessTakenAwayHere();
};

// The columns are the file's bytes and the contacts expected in book order, as texts() renders
// them. Then comes whether every stored contact has a readable photo, and a text that the single
// reported problem must contain; an empty text means no problem at all.
void ExchangeTest::importsWhatProgramsWrite_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<bool>("photo");
    QTest::addColumn<QString>("problem");
    const QString none;

    // A value ending in "=" continues on the next line, so the family name and the first part of
    // the given name are joined before decoding. The number marked PREF comes first, and the
    // numbers are joined with a line break.
    QTest::newRow("phone 2.1, quoted-printable with soft breaks")
        << QByteArray("BEGIN:VCARD\r\nVERSION:2.1\r\n"
                      "N;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:=C3=96zt=C3=BCrk;Ay=\r\n"
                      "=C5=9Fe;;;\r\n"
                      "TEL;CELL:0212-555-0101\r\nTEL;CELL;PREF:+90 532 111 22 33\r\nEND:VCARD\r\n")
        << QStringList{QString::fromUtf8("Ayşe Öztürk||+90 532 111 22 33\n0212-555-0101||")}
        << false << none;
    // The colon that ends the head comes in a folded line, after a line
    // ending in "=" inside a quoted parameter.
    QTest::newRow("2.1, quoted-printable whose head is folded within quotes")
        << QByteArray("BEGIN:VCARD\r\nVERSION:2.1\r\nFN;X-A=\"x=\r\n"
                      " :y\";CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:Ann=\r\n"
                      "=C3=A9 Lee\r\nTEL:1\r\nEND:VCARD\r\n")
        << QStringList{QString::fromUtf8("Anné Lee||1||")} << false << none;
    // A group lists its members; taken in as a contact, its removal would
    // reach the group wherever it is synced.
    QTest::newRow("4.0 group card beside a contact")
        << QByteArray("BEGIN:VCARD\r\nVERSION:4.0\r\nKIND:group\r\nFN:Family\r\n"
                      "MEMBER:urn:uuid:a1\r\nEND:VCARD\r\n"
                      "BEGIN:VCARD\r\nVERSION:4.0\r\nKIND:individual\r\nUID:urn:uuid:a1\r\n"
                      "FN:Ann\r\nTEL:1\r\nEND:VCARD\r\n")
        << QStringList{"Ann||1||"} << false << "input:1: a group of contacts, not a contact";
    // A group written through X- properties, with no KIND line, is refused just the same. With no
    // other card in the file, nothing is stored.
    QTest::newRow("3.0 group card, as a phone maker's address book writes it")
        << QByteArray("BEGIN:VCARD\r\nVERSION:3.0\r\nN:Work\r\nFN:Work\r\n"
                      "X-ADDRESSBOOKSERVER-KIND:Group\r\nX-ADDRESSBOOKSERVER-MEMBER:urn:uuid:a1\r\n"
                      "END:VCARD\r\n")
        << QStringList{} << false << "input:1: a group of contacts, not a contact";
    // A card with only an e-mail takes the address as its name too, as the expected row shows.
    // Lines end in LF alone.
    QTest::newRow("phone 2.1, an e-mail only")
        << QByteArray("BEGIN:VCARD\nVERSION:2.1\nEMAIL;INTERNET:only@example.org\nEND:VCARD\n")
        << QStringList{"only@example.org|||only@example.org|"} << false << none;
    // The name comes from N's given part alone, since the card has no FN.
    QTest::newRow("phone 2.1, a name of one letter repeated")
        << QByteArray("BEGIN:VCARD\nVERSION:2.1\nN:;AAAA;;;\nTEL:5\nEND:VCARD\n")
        << QStringList{"AAAA||5||"} << false << none;
    // The "item1." and "item2." group prefixes are stripped from the property names, and the
    // X-ABLabel labels go nowhere. This is the one row whose contact must get a photo file that
    // QImage can open.
    QTest::newRow("phone maker 3.0, groups, labels, a folded photo")
        << QByteArray("BEGIN:VCARD\r\nVERSION:3.0\r\nN:Lee;Ann;;;\r\nFN:Ann Lee\r\n"
                      "item1.TEL;type=CELL;type=VOICE;type=pref:+44 7700 900123\r\n"
                      "item1.X-ABLabel:_$!<Mobile>!$_\r\n"
                      "item2.EMAIL;type=INTERNET:ann@example.com\r\nitem2.X-ABLabel:work\r\n"
                      "PHOTO;ENCODING=b;TYPE=PNG:" +
                      pngBase64Folded() + "\r\nEND:VCARD\r\n")
        << QStringList{"Ann Lee||+44 7700 900123|ann@example.com|"} << true << none;
    // Each property's own CHARSET decides how its bytes are read. The address parts skip the empty
    // ones and are joined with ", ": ";;Straße 1;Köln;;50667;Germany" gives "Straße 1, Köln,
    // 50667, Germany".
    QTest::newRow("desktop mail 2.1, windows-1252 and ISO-8859-1")
        << QByteArray(
               "BEGIN:VCARD\r\nVERSION:2.1\r\nFN;CHARSET=windows-1252:Jos\xe9 M\xfcller \x80\r\n"
               "ADR;HOME;CHARSET=ISO-8859-1:;;Stra\xdf"
               "e 1;K\xf6ln;;50667;Germany\r\n"
               "END:VCARD\r\n")
        << QStringList{QString::fromUtf8("José Müller €|Straße 1, Köln, 50667, Germany|||")}
        << false << none;
    // The labels are wrong here. Bytes labelled UTF-8 that are not UTF-8 are still read as the
    // expected row shows, and UTF-8 bytes labelled US-ASCII come out as UTF-8.
    QTest::newRow("2.1 labelled UTF-8 and ASCII, written in windows-1252")
        << QByteArray("BEGIN:VCARD\r\nVERSION:2.1\r\nN;CHARSET=UTF-8:M\xfcller;J\xfcrgen\r\n"
                      "ADR;CHARSET=US-ASCII:;;Stra\xdf"
                      "e 1;K\xf6ln\r\nORG;CHARSET=US-ASCII:Caf\xc3\xa9\r\nTEL:1\r\nEND:VCARD\r\n")
        << QStringList{QString::fromUtf8("Jürgen Müller|Straße 1, Köln|1||Café")} << false << none;
    // As in the row above, but the wrongly labelled letter is last in the value, both in a plain
    // value and in a quoted-printable one.
    QTest::newRow("2.1 labelled UTF-8, a windows-1252 letter last, plain and quoted-printable")
        << QByteArray(
               "BEGIN:VCARD\r\nVERSION:2.1\r\nFN;CHARSET=UTF-8:Ren\xe9\r\n"
               "ORG;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:Caf=E9\r\nTEL:1\r\nEND:VCARD\r\n")
        << QStringList{QString::fromUtf8("René||1||Café")} << false << none;
    // One file holding several cards gives one contact per card, in order. ORG's two parts are
    // joined with ", ".
    QTest::newRow("web mail 3.0, several cards in one file")
        << QByteArray("BEGIN:VCARD\nVERSION:3.0\nFN:One\nEND:VCARD\n"
                      "BEGIN:VCARD\nVERSION:3.0\nFN:Two\nORG:Acme Ltd;Sales\nEND:VCARD\n")
        << QStringList{"One||||", "Two||||Acme Ltd, Sales"} << false << none;
    // A TYPE list after one TYPE parameter, or TYPE given twice, both count. The number marked
    // pref is moved first, and X-ABUID is ignored.
    QTest::newRow("desktop address book 3.0, type lists and X- properties")
        << QByteArray("BEGIN:VCARD\nVERSION:3.0\nFN:Bo Ek\nTEL;TYPE=HOME,VOICE:555-1000\n"
                      "TEL;TYPE=work;TYPE=pref:555-2000\nX-ABUID:12AB\nEND:VCARD\n")
        << QStringList{"Bo Ek||555-2000\n555-1000||"} << false << none;
    // Of two e-mails, only the one with the lower PREF number is stored, even though it comes
    // second in the card.
    QTest::newRow("4.0, PREF=1 wins over PREF=2")
        << QByteArray("BEGIN:VCARD\nVERSION:4.0\nFN:Cy\nEMAIL;PREF=2:b@example.org\n"
                      "EMAIL;PREF=1:a@example.org\nEND:VCARD\n")
        << QStringList{"Cy|||a@example.org|"} << false << none;
    // Property names are matched whatever their case. The leading UTF-8 byte-order mark is
    // skipped, and lines end in LF.
    QTest::newRow("lower-case names, byte-order mark, LF only")
        << QByteArray("\xEF\xBB\xBF"
                      "begin:vcard\nversion:3.0\nfn:Di\ntel:123\nend:vcard\n")
        << QStringList{"Di||123||"} << false << none;
    // Concatenated files repeat the byte-order mark, once on a line of its own. None of them may
    // be taken as text of a card.
    QTest::newRow("files joined, each with its byte-order mark")
        << QByteArray("\xEF\xBB\xBF"
                      "BEGIN:VCARD\nFN:One\nEND:VCARD\n\xEF\xBB\xBF\n\xEF\xBB\xBF"
                      "BEGIN:VCARD\nFN:Two\nEND:VCARD\n")
        << QStringList{"One||||", "Two||||"} << false << none;
    // A folded ADR is unfolded and its parts joined. The "tel:" scheme is dropped from URI
    // numbers, while ";ext=102" stays. The PREF=1 number comes first, and properties without a
    // column, such as BDAY and GEO, add nothing.
    QTest::newRow("the example of RFC 6350")
        << QByteArray("BEGIN:VCARD\r\nVERSION:4.0\r\nFN:Simon Perreault\r\n"
                      "N:Perreault;Simon;;;ing. jr,M.Sc.\r\nBDAY:--0203\r\n"
                      "ORG;TYPE=work:Viagenie\r\n"
                      "ADR;TYPE=work:;Suite D2-630;2875 Laurier;\r\n Quebec;QC;G1V 2M2;Canada\r\n"
                      "TEL;VALUE=uri;TYPE=\"work,voice\";PREF=1:tel:+1-418-656-9254;ext=102\r\n"
                      "TEL;VALUE=uri;TYPE=\"work,cell,voice,video,text\":tel:+1-418-262-6501\r\n"
                      "EMAIL;TYPE=work:simon.perreault@viagenie.ca\r\n"
                      "GEO;TYPE=work:geo:46.772673,-71.282945\r\nEND:VCARD\r\n")
        << QStringList{"Simon Perreault|Suite D2-630, 2875 Laurier, Quebec, QC, G1V 2M2, "
                       "Canada|+1-418-656-9254;ext=102\n+1-418-262-6501|"
                       "simon.perreault@viagenie.ca|Viagenie"}
        << false << none;
    // An address given only as its label, lines escaped as RFC 6350's
    // example and RFC 6868 write them; a number as a URI with an escape.
    QTest::newRow("4.0 address in its label alone, number as a tel: URI")
        << QByteArray("BEGIN:VCARD\r\nVERSION:4.0\r\nFN:Lab One\r\n"
                      "ADR;LABEL=\"Flat 2, 1 Main St\\nAny Town\\n\":;;;;;;\r\n"
                      "TEL;VALUE=uri:tel:+44%20131%20555\r\nEND:VCARD\r\n"
                      "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:Lab Two\r\n"
                      "ADR;TYPE=home;LABEL=\"The ^'Old^' Mill^n^^2 Lane\":;;;;;;\r\n"
                      "TEL;VALUE=text:tel:%20 as typed\r\nEND:VCARD\r\n")
        << QStringList{"Lab One|Flat 2, 1 Main St\nAny Town|+44 131 555||",
                       "Lab Two|The \"Old\" Mill\n^2 Lane|tel:%20 as typed||"}
        << false << none;
    // Only N names the first (RFC 6350's example of N, lists in its parts);
    // an escaped comma is no list's. The e-mail as a mailto: URI.
    QTest::newRow("name in N alone with lists, e-mail as a mailto: URI")
        << QByteArray("BEGIN:VCARD\r\nVERSION:4.0\r\n"
                      "N:Stevenson;John;Philip,Paul;Dr.;Jr.,M.D.,A.C.P.\r\n"
                      "EMAIL:mailto:john.s%40example.com\r\nEND:VCARD\r\n"
                      "BEGIN:VCARD\r\nVERSION:3.0\r\nN:O\\,Brien;Pat;;;\r\nTEL:1\r\n"
                      "EMAIL:MAILTO:pat@example.org\r\nEND:VCARD\r\n")
        << QStringList{"Dr. John Philip Paul Stevenson Jr., M.D., A.C.P.|||john.s@example.com|",
                       "Pat O,Brien||1|pat@example.org|"}
        << false << none;
    // Mixed-case BEGIN and END are accepted. The e-mail carrying PREF in its TYPE list wins over
    // the one written before it.
    QTest::newRow("the example of RFC 2426")
        << QByteArray("BEGIN:vCard\r\nVERSION:3.0\r\nFN:Frank Dawson\r\n"
                      "ORG:Lotus Development Corporation\r\n"
                      "ADR;TYPE=WORK,POSTAL,PARCEL:;;6544 Battleford Drive\r\n"
                      " ;Raleigh;NC;27613-3502;U.S.A.\r\n"
                      "TEL;TYPE=VOICE,MSG,WORK:+1-919-676-9515\r\n"
                      "EMAIL;TYPE=INTERNET:fdawson@earthlink.net\r\n"
                      "EMAIL;TYPE=INTERNET,PREF:Frank_Dawson@Lotus.com\r\nEND:vCard\r\n")
        << QStringList{"Frank Dawson|6544 Battleford Drive, Raleigh, NC, 27613-3502, "
                       "U.S.A.|+1-919-676-9515|Frank_Dawson@Lotus.com|Lotus Development "
                       "Corporation"}
        << false << none;
    // The program's own CSV opens with a byte-order mark. Doubled quotes inside a quoted field
    // become one quote, and a CRLF inside quotes is stored as the two characters it is.
    QTest::newRow("CSV, Norvane's own, quoted commas, quotes and line breaks")
        << QByteArray("\xEF\xBB\xBFName,Address,Contact,Email,Company,Photo\r\n"
                      "\"Lee, Ann\",\"1 \"\"Mill\"\" Lane\",\"1\r\n2\",a@b.c,,\r\n")
        << QStringList{"Lee, Ann|1 \"Mill\" Lane|1\r\n2|a@b.c|"} << false << none;
    QTest::newRow("CSV, a quoted field over three lines, then one that never ends")
        << QByteArray("Name,Address,Contact,Email,Company,Photo\n"
                      "Ann,\"1 \"\"A\"\"\nB \"\"C\"\"\nD\",5,,,\n\"Bo,2,6,,,\n")
        << QStringList{"Ann|1 \"A\"\nB \"C\"\nD|5||"} << false
        << "input:5: a quoted field that never ends";
    // Only a quote at the start of a field opens a quoted field. One after other text, as in 24"
    // or O"Neil, is an ordinary character.
    QTest::newRow("CSV, a quote after other text is a character of the field")
        << QByteArray("Name,Address,Contact,Email,Company,Photo\n"
                      "Bo,24\" Rd,6,,,\nO\"Neil,3 Rd,7,,,\nCy,\"5 \"\"A\"\" St\",8,,,\n")
        << QStringList{"Bo|24\" Rd|6||", "O\"Neil|3 Rd|7||", "Cy|5 \"A\" St|8||"} << false << none;
    // Semicolon separators, and rows that hold only empty or blank fields, are skipped, even one
    // before the header. A field of "" counts as empty too, so only Al is left.
    QTest::newRow("CSV, rows of empty fields, as spreadsheets save them")
        << QByteArray(";;;;;\nName;Address;Contact;Email;Company;Photo\n;;;;;\n"
                      "Al;1 Rd;5;;;\n ; ;;;;\n\"\";;;;;\n\n")
        << QStringList{"Al|1 Rd|5||"} << false << none;
    // A second header line, with its byte-order mark, starts a new file's header. It is not read
    // as a contact.
    QTest::newRow("CSV files joined, each with its header and byte-order mark")
        << QByteArray("\xEF\xBB\xBFName,Address,Contact,Email,Company,Photo\nAl,,5,,,\n"
                      "\xEF\xBB\xBFName,Address,Contact,Email,Company,Photo\nBo,,6,,,\n")
        << QStringList{"Al||5||", "Bo||6||"} << false << none;
    // The ":::" marks several values in one field. Numbers keep each value, joined by line breaks,
    // but only the first e-mail is kept. With the Name field empty, the given and family names are
    // joined. The line break inside the address becomes ", ".
    QTest::newRow("CSV, a web mail export")
        << QByteArray("Name,Given Name,Family Name,E-mail 1 - Value,Phone 1 - Value,"
                      "Organization 1 - Name,Address 1 - Formatted\n"
                      ",Eva,Berg,eva@example.org ::: e@example.org,1 ::: 2,Berg AB,\"Gata 1\n"
                      "Lund\"\n")
        << QStringList{"Eva Berg|Gata 1, Lund|1\n2|eva@example.org|Berg AB"} << false << none;
    // With no Name column at all, first, middle and last names are joined in that order. Columns
    // such as Labels and Organization Title are accepted and go nowhere.
    QTest::newRow("CSV, the web mail service's current export, without e-mails")
        << QByteArray("First Name,Middle Name,Last Name,Phonetic First Name,Name Prefix,Nickname,"
                      "Organization Name,Organization Title,Labels,Phone 1 - Label,"
                      "Phone 1 - Value,Address 1 - Label,Address 1 - Formatted\n"
                      "Eva,Maj,Berg,,,,Berg AB,CEO,* myContacts,Mobile,+46 70 ::: +46 8,Home,"
                      "\"Gata 1\nLund\"\n")
        << QStringList{"Eva Maj Berg|Gata 1, Lund|+46 70\n+46 8||Berg AB"} << false << none;
    // With E-mail 1 empty, E-mail 2 is used. "5 ::: 1" from Phone 5 adds only 5, because 1 is
    // already there: hence "1\n5".
    QTest::newRow("CSV, the web mail export's fifth number and second e-mail")
        << QByteArray("Name,E-mail 1 - Value,E-mail 2 - Value,Phone 1 - Value,Phone 5 - Value\n"
                      "Al,,al@example.org,1,5 ::: 1\n")
        << QStringList{"Al||1\n5|al@example.org|"} << false << none;
    // Primary Phone and Mobile Phone hold the same number, so it is stored once, before Home Phone
    // 2 and Car Phone.
    QTest::newRow("CSV, a desktop mail export's primary, second and car numbers")
        << QByteArray("First Name,Last Name,E-mail Address,E-mail 2 Address,Primary Phone,"
                      "Mobile Phone,Home Phone 2,Car Phone,Company\n"
                      "Jo,Dee,,jo2@example.org,07700,07700,0131 2,0777,Dee Ltd\n")
        << QStringList{"Jo Dee||07700\n0131 2\n0777|jo2@example.org|Dee Ltd"} << false << none;
    // With the middle name empty, no extra space is left. The business street and city form the
    // address.
    QTest::newRow("CSV, a desktop mail export")
        << QByteArray("First Name,Middle Name,Last Name,E-mail Address,Mobile Phone,Home Phone,"
                      "Company,Business Street,Business City\nJo,,Dee,jo@example.org,07700,0131,"
                      "Dee Ltd,1 High St,Leith\n")
        << QStringList{"Jo Dee|1 High St, Leith|07700\n0131|jo@example.org|Dee Ltd"} << false
        << none;
    // The street lines, PO box, city and country are joined in that order. A record whose home
    // address is empty takes its Other address.
    QTest::newRow("CSV, a desktop mail export's street lines, PO box and other address")
        << QByteArray("First Name,Last Name,E-mail Address,Home Street,Home Street 2,Home Street 3,"
                      "Home Address PO Box,Home City,Home Country/Region,Other Street,Other City\n"
                      "Jo,Dee,,Flat 2,1 High St,Rear,PO 9,Leith,UK,,\n"
                      "Al,Bo,,,,,,,,3 Low Rd,Ayr\n")
        << QStringList{"Jo Dee|Flat 2, 1 High St, Rear, PO 9, Leith, UK|||",
                       "Al Bo|3 Low Rd, Ayr|||"}
        << false << none;
    // Older versions end each line with a comma; a record without a display
    // name is named by its first and last names.
    QTest::newRow("CSV, a mail client's export")
        << QByteArray("First Name,Last Name,Display Name,Nickname,Primary Email,Secondary Email,"
                      "Screen Name,Work Phone,Home Phone,Fax Number,Pager Number,Mobile Number,"
                      "Home Address,Home Address 2,Home City,Home State,Home ZipCode,Home Country,"
                      "Work Address,Work Address 2,Work City,Work State,Work ZipCode,Work Country,"
                      "Job Title,Department,Organization,Notes,\n"
                      "Jo,Dee,\"Dee, Jo\",,,jo2@example.org,,0131 2,,0131 9,,07700,,,,,,,"
                      "1 High St,Unit 4,Leith,,EH6,UK,,,Dee Ltd,,\n"
                      "Al,Bo,,,al@example.org,,,,0141,,,,3 Low Rd,,Ayr,,,,,,,,,,,,,met,\n")
        << QStringList{"Dee, Jo|1 High St, Unit 4, Leith, EH6, UK|07700\n0131 2|jo2@example.org|"
                       "Dee Ltd",
                       "Al Bo|3 Low Rd, Ayr|0141|al@example.org|"}
        << false << none;
    // The parts go in the order PO box, extended address, street, city, whatever order the columns
    // come in: "Box 7, Lgh 4, Gata 1, Lund".
    QTest::newRow("CSV, a web mail export's address in parts")
        << QByteArray("Name,E-mail 1 - Value,Address 1 - Formatted,Address 1 - Street,"
                      "Address 1 - Extended Address,Address 1 - PO Box,Address 1 - City\n"
                      "Eva,,,Gata 1,Lgh 4,Box 7,Lund\n")
        << QStringList{"Eva|Box 7, Lgh 4, Gata 1, Lund|||"} << false << none;
    // A file that is not UTF-8 is read as the Windows code page the row names, as the expected row
    // shows.
    QTest::newRow("CSV, a desktop mail export in the Windows code page")
        << QByteArray("First Name,Middle Name,Last Name,E-mail Address,Mobile Phone,Home Phone,"
                      "Company,Business Street,Business City\nJ\xfcrgen,,M\xfcller,j@example.org,"
                      "0170,,Caf\xe9 \x80 GmbH,Stra\xdf"
                      "e 1,K\xf6ln\n")
        << QStringList{QString::fromUtf8("Jürgen Müller|Straße 1, Köln|0170|j@example.org|"
                                         "Café € GmbH")}
        << false << none;
    // UTF-8 and code-page fields are mixed within one record, and each field is decoded on its
    // own.
    QTest::newRow("CSV, UTF-8 fields beside Windows code page ones")
        << QByteArray("Name,Address,Contact,Email,Company,Photo\r\nZo\xc3\xab,Stra\xdf"
                      "e 2,1,,,\r\n")
        << QStringList{QString::fromUtf8("Zoë|Straße 2|1||")} << false << none;
    // Some Windows programs save their cards and CSV as UTF-16.
    const QString sixteen = QString::fromUtf8("BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Ünal 😀 Özer\r\n"
                                              "TEL:+90 555\r\nEND:VCARD\r\n");
    // WriteBom puts the little-endian byte-order mark first. The emoji is encoded as a surrogate
    // pair and must come back whole.
    QStringEncoder littleEndian(QStringConverter::Utf16LE, QStringConverter::Flag::WriteBom);
    QTest::newRow("vCard in UTF-16, little-endian")
        << QByteArray(littleEndian.encode(sixteen))
        << QStringList{QString::fromUtf8("Ünal 😀 Özer||+90 555||")} << false << none;
    // A big-endian byte-order mark announces UTF-16 CSV the same way it announces a card.
    QStringEncoder bigEndian(QStringConverter::Utf16BE, QStringConverter::Flag::WriteBom);
    QTest::newRow("CSV in UTF-16, big-endian")
        << QByteArray(bigEndian.encode(QString::fromUtf8("Name,Address,Contact,Email,Company,"
                                                         "Photo\r\nZoë,Gata 1,2,,,\r\n")))
        << QStringList{QString::fromUtf8("Zoë|Gata 1|2||")} << false << none;
    // Tabs separate the fields here, so the comma and the semicolon inside the fields stay as
    // text, and the quoted field keeps its line break.
    QTest::newRow("tab-separated, as a spreadsheet saves Unicode Text")
        << QByteArray(QStringEncoder(QStringConverter::Utf16LE, QStringConverter::Flag::WriteBom)
                          .encode(QString::fromUtf8(
                              "Name\tAddress\tContact\tEmail\tCompany\tPhoto\r\nZoë\t\"1 St, "
                              "Lund\nBox 2\"\t2; 3\ta@b.se\t\t\r\n")))
        << QStringList{QString::fromUtf8("Zoë|1 St, Lund\nBox 2|2; 3|a@b.se|")} << false << none;
    // With CR alone ending each line, a CR inside a quoted field is stored as a line break: "1
    // St\r2 St" gives "1 St\n2 St". The CRLF in the row at 348 is kept as it is.
    QTest::newRow("CSV with lines ending in CR alone")
        << QByteArray("Name,Address,Contact,Email,Company,Photo\rAnn,\"1 St\r2 St\",555,,,\r"
                      "Bo,,556,,,\r")
        << QStringList{"Ann|1 St\n2 St|555||", "Bo||556||"} << false << none;
    // A file with CR line ends whose bytes are not UTF-8 is read as Mac Roman, as the expected row
    // shows.
    QTest::newRow("CSV of a Macintosh spreadsheet: CR alone, Mac Roman")
        << QByteArray("Name,Address,Contact,Email,Company,Photo\rZo\x91 L\x8e,Caf\x8e 1,5,,,\r")
        << QStringList{QString::fromUtf8("Zoë Lé|Café 1|5||")} << false << none;
    // A card whose lines end in CR alone is split into lines just as one with LF would be.
    QTest::newRow("vCard with lines ending in CR alone")
        << QByteArray("BEGIN:VCARD\rVERSION:3.0\rFN:Cy\rTEL:7\rEND:VCARD\r")
        << QStringList{"Cy||7||"} << false << none;
    // CR CR LF counts as one line end. The folded line "  Ltd" loses only its first space when
    // unfolded, which gives "Acme Ltd".
    QTest::newRow("vCard whose line ends were converted twice (CR CR LF)")
        << QByteArray("BEGIN:VCARD\r\r\nVERSION:3.0\r\r\nFN:Ann Lee\r\r\nTEL:555\r\r\n"
                      "ORG:Acme\r\r\n  Ltd\r\r\nEND:VCARD\r\r\n")
        << QStringList{"Ann Lee||555||Acme Ltd"} << false << none;
    // The copy is made a megabyte at a time: the CR CR ending the number
    // end the first megabyte, its LF begins the second.
    const QByteArray head("BEGIN:VCARD\r\r\nVERSION:3.0\r\r\nFN:Ann\r\r\nNOTE:");
    // head, the filler, tail and 2 bytes add up to exactly one megabyte. So the CR CR after
    // "TEL:1" are the last two bytes of the first block, and its LF is the first byte of the
    // second.
    const QByteArray tail("\r\r\nTEL:1");
    QTest::newRow("CR CR LF split between two blocks of the copy")
        << head + QByteArray((1 << 20) - head.size() - tail.size() - 2, 'x') + tail +
               "\r\r\nEND:VCARD\r\r\n"
        << QStringList{"Ann||1||"} << false << none;
    // The byte-order mark plus "B\0E\0G\0" is 8 bytes. Cutting at 7 leaves the last code unit half
    // there, so the file is refused as UTF-16 that does not decode.
    QTest::newRow("UTF-16 cut off in a letter")
        << QByteArray("\xFF\xFE"
                      "B\0E\0G\0",
                      7)
        << QStringList{} << false << "input:1: it starts as UTF-16 text but is not UTF-16";

    // Text with no BEGIN:VCARD and no header the importer knows is refused as a whole file.
    QTest::newRow("neither vCard nor CSV") << QByteArray("hello world\n") << QStringList{} << false
                                           << "input:1: neither a vCard nor a CSV file";
    // Only the part of the message after the "input:1:" prefix is checked for this row.
    QTest::newRow("random bytes") << QByteArray("\x01\x9f\xff\x00\x13\xc3\n\x80", 8)
                                  << QStringList{} << false << "neither a vCard nor a CSV";
    // A comma in the first line is not enough to make binary bytes a CSV header.
    QTest::newRow("binary with a comma in its first line, as an encrypted book")
        << QByteArray("\x8c,\x00\x1b\xe4;\x07\n\x80", 8) << QStringList{} << false
        << "input:1: neither a vCard nor a CSV file";
    // The message goes on to list the layouts the importer knows, beginning with the program's
    // own.
    QTest::newRow("a CSV header nobody writes")
        << QByteArray("Foo,Bar\n1,2\n") << QStringList{} << false
        << "input:1: a CSV header Norvane does not know; it knows: Norvane's own";
    // Header names are matched ignoring case and surrounding spaces, and a trailing empty column
    // is accepted. A value keeps its spaces: " Bo " is stored as written.
    QTest::newRow("CSV made by hand: some of Norvane's columns, in another order")
        << QByteArray("email , NAME,Contact,\nal@x.org,Al,5,\nbo@x.org, Bo ,,\n")
        << QStringList{"Al||5|al@x.org|", " Bo |||bo@x.org|"} << false << none;
    // Everyday names map onto the five texts. A record holding only a name is kept.
    QTest::newRow("CSV made by hand with the names in everyday use")
        << QByteArray("Full Name,Phone,E-mail Address,Organisation,Postal Address\n"
                      "Al,5,al@x.org,Co,1 Rd\nBo,,,,\n")
        << QStringList{"Al|1 Rd|5|al@x.org|Co", "Bo||||"} << false << none;
    // The name in parts is put together as first, middle and surname. A record with no name at all
    // takes its number as its name: "7||7||".
    QTest::newRow("CSV made by hand with the name in parts")
        << QByteArray("Surname,First Name,Telephone Number,Email,Middle Name\n"
                      "Lee,Ann,5,ann@x.org,Mary\nStone,Bo,6,,\n,,7,,\n")
        << QStringList{"Ann Mary Lee||5|ann@x.org|", "Bo Stone||6||", "7||7||"} << false << none;
    // A whole name beside one of its parts leaves it unclear which one to use, so the header is
    // refused.
    QTest::newRow("CSV made by hand: a name whole and in parts")
        << QByteArray("Name,First Name,Phone\nAl Lee,Al,5\n") << QStringList{} << false
        << "input:1: a CSV header Norvane does not know";
    // Address parts are put in street, city, postcode, country order, whatever the column order.
    // The line break in the street becomes ", ".
    QTest::newRow("CSV made by hand with the address in parts")
        << QByteArray(
               "Contact Name,Postcode,City,Street,Country\nAl,EH1 1AA,Leith,\"1 Shore\nFlat 2\","
               "UK\nBo,,Ayr,,\nCy,,,,\n")
        << QStringList{"Al|1 Shore, Flat 2, Leith, EH1 1AA, UK|||", "Bo|Ayr|||", "Cy||||"} << false
        << none;
    // Mobile and Home Phone both go to the numbers. Bo's home and work numbers are both 7, so 7 is
    // stored once.
    QTest::newRow("CSV made by hand with several columns of numbers")
        << QByteArray("Name,Mobile,Home Phone,Company Name,Work Phone\nAl,5,6,Co,\nBo,,7,,7\n")
        << QStringList{"Al||5\n6||Co", "Bo||7||"} << false << none;
    // E-mail and Email Address are two names for one column, so the header is refused instead of
    // one column being dropped.
    QTest::newRow("CSV made by hand: one column under two of its names")
        << QByteArray("Name,E-mail,Email Address\nAl,a@x.org,b@x.org\n") << QStringList{} << false
        << "input:1: a CSV header Norvane does not know";
    // Any other column, or one named twice, would be left out unseen.
    QTest::newRow("CSV made by hand: a column Norvane has no place for")
        << QByteArray("Name,Contact,Notes\nAl,5,met in Lund\n") << QStringList{} << false
        << "input:1: a CSV header Norvane does not know: it has no place for \"Notes\" (";
    // Seven columns are unknown here. The message names the first five and counts the other 2.
    QTest::newRow("CSV made by hand: many columns Norvane has no place for")
        << QByteArray("A,B,First Name,C,D,E,F,G\n1,2,Al,3,4,5,6,7\n") << QStringList{} << false
        << "no place for \"A\", \"B\", \"C\", \"D\", \"E\" and 2 more (";
    // "Name" and "name" are the same column name, since case is ignored.
    QTest::newRow("CSV made by hand: a column named twice")
        << QByteArray("Name,Contact,name\nAl,5,Bo\n") << QStringList{} << false
        << "input:1: a CSV header Norvane does not know";
    // Address and company alone give nothing to know a contact by: no name, e-mail or number.
    QTest::newRow("CSV made by hand: nothing to know a contact by")
        << QByteArray("Address,Company\n1 Rd,Co\n") << QStringList{} << false
        << "input:1: a CSV header Norvane does not know";
    // The header's semicolons decide the separator. A comma in an unquoted field is then ordinary
    // text.
    QTest::newRow("CSV separated by semicolons, as many spreadsheets save it")
        << QByteArray("Name;Address;Contact;Email;Company;Photo\r\n"
                      "Ann Lee;\"1 Mill Lane; Leeds\";0113;;;\r\nBo;2 St, Leith;556;;;\r\n")
        << QStringList{"Ann Lee|1 Mill Lane; Leeds|0113||", "Bo|2 St, Leith|556||"} << false
        << none;
    // A "sep=;" first line names the separator, ignoring case, even after a byte-order mark and in
    // each joined file.
    QTest::newRow("CSV whose first line names its separator, files joined")
        << QByteArray("\xEF\xBB\xBFsep=;\r\nName;Contact;Address\r\nAl;5;1 Rd, Lund\r\n"
                      "\xEF\xBB\xBFSEP=;\r\nName;Contact;Address\r\nBo;6;\r\n")
        << QStringList{"Al|1 Rd, Lund|5||", "Bo||6||"} << false << none;
    QTest::newRow("CSV, a comma outside quotes, then a record short of fields")
        << QByteArray("Name,Address,Contact,Email,Company,Photo\n"
                      "Ann Lee,1 Mill Lane, Leeds,0113 555,ann@x.org,,\nBo,2 St,555\n")
        << QStringList{"Bo|2 St|555||"} << false
        << "input:2: 7 fields where the header names 6; a comma outside quotes?";
    QTest::newRow("no END:VCARD, then a good card")
        << QByteArray("BEGIN:VCARD\nFN:Lost\nBEGIN:VCARD\nFN:Kept\nEND:VCARD\n")
        << QStringList{"Kept||||"} << false << "input:1: a card without END:VCARD";
    // The BEGIN line with stray CRs breaks the card it stands in, and that card is dropped. The
    // next card is read normally.
    QTest::newRow("a broken BEGIN line in a card, then a good card")
        << QByteArray("BEGIN:VCARD\nFN:Lost\nBEGIN\r\r:VCARD\nEND:VCARD\n"
                      "BEGIN:VCARD\nFN:Kept\nEND:VCARD\n")
        << QStringList{"Kept||||"} << false << "input:3: a broken BEGIN line";
    // Some values are base64, given as "ENCODING=BASE64", a bare "BASE64", "b" or "B". Each is
    // decoded before its CHARSET applies, as the expected rows show.
    QTest::newRow("names and an address in base64, as some phones write them")
        << QByteArray("BEGIN:VCARD\nVERSION:2.1\nN;CHARSET=UTF-8;ENCODING=BASE64:TMOpZTtab8Or\n"
                      "FN;CHARSET=UTF-8;BASE64:Wm/DqyBMw6ll\nTEL;CELL:555\nEND:VCARD\n"
                      "BEGIN:VCARD\nVERSION:3.0\nFN;ENCODING=b:Qm8gw4Zr\nTEL:556\n"
                      "ADR;ENCODING=B:OzsxIE3DuGxsZSBWZWo7w4VyaHVzOzs7\nEND:VCARD\n")
        << QStringList{QString::fromUtf8("Zoë Lée||555||"),
                       QString::fromUtf8("Bo Æk|1 Mølle Vej, Århus|556||")}
        << false << none;
    // A value that is not valid base64 drops its card and reports the line and the property.
    QTest::newRow("broken base64 in a name")
        << QByteArray("BEGIN:VCARD\nVERSION:3.0\nFN;ENCODING=b:Qm8g*\nEND:VCARD\n") << QStringList{}
        << false << "input:3: a broken base64 value in FN";
    // "=ZZ" is not a quoted-printable escape, so the card is dropped and reported.
    QTest::newRow("broken quoted-printable")
        << QByteArray("BEGIN:VCARD\nVERSION:2.1\nFN;ENCODING=QUOTED-PRINTABLE:A=ZZ\nEND:VCARD\n")
        << QStringList{} << false << "input:3: a broken quoted-printable value in FN";
    // A byte sequence that the named character set cannot decode drops the card. The message names
    // that character set.
    QTest::newRow("a value broken in its character set")
        << QByteArray("BEGIN:VCARD\nVERSION:2.1\nFN;CHARSET=Shift_JIS:A\x81 B\nTEL:3\nEND:VCARD\n")
        << QStringList{} << false << "input:3: a value in FN that is not Shift_JIS text";
    // Here the value ends halfway through a two-byte Shift_JIS character.
    QTest::newRow("a value cut off inside a character")
        << QByteArray("BEGIN:VCARD\nVERSION:2.1\nFN;CHARSET=Shift_JIS:A\x81\nTEL:3\nEND:VCARD\n")
        << QStringList{} << false << "input:3: a value in FN that is not Shift_JIS text";
    // "A\0B" is three bytes, an odd count for UTF-16. QByteArrayLiteral keeps the embedded zero
    // bytes.
    QTest::newRow("a value cut off inside a UTF-16 code unit")
        << QByteArrayLiteral(
               "BEGIN:VCARD\nVERSION:2.1\nFN;CHARSET=UTF-16LE:A\0B\nTEL:3\nEND:VCARD\n")
        << QStringList{} << false << "input:3: a value in FN that is not UTF-16LE text";
    // A CHARSET that the decoders do not know drops the card and is named in the problem.
    QTest::newRow("unknown charset")
        << QByteArray("BEGIN:VCARD\nVERSION:2.1\nFN;CHARSET=x-none:A\nEND:VCARD\n") << QStringList{}
        << false << "input:3: the unknown character set x-none";
    // The card is kept without a photo, and the problem points at the card's first line.
    QTest::newRow("a photo that is not a picture")
        << QByteArray("BEGIN:VCARD\nVERSION:3.0\nFN:Ed\nPHOTO;ENCODING=b:aGVsbG8=\nEND:VCARD\n")
        << QStringList{"Ed||||"} << false << "input:1: its PHOTO is not a picture";
    // A card with only a NOTE is refused, since nothing would identify it as a contact.
    QTest::newRow("a card with nothing to name it by")
        << QByteArray("BEGIN:VCARD\nVERSION:3.0\nNOTE:x\nEND:VCARD\n") << QStringList{} << false
        << "input:1: a card without a name, e-mail or number";
    QTest::newRow("a 50 MB line") << QByteArray("BEGIN:VCARD\nVERSION:3.0\nFN:" +
                                                QByteArray(50 * 1024 * 1024, 'a') +
                                                "\nEND:VCARD\nBEGIN:VCARD\nFN:After\nEND:VCARD\n")
                                  << QStringList{"After||||"} << false
                                  << "input:3: a line longer than 32 MB";
    // A long line alone is skipped; a quote left open is not guessed past.
    const QByteArray header("Name,Address,Contact,Email,Company,Photo\n");
    // A 40 MB record on its own is skipped, and reading goes on with the next line.
    QTest::newRow("CSV, a 40 MB line, then a good record")
        << header + QByteArray(40 * 1024 * 1024, 'a') + "\nAl,1 Rd,5,,,\n"
        << QStringList{"Al|1 Rd|5||"} << false << "input:2: a record longer than 32 MB";
    QByteArray openQuote = header + "\"Bo,2 Rd,6,,,\n";
    while (openQuote.size() <= 33 * 1024 * 1024) {
        openQuote += "Cy Lee,3 Long Street,7,cy@example.org,Lee Ltd,\n";
    }
    QTest::newRow("CSV, a quote that does not close within 32 MB")
        << openQuote << QStringList{} << false << "input:2: a quoted field longer than 32 MB";
}

// Imports each row's bytes into a new book, then checks the stored texts, the counts, the one
// problem and the photos.
void ExchangeTest::importsWhatProgramsWrite()
{
    QFETCH(QByteArray, input);
    QFETCH(QStringList, expected);
    QFETCH(bool, photo);
    QFETCH(QString, problem);
    TestFolder folder;
    bool ok = false;
    const ImportReport report = importBytes(folder, input, &ok);
    // ok holds even for rows with problems: a bad card or file goes into the report without
    // failing the import.
    QVERIFY(ok);
    const QList<Contact> stored = folder.stored();
    QCOMPARE(texts(stored), expected);
    // Every expected contact must also be counted as newly imported.
    QCOMPARE(report.imported, expected.size());
    // A problem that neither refused a card nor let one in refused the file.
    QCOMPARE(report.refusedFiles,
             !problem.isEmpty() && expected.isEmpty() && report.skipped == 0 ? 1 : 0);
    if (problem.isEmpty()) {
        QCOMPARE(report.problems, QStringList());
    } else {
        // Each row with a problem yields exactly one. The check is only that the expected text is
        // contained in it, so the rows give prefixes.
        QCOMPARE(report.problems.size(), 1);
        QVERIFY2(report.problems[0].contains(problem), qPrintable(report.problems[0]));
    }
    for (const Contact& c : stored) {
        // A contact has a photo name exactly when the row says so, and that file must open as an
        // image.
        QCOMPARE(!c.profile.isEmpty(), photo);
        if (photo) {
            QVERIFY(!QImage(folder.photoPath(c.profile)).isNull());
        }
    }
}

void ExchangeTest::roundTripsThroughEveryFormat_data()
{
    // The format travels as an int and is cast back to ExportFormat in the tests.
    QTest::addColumn<int>("format");
    QTest::newRow("vCard 4") << static_cast<int>(ExportFormat::VCard4);
    QTest::newRow("vCard 3") << static_cast<int>(ExportFormat::VCard3);
    QTest::newRow("CSV") << static_cast<int>(ExportFormat::Csv);
}

// Texts that escaping, folding and quoting could spoil, and a photo.
void ExchangeTest::roundTripsThroughEveryFormat()
{
    QFETCH(int, format);
    TestFolder from;
    // The picture file is written under the photo folder before the contact naming it is added.
    from.writePicture(from.photoPath(QStringLiteral("ann.png")));
    // The texts hold line breaks, semicolons, commas, a backslash, quotes, a colon and spaces at
    // both ends. There are non-ASCII letters and an emoji, and a 200-letter address long enough to
    // need folding.
    const QList<Contact> contacts = {
        contact(QStringLiteral("Ann Lee"), QStringLiteral("+44 7700 900123\n0131 496 0000"),
                QStringLiteral("1 Mill Lane, Leith; EH6"), QStringLiteral("ann@example.com"),
                QStringLiteral("Lee, Ltd \\ Sons"), QStringLiteral("ann.png")),
        contact(QString::fromUtf8("Zoë \"Z\" Ægir, 王小明 😀"), QStringLiteral("5"),
                QString(200, QChar(u'é')), {}, QStringLiteral(" spaced ")),
        contact(QStringLiteral("a:b;c,d"), QStringLiteral("07700"), {},
                QStringLiteral("x@example.org"), QStringLiteral("Line one\nLine two")),
    };
    from.add(contacts);
    const QByteArray exported = exportBook(from, static_cast<ExportFormat>(format));
    QVERIFY2(!exported.startsWith("export failed"), exported.constData());
    TestFolder into;
    bool ok = false;
    const ImportReport report = importBytes(into, exported, &ok);
    QVERIFY(ok);
    QCOMPARE(report.problems, QStringList());
    const QList<Contact> back = into.stored();
    // The result is compared with what the source book holds, not with the list passed to add, so
    // both sides are read the same way.
    QCOMPARE(texts(back), texts(from.stored()));
    // CSV carries only the photo's file name, so the photo's bytes and the line lengths are
    // checked for cards only.
    if (format != static_cast<int>(ExportFormat::Csv)) {
        QCOMPARE(back[0].profile, QStringLiteral("ann.png"));
        QCOMPARE(readFile(into.photoPath(QStringLiteral("ann.png"))),
                 readFile(from.photoPath(QStringLiteral("ann.png"))));
        // Split on LF alone, each line keeps its CR, which is why the limit is 76.
        for (const QByteArray& line : exported.split('\n')) {
            QVERIFY2(line.size() <= 76, line.constData()); // 75 octets and the CR
        }
    }
}

// A card with properties the six columns do not hold, edited in Norvane,
// exports with all of them and with the edit.
void ExchangeTest::exportsWhatNorvaneDoesNotShow_data()
{
    // Each row's kept list holds texts that both exports must contain. ORG must be the edited
    // value. PRODID and REV are checked as prefixes only, because their values vary.
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QList<QByteArray>>("kept");
    // The properties with no column come back exactly as they came in, including the escaped comma
    // in NOTE. The N line is kept as written, not derived from FN.
    QTest::newRow("3.0, the company changed here")
        << QByteArray("BEGIN:VCARD\r\nVERSION:3.0\r\nUID:card-1\r\nFN:Gus Ek\r\nN:Ek;Gus;;;\r\n"
                      "EMAIL;TYPE=work:gus@work.example\r\nEMAIL;TYPE=home:gus@home.example\r\n"
                      "BDAY:1980-02-03\r\nNOTE:Met at the fair\\, 2019\r\n"
                      "X-CUSTOM;X-P=1:kept\r\nORG:Old Co\r\nEND:VCARD\r\n")
        << QList<QByteArray>{"UID:card-1\r\n",
                             "N:Ek;Gus;;;\r\n",
                             "EMAIL;TYPE=work:gus@work.example\r\n",
                             "EMAIL;TYPE=home:gus@home.example\r\n",
                             "BDAY:1980-02-03\r\n",
                             "NOTE:Met at the fair\\, 2019\r\n",
                             "X-CUSTOM;X-P=1:kept\r\n",
                             "ORG:New Co\r\n",
                             "PRODID:",
                             "REV:"};
    // Decoded, "=0D=0A" is a line break within the value, never the end of one.
    QTest::newRow("2.1, quoted-printable line breaks")
        << QByteArray(
               "BEGIN:VCARD\r\nVERSION:2.1\r\nUID:card-2\r\nN:Ek;Gus;;;\r\n"
               "ADR;HOME;ENCODING=QUOTED-PRINTABLE:;;Main St 1=0D=0AFlat 2;Town;;123;Land\r\n"
               "NOTE;QUOTED-PRINTABLE:one=0Atwo=0Dthree=0D=0A\r\nEND:VCARD\r\n")
        << QList<QByteArray>{"ADR;TYPE=HOME:;;Main St 1\\nFlat 2;Town;;123;Land\r\n",
                             "NOTE:one\\ntwo\\nthree\\n\r\n", "ORG:New Co\r\n"};
}

void ExchangeTest::exportsWhatNorvaneDoesNotShow()
{
    QFETCH(QByteArray, input);
    QFETCH(QList<QByteArray>, kept);
    TestFolder folder;
    importBytes(folder, input);
    const auto db = openBook(folder);
    // The company is changed straight in SQL, so the stored card still says "Old Co" and the
    // export must take the column's value instead.
    QVERIFY(db->execute("UPDATE tblYou SET COMPANY = 'New Co'").ok());
    for (const ExportFormat format : {ExportFormat::VCard4, ExportFormat::VCard3}) {
        const QByteArray card = exportBook(folder, format);
        for (const QByteArray& text : kept) {
            QVERIFY2(card.contains(text), text + "\n" + card);
        }
        QVERIFY(!card.contains("Old Co"));
        // The VERSION line follows the requested format, while the kept lines are the same in
        // both.
        QVERIFY(card.contains(format == ExportFormat::VCard4 ? "VERSION:4.0" : "VERSION:3.0"));
    }
}

// Importing the same file again changes nothing, a known UID updates its contact in place, and
// deleting a contact leaves one card row, as the check at the end counts.
void ExchangeTest::reimportChangesNothingAndARemovalTakesTheCard()
{
    TestFolder folder;
    const QByteArray file = "BEGIN:VCARD\nVERSION:3.0\nUID:u1\nFN:Hal\nEND:VCARD\n"
                            "BEGIN:VCARD\nVERSION:3.0\nFN:Ida\nTEL:1\nEND:VCARD\n";
    // One card has a UID and one has none, so skipping on re-import cannot rest on UIDs alone.
    ImportReport first = importBytes(folder, file);
    QCOMPARE(first.imported, 2);
    const QList<Contact> before = folder.stored();
    const ImportReport again = importBytes(folder, file);
    QCOMPARE(again.imported, 0);
    QCOMPARE(again.updated, 0);
    // Both cards of the second import are recognised as already in the book and skipped.
    QCOMPARE(again.skipped, 2);
    QCOMPARE(folder.stored(), before);
    // A card whose UID the book knows updates its contact.
    const ImportReport changed =
        importBytes(folder, "BEGIN:VCARD\nVERSION:3.0\nUID:u1\nFN:Hal Two\nEND:VCARD\n");
    QCOMPARE(changed.updated, 1);
    QCOMPARE(folder.stored()[0].name, QStringLiteral("Hal Two"));
    QCOMPARE(folder.stored()[0].id, before[0].id);
    const auto db = openBook(folder);
    // Ida's contact row is deleted straight in SQL.
    QVERIFY(db->execute("DELETE FROM tblYou WHERE NAME = 'Ida'").ok());
    QString reason;
    Statement cards = db->prepare("SELECT count(*) FROM tblCard", reason);
    bool done = false;
    // next steps onto the count's single row, and integer(0) reads it. After the delete, one card
    // row remains.
    QVERIFY(cards.next(done));
    QCOMPARE(cards.integer(0), 1);
}

void ExchangeTest::asksBeforeGivingContactsOtherValues_data()
{
    QTest::addColumn<bool>("replace");
    QTest::addColumn<QStringList>("after");
    QTest::addColumn<int>("photos");
    // Replacing restores Bob's 2 and writes Ann's photo again next to Cy's: 2 files. Keeping
    // leaves Bob's 29 and only Cy's photo: 1 file.
    QTest::newRow("replaced") << true << QStringList({"Ann||1||", "Bob||2||", "Cy||3||"}) << 2;
    QTest::newRow("kept") << false << QStringList({"Ann||1||", "Bob||29||", "Cy||3||"}) << 1;
}

// Asked before cards give contacts of the book other values: kept, such a
// card is passed over whole, its photo not written (the user took Ann's
// away), and the other cards are imported; nothing of the declined run stays.
void ExchangeTest::asksBeforeGivingContactsOtherValues()
{
    QFETCH(bool, replace);
    QFETCH(QStringList, after);
    QFETCH(int, photos);
    TestFolder folder;
    const QByteArray older = "BEGIN:VCARD\nVERSION:3.0\nUID:a\nFN:Ann\nTEL:1\nPHOTO;ENCODING=b;"
                             "TYPE=PNG:" +
                             pngBase64Folded() +
                             "\nEND:VCARD\n"
                             "BEGIN:VCARD\nVERSION:3.0\nUID:b\nFN:Bob\nTEL:2\nEND:VCARD\n";
    QCOMPARE(importBytes(folder, older).imported, 2);
    // The photo's stored name from the first import; a replace must bring it back under this same
    // name.
    const QString annsPhoto = folder.stored().first().profile;
    // Both contacts are edited so the re-import would change each: Ann's photo is taken away and
    // Bob's number becomes 29.
    QVERIFY(openBook(folder)
                ->execute("UPDATE tblYou SET PROFILE = '' WHERE NAME = 'Ann';"
                          "UPDATE tblYou SET CONTACT = '29' WHERE NAME = 'Bob'")
                .ok());
    // The file is removed too, so a photo written by a declined run would show in the count at the
    // end.
    QVERIFY(QFile::remove(folder.photoPath(annsPhoto)));
    QList<ImportReport> asked;
    // The same two cards plus a new one for Cy, who has a photo of his own.
    const ImportReport report =
        importBytes(folder,
                    older + "BEGIN:VCARD\nVERSION:3.0\nFN:Cy\nTEL:3\nPHOTO;ENCODING=b;TYPE=PNG:" +
                        pngBase64Folded() + "\nEND:VCARD\n",
                    nullptr, [&](const ImportReport& wouldUpdate) {
                        asked.append(wouldUpdate);
                        return replace;
                    });
    // One question covers the whole run, not one per card. It lists both would-be updates by name,
    // in card order.
    QCOMPARE(asked.size(), 1);
    QCOMPARE(asked[0].updated, 2);
    QCOMPARE(asked[0].updatedNames, QStringList({"Ann", "Bob"}));
    // Cy is new, so he is imported whether or not the updates are accepted.
    QCOMPARE(report.imported, 1);
    QCOMPARE(report.updated, replace ? 2 : 0);
    QCOMPARE(texts(folder.stored()), after);
    QCOMPARE(QDir(folder.photoPath({})).entryList(QDir::Files).size(), photos);
    // When kept, Ann has no photo. When replaced, her photo comes back under its old name.
    QCOMPARE(folder.stored().first().profile, replace ? annsPhoto : QString());
}

// Some programs give two contacts one UID: the second card is a contact of
// its own, never written over the first, and importing the file again
// changes nothing. A card of a UID the book held updates its contact once.
void ExchangeTest::takesTwoCardsOfOneUidAsTwoContacts()
{
    TestFolder folder;
    const QByteArray twoOfOneUid = "BEGIN:VCARD\nVERSION:3.0\nUID:u1\nFN:Ann\nTEL:1\nEND:VCARD\n"
                                   "BEGIN:VCARD\nVERSION:3.0\nUID:u1\nFN:Bob\nTEL:2\nEND:VCARD\n";
    // Both cards are stored, though they share u1.
    const ImportReport first = importBytes(folder, twoOfOneUid);
    QCOMPARE(first.imported, 2);
    QCOMPARE(texts(folder.stored()), QStringList({"Ann||1||", "Bob||2||"}));
    const ImportReport again = importBytes(folder, twoOfOneUid);
    // On the second import each card is matched to its own contact and skipped, so Bob does not
    // overwrite Ann.
    QCOMPARE(again.skipped, 2);
    QCOMPARE(texts(folder.stored()), QStringList({"Ann||1||", "Bob||2||"}));
    // The first card changes Ann to Ann Lee, an update. Cy, again under u1, is a new contact.
    const ImportReport edited =
        importBytes(folder, "BEGIN:VCARD\nVERSION:3.0\nUID:u1\nFN:Ann Lee\nTEL:1\nEND:VCARD\n"
                            "BEGIN:VCARD\nVERSION:3.0\nUID:u1\nFN:Cy\nTEL:3\nEND:VCARD\n");
    QCOMPARE(edited.updated, 1);
    QCOMPARE(edited.imported, 1);
    QCOMPARE(texts(folder.stored()), QStringList({"Ann Lee||1||", "Bob||2||", "Cy||3||"}));
    // The export gives three distinct UIDs, so the contacts that came in sharing u1 go out apart.
    QCOMPARE(uidLines(exportBook(folder, ExportFormat::VCard4)).size(), 3);
}

void ExchangeTest::readsEachColumnByNameWhateverTheTablesOrder_data()
{
    // Runs once for each export format, the same rows as the round trip.
    roundTripsThroughEveryFormat_data();
}

// A table made by another program, its columns in another order and one of
// its own among them: an export gives each value under its own name, and
// importing that export again finds every contact already there.
void ExchangeTest::readsEachColumnByNameWhateverTheTablesOrder()
{
    QFETCH(int, format);
    TestFolder from;
    // The columns are reversed, one extra column (NOTES) is added, and some names are in other
    // cases. SQLite matches column names ignoring case, so each value must be found by its name.
    from.replaceContactTable("NOTES TEXT, Profile TEXT, COMPANY TEXT, email TEXT, CONTACT TEXT, "
                             "ADDRESS TEXT, NAME TEXT, ID INTEGER PRIMARY KEY");
    from.add({contact(QStringLiteral("Ann Lee"), QStringLiteral("0131 496 0000"),
                      QStringLiteral("1 Mill Lane"), QStringLiteral("ann@example.com"),
                      QStringLiteral("Lee Ltd")),
              contact(QStringLiteral("Bob Ray"), QStringLiteral("222"))});
    const QByteArray exported = exportBook(from, static_cast<ExportFormat>(format));
    TestFolder into;
    bool ok = false;
    importBytes(into, exported, &ok);
    QVERIFY(ok);
    QCOMPARE(texts(into.stored()), texts(from.stored()));
    // Importing the export back into its own book finds both contacts already there: none added or
    // updated, both skipped.
    const ImportReport again = importBytes(from, exported, &ok);
    QVERIFY(ok);
    QCOMPARE(again.imported + again.updated, 0);
    QCOMPARE(again.skipped, 2);
}

// Two contacts of one ID and one without: an import would reach them by
// ID, so it writes nothing; an export gives each card a UID of its own.
void ExchangeTest::importsNothingIntoATableNotKeyedByItsId()
{
    TestFolder folder;
    // In this table, ID is not the INTEGER PRIMARY KEY, so the rows below can share an ID or have
    // none.
    folder.replaceContactTable(kColumnsWithoutIdKey);
    // Ann and Bob share ID 1, and Cy's ID is NULL.
    folder.execute("INSERT INTO tblYou (ID, NAME, CONTACT) VALUES (1, 'Ann', '1'), "
                   "(1, 'Bob', '2'), (NULL, 'Cy', '3')");
    const QList<Contact> before = folder.stored();
    const QString file = QDir(folder.path()).filePath(QStringLiteral("dee.vcf"));
    writeFile(file, "BEGIN:VCARD\nVERSION:3.0\nFN:Dee\nTEL:4\nEND:VCARD\n");
    ImportReport report;
    // Called directly, without a progress callback or a question, so the status itself can be
    // checked.
    const Status imported = importFiles(*openBook(folder), folder.photoPath({}), {file}, report);
    QVERIFY(!imported.ok());
    // The import fails before writing, and its reason names the missing key.
    QVERIFY2(imported.reason().contains(QLatin1String("is not its INTEGER PRIMARY KEY")),
             qPrintable(imported.reason()));
    QCOMPARE(folder.stored(), before);
    // The whole book can still be exported, with a UID for each of the three cards.
    QCOMPARE(uidLines(exportBook(folder, ExportFormat::VCard4)).size(), 3);
    // The ID of the selected contact names two, or none (Cy's is NULL, shown
    // as 0): no contact goes out alone.
    const QByteArray shared = exportBook(folder, ExportFormat::VCard4, 1);
    // Asking for ID 1 finds two contacts and is refused with a count of them.
    QVERIFY2(shared.startsWith("export failed") && shared.contains("2 contacts"),
             shared.constData());
    // ID 0 finds no contact by ID, since Cy's is NULL, and the reason says the ID is missing.
    const QByteArray missing = exportBook(folder, ExportFormat::VCard4, 0);
    QVERIFY2(missing.startsWith("export failed") && missing.contains("its ID is missing"),
             missing.constData());
}

void ExchangeTest::aFailedImportWritesNothing_data()
{
    // False stops the import when the store refuses a card; true stops it through the progress
    // callback.
    QTest::addColumn<bool>("cancel");
    QTest::newRow("the store refuses a card in the middle") << false;
    QTest::newRow("the user cancels in the middle") << true;
}

// No contact and no photo file stays, whatever stopped the import.
void ExchangeTest::aFailedImportWritesNothing()
{
    QFETCH(bool, cancel);
    TestFolder folder;
    {
        const auto db = openBook(folder);
        // The trigger aborts any insert of a contact named Boom, which stands for the store
        // refusing a card. The braces close this handle before the import opens its own.
        QVERIFY(db->execute("CREATE TRIGGER refuse BEFORE INSERT ON tblYou WHEN new.NAME = 'Boom' "
                            "BEGIN SELECT RAISE(ABORT, 'refused by the store'); END;")
                    .ok());
    }
    const QString file = QDir(folder.path()).filePath(QStringLiteral("input"));
    // The first card has a photo, so a photo file may already have been written when the second
    // card stops the run. With cancel, the second card is an ordinary one named Second.
    writeFile(file, "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:First\r\nPHOTO;ENCODING=b;TYPE=PNG:" +
                        pngBase64Folded() + "\r\nEND:VCARD\r\nBEGIN:VCARD\r\nFN:" +
                        (cancel ? "Second" : "Boom") + "\r\nEND:VCARD\r\n");
    int calls = 0;
    ImportReport report;
    const Status imported =
        importFiles(*openBook(folder), folder.photoPath(QString()), {file}, report,
                    [&](qint64, qint64) { return !cancel || ++calls < 2; });
    QVERIFY(!imported.ok());
    // cancelled is set only when the callback stopped the run, not when the store refused.
    QCOMPARE(report.cancelled, cancel);
    QCOMPARE(report.imported, 0);
    QCOMPARE(folder.stored(), QList<Contact>());
    // No contact is left and no photo file, so the photo from the first card was removed again.
    QCOMPARE(QDir(folder.photoPath(QString())).entryList(QDir::Files), QStringList());
}

void ExchangeTest::writesAPlainContactAsTheFullMappingDoes_data()
{
    QTest::addColumn<Contact>("contact");
    // Every column is filled, the photo included, which the test below gives the photo bytes for.
    QTest::newRow("every column") << contact(
        QStringLiteral("Ann Lee"), QStringLiteral("+44 7700"), QStringLiteral("1 Mill Lane, Leith"),
        QStringLiteral("ann@example.com"), QStringLiteral("Lee Ltd"), QStringLiteral("a.png"));
    QTest::newRow("a name only, of one word") << contact(QStringLiteral("Cher"), {});
    // The spaces in the name are uneven. The numbers hold CR LF, a lone CR, an empty line and one
    // of spaces, which both paths must turn into the same TEL lines.
    QTest::newRow("numbers with CR LF, lone CR and blank lines")
        << contact(QStringLiteral("  Bo   Di  Ek "), QStringLiteral("1\r\n\r\n 2 \r3\n  \n4"));
    // The texts hold characters that need escaping in vCard values: backslash, comma, semicolon,
    // line breaks. Also non-ASCII text and lines long enough to need folding.
    QTest::newRow("escaped, non-ASCII and folded")
        << contact(QString::fromUtf8("Zoë \\ \"Z\", Ægir; 王小明 😀"), QStringLiteral("5;6"),
                   QString(80, QChar(u'é')) + QStringLiteral("\nline, two"),
                   QStringLiteral("a,b@example.org"), QStringLiteral("Co; \\ Ltd\r\nUnit"));
    // Tab, vertical tab and form feed, and non-ASCII blanks: the ideographic space and the
    // no-break space.
    QTest::newRow("blanks other than spaces, in ASCII and beyond")
        << contact(QStringLiteral("\tAl\v\f Bo\r\nCy "), QStringLiteral("1\n\t\n\u3000\n\u00a0 2"));
    // A name made only of non-ASCII blanks and a line separator around two words, to check that
    // both paths split it into parts the same way.
    QTest::newRow("a name of non-ASCII blanks")
        << contact(QString::fromUtf8("\u3000Ann\u00a0\u2028Lee\u3000"), {});
}

// The export writes a contact without a stored card straight into bytes;
// those bytes are the card the full mapping builds from an empty one.
void ExchangeTest::writesAPlainContactAsTheFullMappingDoes()
{
    QFETCH(Contact, contact);
    // Not a real image; both paths get the same bytes and type, so the PHOTO lines must match.
    const EmbeddedPhoto png{QByteArray(100, 'x'), QStringLiteral("PNG")};
    for (const VCardVersion version : {VCardVersion::V4, VCardVersion::V3}) {
        for (const std::optional<EmbeddedPhoto>& photo :
             {std::optional<EmbeddedPhoto>(), std::optional<EmbeddedPhoto>(png)}) {
            // A semicolon in the UID checks that both paths escape it alike.
            const QString uid = QStringLiteral("urn:uuid:1;2");
            // A fixed REV makes the two outputs comparable byte for byte.
            const QString rev = QStringLiteral("20261207T120000Z");
            QByteArray direct;
            // The direct writer goes from the contact's UTF-8 texts straight to bytes. It must
            // equal the full path: a VCard built from an empty one, then written. Each row is
            // checked for both versions, with and without a photo, four ways in all.
            appendContactCard(direct, ContactUtf8(contact), uid.toUtf8(), photo, version, rev);
            QCOMPARE(direct, writeVCard(cardForExport(VCard(), contact, uid, photo, version, rev)));
        }
    }
}

void ExchangeTest::derivesTheStructuredNameAsPeopleWriteIt_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("n"); // the N property's value
    QTest::newRow("given family") << "Ann Marie Lee" << QByteArray("Lee;Ann Marie;;;");
    // Family and given name are split at the comma, and the spaces around each part are trimmed.
    QTest::newRow("family, given") << " Lee ,  Ann Marie" << QByteArray("Lee;Ann Marie;;;");
    QTest::newRow("family of several words, given")
        << "van der Berg, Jan" << QByteArray("van der Berg;Jan;;;");
    // Text after the comma that is a suffix goes to N's last part, and the name before it is split
    // as given names and family.
    QTest::newRow("given family, suffix")
        << "Martin Luther King, Jr." << QByteArray("King;Martin Luther;;;Jr.");
    // PHD in capitals and without dots is still taken as a suffix.
    QTest::newRow("suffix in capitals without its dots")
        << "Ann Lee, PHD" << QByteArray("Lee;Ann;;;PHD");
    // "Inc." after the comma is taken as a suffix, and "Acme" as the family name.
    QTest::newRow("a company's form") << "Acme, Inc." << QByteArray("Acme;;;;Inc.");
    QTest::newRow("a suffix without a comma") << "John Smith III" << QByteArray("Smith;John;;;III");
    // A suffix with nothing before it is the family name, not a suffix.
    QTest::newRow("a suffix alone") << "Jr." << QByteArray("Jr.;;;;");
    QTest::newRow("non-ASCII family, given")
        << QString::fromUtf8("Öztürk, Ayşe") << QByteArray("Öztürk;Ayşe;;;");
    // With two commas, the last word is the family name and the rest the given name, its commas
    // escaped.
    QTest::newRow("two commas: the last word")
        << "Lee, Ann, Bo" << QByteArray("Bo;Lee\\, Ann\\,;;;");
    // A comma with nothing after it stays in the family part, escaped.
    QTest::newRow("a comma at the end") << "Lee," << QByteArray("Lee\\,;;;;");
    // A comma with nothing before it becomes the given part, escaped, and the word after it the
    // family name.
    QTest::newRow("a comma at the start") << ", Ann" << QByteArray("Ann;\\,;;;");
    QTest::newRow("one word") << "Cher" << QByteArray("Cher;;;;");
}

// Other programs show and sort by the structured name; both ways of writing
// a card derive the same one.
void ExchangeTest::derivesTheStructuredNameAsPeopleWriteIt()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, n);
    // A number is given so the card has something to know the contact by besides the name.
    const Contact person = contact(name, QStringLiteral("1"));
    const QString uid = QStringLiteral("urn:uuid:1");
    const QString rev = QStringLiteral("20261207T120000Z");
    QByteArray direct;
    appendContactCard(direct, ContactUtf8(person), uid.toUtf8(), std::nullopt, VCardVersion::V3,
                      rev);
    // The N line must stand whole between two CRLFs, so its value is checked exactly, not as a
    // prefix.
    QVERIFY2(direct.contains("\r\nN:" + n + "\r\n"), direct);
    QCOMPARE(direct,
             writeVCard(cardForExport(VCard(), person, uid, std::nullopt, VCardVersion::V3, rev)));
}

// A book written by another program may hold bytes that are not UTF-8, or
// a byte-order mark; the card holds the texts as Norvane reads and shows
// them.
void ExchangeTest::exportsABrokenTextAsItReads()
{
    TestFolder folder;
    folder.add({contact(QStringLiteral("Ann"), QStringLiteral("1"))});
    // CAST of a hex blob to TEXT stores the bytes as they are, without SQLite checking that they
    // are UTF-8. That gives one value with a byte that is not UTF-8, one with a comma before such
    // a byte, and an e-mail opening with a byte-order mark.
    folder.execute("UPDATE tblYou SET NAME = CAST(X'416EFF6E' AS TEXT), "
                   "COMPANY = CAST(X'C3A92C80' AS TEXT), "
                   "EMAIL = CAST(X'EFBBBF61406221' AS TEXT)");
    const QByteArray card = exportBook(folder, ExportFormat::VCard4);
    // The byte that is not UTF-8 becomes EF BF BD, the UTF-8 replacement character, in FN and in
    // the derived N alike.
    QVERIFY2(card.contains("\r\nFN:An\xEF\xBF\xBDn\r\nN:An\xEF\xBF\xBDn;;;;\r\n"), card);
    // The comma is escaped as in any ORG value, and the byte after it becomes the replacement
    // character.
    QVERIFY2(card.contains("\r\nORG:\xC3\xA9\\,\xEF\xBF\xBD\r\n"), card);
    QVERIFY2(card.contains("\r\nEMAIL:a@b!\r\n"), card); // the window drops the mark too
}

void ExchangeTest::hashesAsTheSipHashReference_data()
{
    // The reference vectors: key 00 01 .. 0f, message 00 01 .. (length - 1).
    QTest::addColumn<int>("length");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("empty") << 0 << QByteArray("a3817f04ba25a8e66df67214c7550293");
    QTest::newRow("7 bytes") << 7 << QByteArray("a1f1ebbed8dbc153c0b84aa61ff08239");
    QTest::newRow("8 bytes") << 8 << QByteArray("3b62a9ba6258f5610f83e264f31497b4");
    QTest::newRow("15 bytes") << 15 << QByteArray("5493e99933b0a8117e08ec0f97cfc3d9");
    QTest::newRow("16 bytes") << 16 << QByteArray("6ee2a4ca67b054bbfd3315bf85230577");
    QTest::newRow("63 bytes") << 63 << QByteArray("5150d1772f50834a503e069a973fbd7c");
}

// Contacts and UIDs are told apart on import by this hash; added at once or
// in two pieces cut anywhere, a message hashes alike.
void ExchangeTest::hashesAsTheSipHashReference()
{
    QFETCH(int, length);
    QFETCH(QByteArray, expected);
    QByteArray message;
    for (int i = 0; i < length; ++i) {
        message.append(static_cast<char>(i));
    }
    // The cut runs from 0 to length inclusive, so at each end one piece is empty. Length 8, for
    // example, is hashed nine times.
    for (int cut = 0; cut <= length; ++cut) {
        // Read little-endian, the two words hold key bytes 00 to 07 and 08 to 0f, the key the
        // reference vectors use.
        SipHash128 hash(0x0706050403020100ULL, 0x0f0e0d0c0b0a0908ULL);
        hash.add(QByteArrayView(message).first(cut));
        hash.add(QByteArrayView(message).sliced(cut));
        const std::array<char, 16> result = hash.result();
        // The 16-byte result is compared as lower-case hex with the row's expected value.
        QCOMPARE(QByteArray(result.data(), result.size()).toHex(), expected);
    }
}

// A contact's UID is given at its first export and kept in the book, the
// card table made for it when the book has none.
void ExchangeTest::keepsEachContactsUidFromOneExportToTheNext()
{
    TestFolder folder;
    folder.add({contact(QStringLiteral("Ann"), QStringLiteral("1")),
                contact(QStringLiteral("Bo"), QStringLiteral("2"))});
    // Collects the UID lines of one export in card order, trimmed of their CR.
    const auto uids = [&](ExportFormat format) {
        QByteArrayList found;
        for (const QByteArray& line : exportBook(folder, format).split('\n')) {
            if (line.startsWith("UID:")) {
                found.append(line.trimmed());
            }
        }
        return found;
    };
    const QByteArrayList first = uids(ExportFormat::VCard4);
    QCOMPARE(first.size(), 2);
    // The two contacts get different UIDs.
    QVERIFY(first[0] != first[1]);
    // A 3.0 export names the same UIDs as the 4.0 one, in the same order.
    QCOMPARE(uids(ExportFormat::VCard3), first);
    folder.add({contact(QStringLiteral("Cy"), QStringLiteral("3"))});
    const QByteArrayList later = uids(ExportFormat::VCard4);
    // Adding Cy leaves the first two UIDs as they were and gives him a third.
    QCOMPARE(later.mid(0, 2), first);
    QCOMPARE(later.size(), 3);
    QCOMPARE(uids(ExportFormat::VCard4), later);
    // A card whose contact is gone goes with no other contact; a contact
    // whose card is gone gets a new UID.
    folder.execute("INSERT INTO tblCard (ID, UID) SELECT MIN(ID) - 1, 'orphan' FROM tblYou;"
                   "DELETE FROM tblCard WHERE ID = (SELECT MAX(ID) FROM tblYou)");
    const QByteArrayList mended = uids(ExportFormat::VCard4);
    QCOMPARE(mended.size(), 3);
    QCOMPARE(mended.mid(0, 2), first);
    // Cy gets a UID other than his old one, and "orphan" is given to nobody.
    QVERIFY(mended[2] != later[2] && !mended.contains("UID:orphan"));
}

void ExchangeTest::givesUidsWithoutFailingAWriterMeanwhile_data()
{
    QTest::addColumn<bool>("onlyOne");
    QTest::addColumn<bool>("uidsGiven");
    // The other writer starts at the export's first write, both when the export must give UIDs and
    // when it only reads.
    QTest::newRow("every contact, UIDs to give") << false << false;
    QTest::newRow("one contact as a sync sends it, a UID to give") << true << false;
    QTest::newRow("every contact, each with its UID") << false << true;
}

// Another program writing to the book while an export reads it (a sync
// sending a new contact while the window saves one, or the other way round):
// one waits for the other, and neither fails as locked, also where the
// export gives contacts their UIDs, which it writes.
void ExchangeTest::givesUidsWithoutFailingAWriterMeanwhile()
{
    QFETCH(bool, onlyOne);
    QFETCH(bool, uidsGiven);
    TestFolder folder;
    const QList<Contact> added = folder.add({contact(QStringLiteral("Ann"), QStringLiteral("1")),
                                             contact(QStringLiteral("Bo"), QStringLiteral("2"))});
    // An export beforehand gives both contacts their UIDs, so the timed export has nothing to
    // write.
    if (uidsGiven) {
        exportBook(folder, ExportFormat::VCard4);
    }
    // The export writes into this device, and its first write starts the other writer.
    WriterMeanwhile out(folder.databasePath());
    const auto db = openBook(folder);
    // A VCard3 export of all contacts, or of Ann alone when onlyOne is set.
    const Status written = exportContacts(*db, folder.photoPath({}), ExportFormat::VCard3, out,
                                          onlyOne ? std::optional(added[0].id) : std::nullopt);
    QVERIFY2(written.ok(), qPrintable(written.reason()));
    // The other writer's insert committed: it waited on the export's lock instead of failing as
    // busy.
    QCOMPARE(out.finish(), SQLITE_OK);
    // Ann, Bo and the Cy inserted by the other writer.
    QCOMPARE(folder.stored().size(), 3);
    // The UIDs given were kept: the next export names the same ones.
    const QSet<QByteArray> uids = uidLines(exportBook(folder, ExportFormat::VCard4));
    // Three distinct UIDs, Cy's among them, and the same three again on the next export.
    QCOMPARE(uids.size(), 3);
    QCOMPARE(uidLines(exportBook(folder, ExportFormat::VCard4)), uids);
}

// Another program holding the write lock all along (a long import): an
// export with no UID to give still reads the book, one with a UID to give
// says the book is locked.
void ExchangeTest::exportsBesideALongWriteWhereItGivesNoUid()
{
    TestFolder folder;
    const QList<Contact> added = folder.add({contact(QStringLiteral("Ann"), QStringLiteral("1")),
                                             contact(QStringLiteral("Bo"), QStringLiteral("2"))});
    // Ann and Bo are given their UIDs before Cy is added, so only Cy has none.
    const QSet<QByteArray> given = uidLines(exportBook(folder, ExportFormat::VCard4));
    folder.add({contact(QStringLiteral("Cy"), QStringLiteral("3"))});
    // The book stays locked for writing until the lock object goes out of scope at the end of the
    // test.
    const auto lock = folder.lockForWriting();
    // Ann already has a UID, so exporting her needs no write and succeeds under the lock.
    const QSet<QByteArray> ann = uidLines(exportBook(folder, ExportFormat::VCard3, added[0].id));
    // The single UID exported is one of those given earlier.
    QVERIFY(ann.size() == 1 && given.contains(*ann.cbegin()));
    const QByteArray all = exportBook(folder, ExportFormat::VCard4);
    // Exporting all includes Cy, whose UID would have to be written, so the export fails as
    // locked.
    QVERIFY2(all.startsWith("export failed: The address book is locked"), all.constData());
}

// A card Norvane wrote itself is made again from the columns, so only its
// UID is kept, also when another program changed only its line ends; any
// other card keeps its text, and each exports as Norvane wrote it or as it came.
void ExchangeTest::keepsTheTextOfEveryCardItCouldNotWriteAlike()
{
    TestFolder from;
    from.add({contact(QStringLiteral("Ann Lee"), QStringLiteral("1\n2"),
                      QStringLiteral("1 Mill Lane, Leith"), QStringLiteral("ann@example.com"),
                      QStringLiteral("Lee; Ltd")),
              contact(QString::fromUtf8("Zoë Ægir"), QStringLiteral("3"))});
    for (const ExportFormat format : {ExportFormat::VCard4, ExportFormat::VCard3}) {
        // A card just as the program writes it.
        const QByteArray own = exportBook(from, format);
        QByteArray other = own;
        // A BDAY line is added to Ann's card only, making a card the program would not write from
        // the columns.
        other.replace("FN:Ann Lee\r\n", "FN:Ann Lee\r\nBDAY:1980-02-03\r\n");
        // The same cards with every CRLF turned into LF, as another program might save them.
        const QByteArray ownWithLf = QByteArray(own).replace("\r\n", "\n");
        // Each case holds the file, the number of card texts kept, and what the next export must
        // read. The own cards and their LF copy keep none and export as the own cards. The edited
        // file keeps Ann's text only and exports as it came.
        const std::tuple<QByteArray, int, QByteArray> cases[] = {
            {own, 0, own}, {ownWithLf, 0, own}, {other, 1, other}};
        for (const auto& [cards, keptTexts, exported] : cases) {
            TestFolder into;
            QCOMPARE(importBytes(into, cards).imported, 2);
            const auto db = openBook(into);
            QString reason;
            // count(VCARD) counts only the rows whose VCARD is not NULL, so it is the number of
            // card texts kept.
            Statement kept = db->prepare("SELECT count(VCARD) FROM tblCard", reason);
            bool done = false;
            QVERIFY(kept.next(done));
            QCOMPARE(kept.integer(0), keptTexts);
            // REV lines differ from one export to the next, so they are removed before comparing.
            // Splitting at LF keeps each CR on its line, and both sides are split alike.
            const auto withoutRevision = [](const QByteArray& text) {
                QByteArrayList lines = text.split('\n');
                lines.removeIf([](const QByteArray& line) { return line.startsWith("REV:"); });
                return lines;
            };
            QCOMPARE(withoutRevision(exportBook(into, format)), withoutRevision(exported));
        }
    }
}

void ExchangeTest::storesACardsPhotoUnderANameEverySystemReads_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("photoName");
    QTest::addColumn<QString>("stored");
    // The X-NORVANE-PHOTO property gives the file name a card was exported with, and that name is
    // kept when it is a plain file name.
    QTest::newRow("the name it was exported under") << "Ann"
                                                    << "ann 2.png"
                                                    << "ann 2.png";
    // With no name given, the photo is named after the contact, with a .png ending.
    QTest::newRow("no name given") << "Ann" << QString() << "Ann.png";
    // Every row below with a name that could leave the folder, or that some system would read
    // otherwise, falls back to the contact's name.
    QTest::newRow("a parent folder") << "Ann"
                                     << "../ann.png"
                                     << "Ann.png";
    QTest::newRow("a folder") << "Ann"
                              << "sub/ann.png"
                              << "Ann.png";
    QTest::newRow("an absolute path") << "Ann"
                                      << "/tmp/ann.png"
                                      << "Ann.png";
    QTest::newRow("a Windows folder") << "Ann"
                                      << "..\\ann.png"
                                      << "Ann.png";
    QTest::newRow("a drive or a stream") << "Ann"
                                         << "c:ann.png"
                                         << "Ann.png";
    QTest::newRow("hidden") << "Ann"
                            << ".ann.png"
                            << "Ann.png";
    QTest::newRow("a trailing dot") << "Ann"
                                    << "ann.png."
                                    << "Ann.png";
    QTest::newRow("a character Windows refuses") << "Ann"
                                                 << "ann?.png"
                                                 << "Ann.png";
    QTest::newRow("a device") << "Ann"
                              << "CON.png"
                              << "Ann.png";
    QTest::newRow("a device, a longer name") << "Ann"
                                             << "lpt1.photo.png"
                                             << "Ann.png";
    // "console" only begins like a device name, so it is kept.
    QTest::newRow("not a device") << "Ann"
                                  << "console.png"
                                  << "console.png";
    // The fallback for a contact named like a device gets an underscore: "Con_.png".
    QTest::newRow("a contact named as a device") << "Con"
                                                 << "../x.png"
                                                 << "Con_.png";
}

// A card's inline photo lands in the photo folder under a name that names
// that one file wherever the folder is copied, never outside it.
void ExchangeTest::storesACardsPhotoUnderANameEverySystemReads()
{
    QFETCH(QString, name);
    QFETCH(QString, photoName);
    QFETCH(QString, stored);
    TestFolder folder;
    // A null photoName leaves the property out entirely, not just empty.
    const QByteArray property =
        photoName.isNull() ? QByteArray() : "X-NORVANE-PHOTO:" + photoName.toUtf8() + "\r\n";
    bool ok = false;
    importBytes(folder,
                "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:" + name.toUtf8() +
                    "\r\nPHOTO;ENCODING=b;TYPE=PNG:" + pngBase64Folded() + "\r\n" + property +
                    "END:VCARD\r\n",
                &ok);
    QVERIFY(ok);
    const QList<Contact> contacts = folder.stored();
    QCOMPARE(contacts.size(), 1);
    QCOMPARE(contacts[0].profile, stored);
    // The photo folder holds exactly the one stored file.
    QCOMPARE(QDir(folder.path() + QStringLiteral("/IMG")).entryList(QDir::Files),
             QStringList{stored});
    const QStringList besideTheBook{QStringLiteral("dbVesk.mdb"), QStringLiteral("input")};
    // The folder root still holds only the book and the input file, so nothing was written beside
    // them.
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files), besideTheBook);
}

void ExchangeTest::neverExportsOverTheBookOrItsPhotos_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("link");
    QTest::addColumn<bool>("written");
    // Each row gives the export's target, relative to the folder, and an optional link name.
    // written says whether the export may go through.
    QTest::newRow("the book") << "dbVesk.mdb" << QString() << false;
    // The book reached through a path that passes the photo folder and climbs back out.
    QTest::newRow("the book, by another way") << "IMG/../dbVesk.mdb" << QString() << false;
    QTest::newRow("its journal") << "dbVesk.mdb-journal" << QString() << false;
    // link.vcf is made as a link to the book, and the export is aimed at the link.
    QTest::newRow("a link to the book") << "dbVesk.mdb"
                                        << "link.vcf" << false;
    QTest::newRow("a photo") << "IMG/ann.png" << QString() << false;
    QTest::newRow("a new file among the photos") << "IMG/all.vcf" << QString() << false;
    // The link points to a photo file that does not exist yet; it would be created in the photo
    // folder.
    QTest::newRow("a link to a photo not there yet") << "IMG/new.png"
                                                     << "link.vcf" << false;
    QTest::newRow("beside the book") << "all.vcf" << QString() << true;
    // A link to a new file beside the book is allowed, like the file itself.
    QTest::newRow("a link beside the book") << "all.vcf"
                                            << "link.vcf" << true;
}

// An export to a file that is the book itself, a file SQLite keeps beside it
// or one in the photo folder is refused, with the book and the photos left
// as they were; it may be named through a link or another path.
void ExchangeTest::neverExportsOverTheBookOrItsPhotos()
{
    QFETCH(QString, target);
    QFETCH(QString, link);
    QFETCH(bool, written);
    TestFolder folder;
    folder.add({contact(QStringLiteral("Ann"), QStringLiteral("1"), {}, {}, {},
                        QStringLiteral("ann.png"))});
    // writePicture returns the path written, which is read back to compare afterwards.
    const QString photo = folder.writePicture(folder.photoPath(QStringLiteral("ann.png")));
    const QByteArray photoBytes = readFile(photo);
    const QString targetPath = QDir(folder.path()).filePath(target);
    QString path = targetPath;
    if (!link.isEmpty()) {
        path = QDir(folder.path()).filePath(link);
        // The export goes to the link, while the checks below read the file the link points to.
        QVERIFY(QFile::link(targetPath, path));
    }
    const auto db = openBook(folder);
    // Exports every contact as 4.0 to the path given.
    const Status exported = exportContactsToFile(
        *db, QDir(folder.path()).filePath(QStringLiteral("IMG")), ExportFormat::VCard4, path);
    QCOMPARE(exported.ok(), written);
    // Only a written export starts with BEGIN:VCARD. A refused one leaves the target as it was, or
    // not created.
    QCOMPARE(readFile(targetPath).startsWith("BEGIN:VCARD"), written);
    // The book still opens and still holds its one contact.
    QCOMPARE(folder.stored().size(), 1);
    QCOMPARE(readFile(photo), photoBytes);
    // The photo keeps its bytes, and no file was added to the photo folder.
    QCOMPARE(QDir(folder.path() + QStringLiteral("/IMG")).entryList(QDir::Files),
             QStringList{QStringLiteral("ann.png")});
}

// Defines main for this class with a console application and no GUI. The functions below it are
// still slots of the class declared above.
QTEST_GUILESS_MAIN(ExchangeTest)
void ExchangeTest::namesEveryPhotoAnExportLeavesOut_data()
{
    QTest::addColumn<QByteArray>("photo"); // the file's bytes; null: no file
    QTest::addColumn<qint64>("size");      // grown to this size when larger
    QTest::addColumn<QString>("leftOut");  // the reason; empty: the card carries the photo
    // A null photo with size 0 has a real picture written.
    QTest::newRow("a picture") << QByteArray() << qint64(0) << QString();
    // A size of -1 writes no file at all.
    QTest::newRow("missing from the photo folder")
        << QByteArray() << qint64(-1) << "not in the photo folder";
    QTest::newRow("not a picture") << QByteArray("hello") << qint64(0) << "not a picture";
    // The file begins as a PNG does and is grown to 17 MB, over the 16 MB limit.
    QTest::newRow("larger than 16 MB")
        << QByteArray("\x89PNG") << qint64(17 * 1024 * 1024) << "larger than 16 MB";
}

// A card written without the photo its contact names is named, in every
// card format and for one contact as for all; CSV carries the file name only.
void ExchangeTest::namesEveryPhotoAnExportLeavesOut()
{
    QFETCH(QByteArray, photo);
    QFETCH(qint64, size);
    QFETCH(QString, leftOut);
    TestFolder folder;
    const QList<Contact> added = folder.add({contact(QStringLiteral("Ann"), QStringLiteral("1"), {},
                                                     {}, {}, QStringLiteral("ann.png"))});
    const QString path = folder.photoPath(QStringLiteral("ann.png"));
    // A size of -1 leaves the file out. Otherwise the picture is written, or the row's bytes grown
    // to the given size; "hello" with size 0 stays 5 bytes.
    if (size >= 0 && photo.isNull()) {
        folder.writePicture(path);
    } else if (size >= 0) {
        writeFile(path, photo);
        QVERIFY(QFile::resize(path, std::max<qint64>(size, photo.size())));
    }
    const auto db = openBook(folder);
    const QString photos = QDir(folder.path()).filePath(QStringLiteral("IMG"));
    // Three formats, each for all contacts and for Ann alone: six exports per row.
    for (const ExportFormat format :
         {ExportFormat::VCard4, ExportFormat::VCard3, ExportFormat::Csv}) {
        for (const std::optional<qint64> only :
             {std::optional<qint64>(), std::optional(added[0].id)}) {
            QBuffer out;
            out.open(QIODevice::WriteOnly);
            QStringList named;
            // The last argument collects the photos the export leaves out.
            QVERIFY(exportContacts(*db, photos, format, out, only, &named).ok());
            const bool carded = format != ExportFormat::Csv;
            // For a card format, a photo left out is named once, as "Ann: ann.png (reason)". CSV
            // names nothing.
            QCOMPARE(named, carded && !leftOut.isEmpty()
                                ? QStringList{"Ann: ann.png (" + leftOut + ")"}
                                : QStringList());
            // PHOTO is present only in a card format, and only when nothing was left out.
            QCOMPARE(out.data().contains("PHOTO"), carded && leftOut.isEmpty());
        }
    }
}

void ExchangeTest::keepsACardsPhotoUnlessTakenAwayHere_data()
{
    QTest::addColumn<QByteArray>("photo"); // the card's PHOTO value, as base64
    QTest::addColumn<QString>("change");   // SQL run on the book after the import
    QTest::addColumn<bool>("kept");        // whether the export carries that photo
    QTest::addColumn<QString>("named");    // the reason it is named for; empty: not named
    // The PNG and the bytes for a HEIC photo are both base64, as a PHOTO value carries them.
    const QByteArray png = pngBase64Folded();
    const QByteArray heic = QByteArray("\0\0\0\x18"
                                       "ftypheic",
                                       12)
                                .toBase64();
    QTest::newRow("its photo, unchanged") << png << QString() << true << QString();
    // A photo that cannot be read here is still carried in the export.
    QTest::newRow("a photo Norvane cannot read") << heic << QString() << true << QString();
    // Editing the contact does not drop the photo that cannot be read.
    QTest::newRow("a photo Norvane cannot read, the contact edited")
        << heic << "UPDATE tblYou SET COMPANY = 'New Co'" << true << QString();
    // The contact names a file that is not there, so the card's own photo goes out and the reason
    // is named.
    QTest::newRow("its file gone from the photo folder")
        << png << "UPDATE tblYou SET PROFILE = 'gone.png'" << true
        << "not in the photo folder; the card keeps the photo it came with";
    // With the photo taken away here, the export carries none and names nothing.
    QTest::newRow("its photo taken away here")
        << png << "UPDATE tblYou SET PROFILE = ''" << false << QString();
}

// A card's inline photo goes with its exports, and so to a CardDAV server,
// unless the contact's photo was taken away here: a photo Norvane cannot
// read, or whose file went missing, is never dropped on the way, and is
// written as the export's version writes a photo.
void ExchangeTest::keepsACardsPhotoUnlessTakenAwayHere()
{
    QFETCH(QByteArray, photo);
    QFETCH(QString, change);
    QFETCH(bool, kept);
    QFETCH(QString, named);
    TestFolder folder;
    importBytes(folder, "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:ann\r\nFN:Ann\r\n"
                        "PHOTO;ENCODING=b;TYPE=PNG:" +
                            photo + "\r\nEND:VCARD\r\n");
    QCOMPARE(folder.stored().size(), 1);
    const auto db = openBook(folder);
    // The change is optional. When given, it must run without error.
    QVERIFY(change.isEmpty() || db->execute(change.toUtf8()).ok());
    // Removing the folds and decoding gives the bytes the export must carry.
    const QByteArray bytes = QByteArray::fromBase64(QByteArray(photo).replace("\r\n ", ""));
    for (const ExportFormat format : {ExportFormat::VCard4, ExportFormat::VCard3}) {
        QBuffer out;
        out.open(QIODevice::WriteOnly);
        QStringList leftOut;
        QVERIFY(exportContacts(*db, QDir(folder.path()).filePath(QStringLiteral("IMG")), format,
                               out, std::nullopt, &leftOut)
                    .ok());
        QByteArray written = out.data();
        QBuffer in(&written);
        in.open(QIODevice::ReadOnly);
        // The written export is read back, and only its first card is checked, since the book
        // holds one contact.
        const std::optional<VCard> card = VCardReader(in).next();
        QVERIFY(card);
        const VCardProperty* exported = card->first(QStringLiteral("PHOTO"));
        // kept holds exactly when the PHOTO property is there with the same bytes.
        QCOMPARE(exported && exported->binary() == bytes, kept);
        // In the export's own form: a data: URI in 4.0, base64 in 3.0.
        QVERIFY(!kept || exported->value.startsWith(QLatin1String("data:image/png;base64,")) ==
                             (format == ExportFormat::VCard4));
        // Only the row whose file is gone names the photo, with its reason.
        QCOMPARE(leftOut,
                 named.isEmpty() ? QStringList() : QStringList{"Ann: gone.png (" + named + ")"});
    }
}

#include "tst_exchange.moc"
