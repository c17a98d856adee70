/*
 * Test helpers that set up an application folder at path() and drive it through the same calls the
 * application uses: the constructor can create the database and the IMG photo folder, add()
 * registers contacts, and stored() reads them back. execute(), replaceContactTable() and
 * lockForWriting() reach the database directly with the built-in key, to reshape it or hold it
 * busy. Every setup failure calls qFatal, which ends the whole test run rather than one test.
 */
#include "test_folder.h"

#include "contacts/contact_store.h"
#include "data/connection_text.h"
#include "data/data_control.h"
#include "data/database.h"
#include "data/record_set.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QTest>

namespace norvane::testing {

// The IMG folder is made before the database is created, and only when withDatabase is set;
// without it, path() is left as it is.
TestFolder::TestFolder(bool withDatabase)
{
    if (withDatabase) {
        QDir(path()).mkpath(QStringLiteral("IMG"));
        const Status made = createContactDatabase(databasePath());
        if (!made.ok()) {
            qFatal("cannot create a test database: %s", qPrintable(made.reason()));
        }
    }
}

QString TestFolder::databasePath() const
{
    return databaseFile(path());
}

QString TestFolder::photoPath(const QString& name) const
{
    return photoFolder(path()) + name;
}

// One DataControl serves every contact, and after each registration the last row of its record set
// is taken as the stored form of that contact, so the result lists rows in input order.
QList<Contact> TestFolder::add(const QList<Contact>& contacts) const
{
    DataControl control;
    QList<Contact> added;
    for (const Contact& c : contacts) {
        const Status status = registerContact(control, path(), c);
        if (!status.ok()) {
            qFatal("cannot add a test contact: %s", qPrintable(status.reason()));
        }
        RecordSet* records = control.recordSet();
        added.append(records->row(records->totalRowCount() - 1));
    }
    return added;
}

// A failed connection gives an empty list, so a test cannot tell a missing database from one with
// no contacts.
QList<Contact> TestFolder::stored() const
{
    DataControl control;
    if (!connectSequence(control, path()).ok()) {
        return {};
    }
    QList<Contact> rows;
    for (int i = 0; i < control.recordSet()->rowCount(); ++i) {
        rows.append(control.recordSet()->row(i));
    }
    return rows;
}

// Both statements go in one execute() call, and every stored contact is lost; for example, columns
// "NAME TEXT" gives "DROP TABLE tblYou; CREATE TABLE tblYou (NAME TEXT)".
void TestFolder::replaceContactTable(const QByteArray& columns) const
{
    execute(QStringLiteral("DROP TABLE tblYou; CREATE TABLE tblYou (%1)")
                .arg(QString::fromUtf8(columns)));
}

void TestFolder::execute(const QString& sql) const
{
    QString reason;
    // databasePassword() is the built-in key, so this works only on a database without a
    // passphrase of the user's.
    const auto db = Database::open(databasePath(), databasePassword(), reason);
    const Status done = db ? db->execute(sql.toUtf8().constData()) : Status::failure(reason);
    if (!done.ok()) {
        qFatal("cannot run %s on the test database: %s", qPrintable(sql),
               qPrintable(done.reason()));
    }
}

std::unique_ptr<Database> TestFolder::lockForWriting() const
{
    QString reason;
    std::unique_ptr<Database> db = Database::open(databasePath(), databasePassword(), reason);
    // BEGIN IMMEDIATE takes the write lock at once, and it is held for as long as the returned
    // Database lives.
    if (!db || !db->execute("BEGIN IMMEDIATE").ok()) {
        qFatal("cannot lock the test database: %s", qPrintable(reason));
    }
    return db;
}

QString TestFolder::writePicture(const QString& file, const QColor& colour) const
{
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(colour);
    // Relative names are resolved under path(), and any missing parent folders are made.
    const QString full = QDir::isAbsolutePath(file) ? file : QDir(path()).filePath(file);
    QDir().mkpath(QFileInfo(full).absolutePath());
    // A WebP picture by that suffix (as pictures saved from the web come);
    // PNG under any other name.
    const bool webp = QFileInfo(full).suffix().compare(u"webp", Qt::CaseInsensitive) == 0;
    if (!image.save(full, webp ? "WEBP" : "PNG")) {
        qFatal("cannot write a test picture");
    }
    return full;
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    // A file that cannot be opened gives the same empty array as an empty file.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    // QVERIFY and QCOMPARE return from this void function on failure, marking the current test
    // failed, and the caller carries on.
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

Contact contact(const QString& name, const QString& number, const QString& address,
                const QString& email, const QString& company, const QString& profile)
{
    Contact c;
    c.name = name;
    // The number is kept in the contact field.
    c.contact = number;
    c.address = address;
    c.email = email;
    c.company = company;
    c.profile = profile;
    return c;
}

} // namespace norvane::testing
