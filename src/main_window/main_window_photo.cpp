// The photo box beside the register panel and an edit: the register panel's
// photo step, the edited contact's photo, and another picture chosen for it
// or dropped on the window.
#include "contacts/contact_store.h"
#include "contacts/photo_store.h"
#include "main_window/main_window.h"
#include "widgets/one_line_input.h"
#include "widgets/pictures.h"

#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QMimeData>

namespace norvane {

// The photo step of the register panel ("UPLOAD PHOTO"), and the choice of
// another picture in an edit. A cancelled dialog leaves the earlier choice.
void MainWindow::choosePhoto()
{
    const QString chosen = m_services.files->openFile(this);
    if (!chosen.isEmpty()) {
        takePhoto(chosen);
    }
}

// A click on the photo box, or Ctrl+O: the open panel's way to a picture.
void MainWindow::choosePhotoForOpenPanel()
{
    if (ui.picUPD->isVisible()) {
        choosePhoto();
    } else if (ui.picReg->isVisible()) {
        pressIfReachable(ui.AeroButton5);
    }
}

// Previews a picture chosen or dropped, and keeps it for the open panel: the
// register panel keeps its path and name until the window reloads; an edit
// copies it into the photo folder only when it is saved under its name. A
// file that is no picture leaves the earlier choice, and a box says why.
void MainWindow::takePhoto(const QString& path)
{
    QString reason;
    const QImage preview = readPreview(path, ui.regPic->size(), reason);
    if (preview.isNull()) {
        box(tr("%1 is not a picture Norvane can read.\n\n%2")
                .arg(QFileInfo(path).fileName(), reason),
            BoxIcon::Warning);
        return;
    }
    const QPixmap shown = QPixmap::fromImage(preview);
    ui.regPic->setPixmap(shown);
    OneLineInput::setTextAsStored(ui.Text1, QFileInfo(path).fileName());
    if (ui.picUPD->isVisible()) {
        m_editPhoto = {path, ui.Text1->text()};
    } else {
        m_chosenPreview = shown;
        m_photoSource = path;
    }
}

// The one picture file dragged over the window while a panel is open, by
// its name's suffix; empty for anything else.
QString MainWindow::droppedPicture(const QMimeData* data) const
{
    const QList<QUrl> urls = data->urls();
    if (!isEditing() || urls.size() != 1 || !urls.front().isLocalFile()) {
        return {};
    }
    const QString path = urls.front().toLocalFile();
    const QByteArray suffix = QFileInfo(path).suffix().toLower().toLatin1();
    return !suffix.isEmpty() && QImageReader::supportedImageFormats().contains(suffix) ? path
                                                                                       : QString();
}

// The photo box beside an edit shows the photo folder's picture of the
// contact's photo name, never the picture last chosen for a new contact; the
// placeholder where there is none that can be read, or the name leads out of
// the folder.
QPixmap MainWindow::photoPreview(const QString& name) const
{
    QString reason;
    const QImage preview =
        isPlainPhotoName(name)
            ? readPreview(QDir(photoFolder(m_services.folder->path())).filePath(name),
                          ui.regPic->size(), reason)
            : QImage();
    return preview.isNull() ? placeholderPhoto(ui.regPic->size()) : QPixmap::fromImage(preview);
}

// Another photo name typed in an edit shows that photo, or the placeholder
// while the photo folder holds no picture of that name.
void MainWindow::previewTypedPhotoName(const QString& name)
{
    if (ui.picUPD->isVisible()) {
        ui.regPic->setPixmap(photoPreview(name));
    }
}

// Copies the picture chosen for the edit into the photo folder, when the
// photo name still is the one it was chosen under; the edit then names the
// copy (which takes another name when a different picture has that one).
Status MainWindow::storePhotoOfEdit(Contact& edited, StoredPhoto& photo) const
{
    if (m_editPhoto.source.isEmpty() || edited.profile != m_editPhoto.name) {
        return Status::success();
    }
    Status stored = storePhoto(m_editPhoto.source, photoFolder(m_services.folder->path()), photo);
    if (stored.ok()) {
        edited.profile = photo.name;
    }
    return stored;
}

} // namespace norvane
