// norvane-db: creates and checks the contact database of an application
// folder, sets or removes a passphrase of the user's on it, backs it up, and
// imports and exports contacts as vCard and CSV.
#include "norvane_db.h"

#include "contacts/contact_store.h"
#include "contacts/photo_store.h"
#include "data/connection_text.h"
#include "data/contact_sql.h"
#include "data/database.h"
#include "exchange/book_exchange.h"
#include "platform/secret_input.h"
#include "platform/single_instance.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMap>
#include <QSet>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

using namespace norvane;

namespace norvane::tool {

// Writes to standard error with the tool's prefix and returns exit code 1, so a caller can write
// return fail(...); callers that want another code discard the result.
int fail(const QString& message)
{
    std::fprintf(stderr, "norvane-db: %s\n", qPrintable(message));
    return 1;
}

// Takes every word as either a switch or an option followed by its value, and refuses the whole
// line on the first bad word. The refusal prints the problem and returns nullopt. For example,
// with --format and --output taking values and --force as a switch, "--format csv --force" gives
// values {--format: csv} and switches {--force}. "--output --force" is refused with "--output
// needs a value".
std::optional<CommandOptions> readOptions(const char* command, const QStringList& words,
                                          const QStringList& withValue, const QStringList& switches)
{
    const auto refuse = [command](const QString& problem) {
        std::fprintf(stderr, "norvane-db %s: %s; norvane-db --help lists the options\n", command,
                     qPrintable(problem));
        return std::nullopt;
    };
    CommandOptions options;
    for (qsizetype i = 0; i < words.size(); ++i) {
        const QString& word = words[i];
        // A second mention of an option, whether a switch or one with a value, is refused rather
        // than overriding the first.
        if (options.has(word)) {
            return refuse(QStringLiteral("%1 is given twice").arg(word));
        }
        if (switches.contains(word)) {
            options.switches.append(word);
        } else if (!withValue.contains(word)) {
            return refuse(word.startsWith(QLatin1Char('-'))
                              ? QStringLiteral("unknown option %1").arg(word)
                              : QStringLiteral("\"%1\" is not an option").arg(word));
        } else if (i + 1 == words.size() || words[i + 1].isEmpty() ||
                   words[i + 1].startsWith(QLatin1String("--"))) {
            return refuse(QStringLiteral("%1 needs a value").arg(word));
        } else {
            // The pre-increment consumes the value, so it is never read as an option itself.
            options.values.insert(word, words[++i]);
        }
    }
    return options;
}

namespace {

// Opens the folder's book with the built-in key or, where a passphrase was
// set, the one the user gives; password is what opened it.
std::unique_ptr<Database> openBook(const QString& folder, QString& password, QString& reason)
{
    // The built-in key is tried first; the user is asked only when the open reports a wrong key,
    // and other failures come back with their reason unchanged.
    password = databasePassword();
    bool wrongKey = false;
    std::unique_ptr<Database> db =
        Database::open(databaseFile(folder), password, reason, &wrongKey);
    if (db || !wrongKey) {
        return db;
    }
    const std::optional<QString> typed = readSecretLine("Passphrase: ");
    // With no line read, null is returned and reason still holds the wrong-key failure from the
    // first attempt.
    if (!typed) {
        return nullptr;
    }
    password = *typed;
    // There is one attempt with the typed passphrase and no retry; password holds the typed text
    // even when this open fails.
    return Database::open(databaseFile(folder), password, reason);
}

} // namespace

// Prints the failure itself, so callers only return 1 on null.
std::unique_ptr<Database> openBookOrSay(const QString& folder, QString& password)
{
    QString reason;
    std::unique_ptr<Database> db = openBook(folder, password, reason);
    if (!db) {
        fail(QStringLiteral("cannot open %1: %2").arg(databaseFile(folder), reason));
    }
    return db;
}

} // namespace norvane::tool

using namespace norvane::tool;

namespace {

// It is printed to standard output for an explicit help request, and to standard error when no
// arguments are given.
const char* kUsage =
    "Usage:\n"
    "  norvane-db create DIR   make DIR/dbVesk.mdb (an empty, encrypted contact\n"
    "                          table) and the photo folder DIR/IMG/; an existing\n"
    "                          database is never touched\n"
    "  norvane-db check DIR    open DIR/dbVesk.mdb with the password, run an\n"
    "                          integrity check and print the number of contacts,\n"
    "                          whether Norvane changes the contact table, and\n"
    "                          the photos in DIR/IMG/ that no contact names and\n"
    "                          the photo names with no file there\n"
    "  norvane-db index DIR    give a book made by an older Norvane the index\n"
    "                          that lets a removal find a photo's other users\n"
    "                          without reading every contact\n"
    "  norvane-db passphrase DIR [--remove]\n"
    "                          encrypt DIR/dbVesk.mdb under a passphrase of\n"
    "                          your own (asked twice), change it, or with\n"
    "                          --remove go back to the built-in key; the\n"
    "                          current passphrase is asked for when one is set;\n"
    "                          refused while Norvane runs on DIR\n"
    "  norvane-db backup DIR FILE\n"
    "                          write a consistent copy of DIR/dbVesk.mdb to FILE,\n"
    "                          under the same key, also while Norvane runs; an\n"
    "                          existing FILE is never replaced, and FILE is never\n"
    "                          the book's journal or in its photo folder\n"
    "  norvane-db import DIR FILE...\n"
    "                          import vCard (2.1, 3.0, 4.0) and CSV files, told\n"
    "                          apart by their content, in one transaction; prints\n"
    "                          \"imported N, updated M, skipped K\" and one line per\n"
    "                          refused card on standard error; exits 3 when a\n"
    "                          file was refused whole\n"
    "  norvane-db export DIR [--format vcard4|vcard3|csv] [--output FILE] [--force]\n"
    "                          write every contact to standard output (also for\n"
    "                          FILE -), or whole to FILE (never replacing one\n"
    "                          without --force, and never the book or anything in\n"
    "                          its photo folder)\n"
    "  norvane-db account DIR [--url URL --user NAME [--password-command CMD]\n"
    "                          [--allow-insecure] [--trust-fingerprint SHA256] | --remove]\n"
    "                          find the CardDAV address book at URL (the collection,\n"
    "                          your principal or the server) and keep it as the\n"
    "                          book's account; the password is asked for, or is\n"
    "                          the first line CMD prints, and is never stored;\n"
    "                          without options, show the account; --remove\n"
    "                          forgets it (never a contact)\n"
    "  norvane-db sync DIR     bring the book and its CardDAV address book into\n"
    "                          step, both ways; prints what it pulled and pushed\n"
    "  norvane-db --help       show this text\n"
    "Passphrases are read from the terminal without echo, or one per line\n"
    "from standard input.\n";

int create(const QString& folder)
{
    const QString path = databaseFile(folder);
    // The check comes before any folder is made, so an existing book leaves the folder exactly as
    // it was.
    if (QFileInfo::exists(path)) {
        return fail(QStringLiteral("%1 already exists; it was left untouched.").arg(path));
    }
    const QString photos = photoFolder(folder);
    // The photo folder, made here, is for its owner only, whatever the umask.
    const auto ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
    // mkpath succeeds on an existing folder, and an IMG that is already a folder is kept with its
    // own permissions; only a newly made one gets ownerOnly.
    if (!QDir().mkpath(folder) ||
        (!QFileInfo(photos).isDir() && !QDir().mkdir(photos, ownerOnly))) {
        return fail(QStringLiteral("cannot make the folders in %1.").arg(folder));
    }
    if (Status made = createContactDatabase(path); !made.ok()) {
        return fail(QStringLiteral("cannot create %1: %2").arg(path, made.reason()));
    }
    std::printf("created %s\n", qPrintable(path));
    return 0;
}

// A count, and the first few names after it: "2 (a.png, b.png)".
QString countAndNames(QStringList names)
{
    constexpr qsizetype kNamesShown = 10;
    // Sorting keeps the output stable between runs; for example, 12 names print as "12 (first ten
    // names, and 2 more)".
    names.sort();
    QString line = QString::number(names.size());
    if (!names.isEmpty()) {
        line += QStringLiteral(" (") + names.first(std::min(names.size(), kNamesShown)).join(u", ");
        if (names.size() > kNamesShown) {
            line += QStringLiteral(", and %1 more").arg(names.size() - kNamesShown);
        }
        line += u')';
    }
    return line;
}

// The photo folder against the photo names the contacts hold: files no
// contact names (left when an edit gave a contact another picture, or put
// there by hand) and names with no file. Nothing is deleted. A table
// whose photo names cannot be read (another program's) is said so.
void reportPhotos(Database& db, const QString& folder)
{
    QString reason;
    // A prepare failure, such as a tblYou without PROFILE, is reported on standard output and ends
    // the photo check without failing the command.
    Statement names = db.prepare("SELECT DISTINCT PROFILE FROM tblYou WHERE PROFILE <> ''", reason);
    if (!names.isValid()) {
        std::printf("photos: not checked: %s\n", qPrintable(reason));
        return;
    }
    const QDir photos(photoFolder(folder));
    // Where the file system ignores letter case, so does a photo name.
    const Qt::CaseSensitivity letterCase =
#if defined(Q_OS_WIN) || defined(Q_OS_MACOS)
        Qt::CaseInsensitive;
#else
        Qt::CaseSensitive;
#endif
    // Folding both sides makes a file "A.PNG" match the stored name "a.png" on Windows and macOS.
    const auto key = [letterCase](const QString& name) {
        return letterCase == Qt::CaseSensitive ? name : name.toCaseFolded();
    };
    QSet<QString> named;
    QStringList missing;
    bool done = false;
    while (names.next(done)) {
        const QString name = names.text(0);
        named.insert(key(name));
        // A name failing isPlainPhotoName is listed as missing without looking on disk, because
        // the || stops before the file test.
        if (!isPlainPhotoName(name) || !QFileInfo(photos.filePath(name)).isFile()) {
            missing.append(name);
        }
    }
    // done stays false when stepping stopped on an error rather than at the end of the rows, and a
    // partial list is then not reported.
    if (!done) {
        std::printf("photos: not checked: %s\n", qPrintable(db.lastError()));
        return;
    }
    // Only entries directly in IMG/ that are files are listed, and QDir leaves out hidden files
    // unless asked for them.
    const QStringList files = photos.entryList(QDir::Files);
    QStringList unused;
    for (const QString& file : files) {
        if (!named.contains(key(file))) {
            unused.append(file);
        }
    }
    std::printf("photos: %lld in IMG/\nunused photos: %s\nmissing photos: %s\n",
                static_cast<long long>(files.size()), qPrintable(countAndNames(unused)),
                qPrintable(countAndNames(missing)));
}

int check(const QString& folder)
{
    QString password;
    const std::unique_ptr<Database> db = openBookOrSay(folder, password);
    if (!db) {
        return 1;
    }
    QString reason;
    Statement integrity = db->prepare("PRAGMA integrity_check", reason);
    bool done = false;
    if (!integrity.isValid() || !integrity.next(done)) {
        return fail(QStringLiteral("integrity check failed: %1").arg(db->lastError()));
    }
    const QString verdict = integrity.text(0);
    Statement count = db->prepare("SELECT count(*) FROM tblYou", reason);
    if (!count.isValid() || !count.next(done)) {
        return fail(QStringLiteral("cannot count the contacts: %1").arg(reason));
    }
    // Whether changes are taken is only reported; it does not change the exit code.
    const Status writable = checkContactTableWritable(*db);
    std::printf("integrity: %s\ncontacts: %lld\nchanges: %s\n", qPrintable(verdict),
                static_cast<long long>(count.integer(0)),
                qPrintable(writable.ok() ? QStringLiteral("taken")
                                         : QStringLiteral("refused: ") + writable.reason()));
    reportPhotos(*db, folder);
    // Only the integrity verdict decides the exit code; unused or missing photos still give 0.
    return verdict == QLatin1String("ok") ? 0 : 1;
}

int addIndex(const QString& folder)
{
    QString password;
    const std::unique_ptr<Database> db = openBookOrSay(folder, password);
    if (!db) {
        return 1;
    }
    bool added = false;
    // added tells a new index from an existing one, and both end with exit code 0.
    if (Status indexed = addProfileIndex(*db, added); !indexed.ok()) {
        return fail(QStringLiteral("cannot add the index: %1").arg(indexed.reason()));
    }
    std::puts(added ? "index on PROFILE added" : "index on PROFILE already there");
    return 0;
}

// Exit 0 when the import finished, 1 when the book could not be opened or
// written (then nothing was), 2 when a file cannot be read (nothing is
// imported), 3 when a file was refused whole as neither vCard nor a CSV
// Norvane knows (the other files' contacts are imported).
int importContacts(const QString& folder, const QStringList& files)
{
    // Every file is checked before the book is opened, so a bad name ends with code 2 without
    // asking for a passphrase.
    for (const QString& file : files) {
        // A file is read more than once (its kind told first, then its
        // cards), which a pipe cannot give.
        const QFileInfo info(file);
        // Something that exists but is neither a file nor a folder is a pipe, a device or the
        // like.
        if (info.exists() && !info.isFile() && !info.isDir()) {
            fail(QStringLiteral("cannot read %1: it is a pipe or a device, which can be read "
                                "only once; save what it gives to a file and import that")
                     .arg(file));
            return 2;
        }
        if (info.isDir()) {
            fail(QStringLiteral("cannot read %1: it is a folder; name the files in it").arg(file));
            return 2;
        }
        QFile readable(file);
        // Opening here only proves the file can be read; it is closed when readable goes out of
        // scope at the end of each pass.
        if (!info.isFile() || !readable.open(QIODevice::ReadOnly)) {
            fail(QStringLiteral("cannot read %1: %2")
                     .arg(file, info.exists() ? readable.errorString()
                                              : QStringLiteral("there is no such file")));
            return 2;
        }
    }
    QString password;
    const std::unique_ptr<Database> db = openBookOrSay(folder, password);
    if (!db) {
        return 1;
    }
    ImportReport report;
    const Status imported = importFiles(*db, photoFolder(folder), files, report);
    // Problems are printed even when the import then fails as a whole.
    for (const QString& problem : report.problems) {
        std::fprintf(stderr, "%s\n", qPrintable(problem));
    }
    if (!imported.ok()) {
        return fail(QStringLiteral("nothing was imported: %1").arg(imported.reason()));
    }
    std::printf("imported %d, updated %d, skipped %d\n", report.imported, report.updated,
                report.skipped);
    // A Norvane running on the folder shows the new contacts at once.
    if (report.imported + report.updated > 0) {
        SingleInstance(folder).askPrimaryToReload();
    }
    // A refused file gives code 3 even though the other files' contacts were imported and counted.
    return report.refusedFiles > 0 ? 3 : 0;
}

// Hands what is still buffered for standard output to the system: a full
// disk shows only here, after every write was taken.
Status flushStandardOutput(QFile& out)
{
    // The QFile's own buffer is flushed first, then the C library's, and ferror also catches a
    // write to stdout that failed earlier.
    if (out.flush() && std::fflush(stdout) == 0 && !std::ferror(stdout)) {
        return Status::success();
    }
    return Status::failure(QString::fromLocal8Bit(std::strerror(errno)));
}

int exportContacts(const QString& folder, const QStringList& words)
{
    const std::optional<CommandOptions> options =
        readOptions("export", words, {QStringLiteral("--format"), QStringLiteral("--output")},
                    {QStringLiteral("--force")});
    // Any refused option ends with code 2, the code for a wrong command line.
    if (!options) {
        return 2;
    }
    const QString formatName =
        options->values.value(QStringLiteral("--format"), QStringLiteral("vcard4"));
    const QMap<QString, ExportFormat> formats = {{QStringLiteral("vcard4"), ExportFormat::VCard4},
                                                 {QStringLiteral("vcard3"), ExportFormat::VCard3},
                                                 {QStringLiteral("csv"), ExportFormat::Csv}};
    if (!formats.contains(formatName)) {
        std::fprintf(stderr,
                     "norvane-db export: there is no format %s; the formats are vcard4, vcard3 "
                     "and csv\n",
                     qPrintable(formatName));
        return 2;
    }
    // "-" names standard output, as it does for most tools; "./-" is a file.
    QString output = options->value("--output");
    // An empty output means standard output from here on.
    if (output == QLatin1String("-")) {
        output.clear();
    }
    // These checks come before the book is opened, so a refused output never asks for a
    // passphrase.
    if (!output.isEmpty() && QFileInfo(output).isDir()) {
        return fail(QStringLiteral("%1 is a folder; name the file to write in it.").arg(output));
    }
    if (!output.isEmpty() && QFileInfo::exists(output) &&
        !options->has(QStringLiteral("--force"))) {
        return fail(QStringLiteral("%1 exists; give --force to replace it.").arg(output));
    }
    QString password;
    const std::unique_ptr<Database> db = openBookOrSay(folder, password);
    if (!db) {
        return 1;
    }
    QStringList photosLeftOut;
    if (output.isEmpty()) {
        QFile out;
        // stdout is wrapped so the exporter can write to a QIODevice; flushing follows only a
        // successful export, so the first error is the one reported.
        out.open(stdout, QIODevice::WriteOnly);
        Status written = norvane::exportContacts(*db, photoFolder(folder), formats[formatName], out,
                                                 std::nullopt, &photosLeftOut);
        if (written.ok()) {
            written = flushStandardOutput(out);
        }
        if (!written.ok()) {
            return fail(QStringLiteral("export failed: %1").arg(written.reason()));
        }
    } else if (const Status written =
                   exportContactsToFile(*db, photoFolder(folder), formats[formatName], output,
                                        std::nullopt, &photosLeftOut);
               !written.ok()) {
        return fail(
            QStringLiteral("export failed, %1 not written: %2").arg(output, written.reason()));
    }
    // Contacts exported without their photo are listed only after a successful export, and they do
    // not change the exit code.
    for (const QString& photo : std::as_const(photosLeftOut)) {
        std::fprintf(stderr, "norvane-db: exported without its photo: %s\n", qPrintable(photo));
    }
    return 0;
}

int setPassphrase(const QString& folder, bool remove)
{
    const QString path = databaseFile(folder);
    // A Norvane running on the folder keeps reading with the old key and
    // could save nothing more; holding its lock also keeps one from starting
    // while the key changes. A folder without a book, or where the lock
    // cannot even be made, is left to the opening or the change of key to refuse.
    QFile lock(SingleInstance::lockFilePath(folder));
    // The lock file is opened read-write, and made owner-only if it is new; the change is refused
    // only when the book exists and another process holds the lock.
    if (QFileInfo::exists(path) &&
        lock.open(QIODevice::ReadWrite, QFileDevice::ReadOwner | QFileDevice::WriteOwner) &&
        !tryLockFile(lock)) {
        return fail(QStringLiteral("Norvane is running on %1; close it first. %2 was left as it "
                                   "was.")
                        .arg(folder, path));
    }
    QString current;
    const std::unique_ptr<Database> db = openBookOrSay(folder, current);
    if (!db) {
        return 1;
    }
    // The built-in key is the replacement for --remove; otherwise it is replaced by the typed
    // passphrase.
    QString replacement = databasePassword();
    if (!remove) {
        // Both lines are read before either is checked, so the user is always asked twice.
        const std::optional<QString> first = readSecretLine("New passphrase: ");
        const std::optional<QString> second = readSecretLine("Repeat the new passphrase: ");
        if (!first || first->isEmpty()) {
            return fail(QStringLiteral("no passphrase given; %1 was left as it was.").arg(path));
        }
        // Comparing the optionals also counts a missing second line as different from a present
        // first one.
        if (first != second) {
            return fail(
                QStringLiteral("the two passphrases differ; %1 was left as it was.").arg(path));
        }
        replacement = *first;
    }
    if (Status changed = db->rekey(replacement); !changed.ok()) {
        return fail(QStringLiteral("cannot change the key of %1: %2").arg(path, changed.reason()));
    }
    std::printf(remove ? "%s is now under the built-in key again\n"
                       : "%s is now under your passphrase\n",
                qPrintable(path));
    return 0;
}

int backup(const QString& folder, const QString& target)
{
    const QString path = databaseFile(folder);
    QString password;
    const std::unique_ptr<Database> db = openBookOrSay(folder, password);
    if (!db) {
        return 1;
    }
    // The target is checked before anything is copied, so a refused target leaves nothing written.
    if (Status beside = checkFileBesideBook(*db, photoFolder(folder), target); !beside.ok()) {
        return fail(QStringLiteral("cannot back up %1: %2").arg(path, beside.reason()));
    }
    // The copy is written under the password that opened the book, so a backup of a book under a
    // passphrase needs that passphrase to be opened.
    if (Status copied = db->copyTo(target, password); !copied.ok()) {
        return fail(QStringLiteral("cannot back up %1: %2").arg(path, copied.reason()));
    }
    std::printf("backed up %s to %s\n", qPrintable(path), qPrintable(target));
    return 0;
}

// Says what is wrong with the command line, and where to read how it goes.
int refuseUsage(const QString& problem)
{
    std::fprintf(stderr, "norvane-db: %s; norvane-db --help shows how to use it\n",
                 qPrintable(problem));
    return 2;
}

// Refuses what follows a command that takes no such words, as its options
// would be refused; true when there is nothing to refuse.
bool takesOnly(const QString& command, const QStringList& words, const QStringList& switches)
{
    // With no options that take values, any word not in switches is refused; for example,
    // "passphrase DIR --remove extra" is refused with "\"extra\" is not an option".
    return readOptions(command.toUtf8().constData(), words, {}, switches).has_value();
}

// A command's work, given its name, the book's folder and the words after it.
using Command = int (*)(const QString& name, const QString& folder, const QStringList& rest);

// A command that takes nothing after the folder.
template <int (*run)(const QString&)>
int withNothingMore(const QString& name, const QString& folder, const QStringList& rest)
{
    return takesOnly(name, rest, {}) ? run(folder) : 2;
}

// The commands, in the order the usage lists them.
const std::pair<const char*, Command> kCommands[] = {
    {"create", withNothingMore<create>},
    {"check", withNothingMore<check>},
    {"passphrase",
     [](const QString& name, const QString& folder, const QStringList& rest) {
         const QString remove = QStringLiteral("--remove");
         return takesOnly(name, rest, {remove}) ? setPassphrase(folder, rest.contains(remove)) : 2;
     }},
    {"backup",
     [](const QString& name, const QString& folder, const QStringList& rest) {
         // The first word is the target file and is taken even when it begins with a dash;
         // anything after it is refused.
         if (rest.isEmpty()) {
             return refuseUsage(QStringLiteral("backup needs the file to write the copy to"));
         }
         return takesOnly(name, rest.mid(1), {}) ? backup(folder, rest[0]) : 2;
     }},
    {"index", withNothingMore<addIndex>},
    {"import",
     [](const QString&, const QString& folder, const QStringList& rest) {
         // Every word after the folder is a file name, none is read as an option, so "--x" is
         // imported as a file.
         return rest.isEmpty() ? refuseUsage(QStringLiteral("import needs the files to import"))
                               : importContacts(folder, rest);
     }},
    {"export", [](const QString&, const QString& folder,
                  const QStringList& rest) { return exportContacts(folder, rest); }},
    {"account", [](const QString&, const QString& folder,
                   const QStringList& rest) { return account(folder, rest); }},
    {"sync", withNothingMore<sync>},
};

} // namespace

// Exit codes: 0 for success, 1 for a failure reported by fail, 2 for a wrong command line, and 3
// when import refused a whole file.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    // Help is given only when it is the sole argument; "help DIR" is treated as an unknown
    // command.
    if (args.size() == 1 && (args[0] == QLatin1String("--help") || args[0] == QLatin1String("-h") ||
                             args[0] == QLatin1String("help"))) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (args.isEmpty()) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    const QString& command = args[0];
    QStringList names;
    for (const auto& [name, run] : kCommands) {
        if (command == QLatin1String(name)) {
            if (args.size() < 2) {
                return refuseUsage(
                    QStringLiteral("%1 needs the folder of the address book (DIR)").arg(command));
            }
            // The folder is made absolute and cleaned before any command sees it; for example,
            // "/tmp/x/../book/" becomes "/tmp/book".
            return run(command, QDir::cleanPath(QDir(args[1]).absolutePath()), args.mid(2));
        }
        // Names are gathered only until a match; when nothing matches, the list holds every
        // command.
        names.append(QLatin1String(name));
    }
    return refuseUsage(QStringLiteral("there is no command \"%1\"; the commands are %2")
                           .arg(command, names.join(QStringLiteral(", "))));
}
