// The photo box beside the register panel and an edit: the register panel's
// photo step, the edited contact's photo, and another picture chosen for it.
#include "contacts/contact_store.h"
#include "contacts/photo_store.h"
#include "main_window/main_window.h"
#include "widgets/one_line_input.h"
#include "widgets/pictures.h"

#include <QDir>
#include <QFileInfo>

namespace norvane {

// Asks for a picture and reads its preview; none when the dialog was
// cancelled or the file is not a picture, which a box then says.
std::optional<QPixmap> MainWindow::askForPicture(QString& chosen)
{
    chosen = m_services.files->openFile(this);
    if (chosen.isEmpty()) {
        return std::nullopt;
    }
    QString reason;
    const QImage preview = readPreview(chosen, ui.regPic->size(), reason);
    if (preview.isNull()) {
        box(tr("%1 is not a picture Norvane can read.\n\n%2")
                .arg(QFileInfo(chosen).fileName(), reason),
            BoxIcon::Warning);
        return std::nullopt;
    }
    return QPixmap::fromImage(preview);
}

// The photo step: choose a picture, preview it, and keep its path and name.
// A cancelled dialog or a file that is no picture leaves the earlier choice.
void MainWindow::choosePhoto()
{
    QString chosen;
    const std::optional<QPixmap> preview = askForPicture(chosen);
    if (!preview) {
        return;
    }
    m_chosenPreview = *preview;
    ui.regPic->setPixmap(m_chosenPreview);
    m_photoSource = chosen;
    OneLineInput::setTextAsStored(ui.Text1, QFileInfo(chosen).fileName());
}

// Another picture for the contact being edited: shown at once, and copied
// into the photo folder only when the edit is saved under its name.
void MainWindow::choosePhotoForEdit()
{
    QString chosen;
    const std::optional<QPixmap> preview = askForPicture(chosen);
    if (!preview) {
        return;
    }
    ui.regPic->setPixmap(*preview);
    OneLineInput::setTextAsStored(ui.Text1, QFileInfo(chosen).fileName());
    m_editPhoto = {chosen, ui.Text1->text()};
}

// A click on the photo box, or Ctrl+O: the open panel's way to a picture.
void MainWindow::choosePhotoForOpenPanel()
{
    if (ui.picUPD->isVisible()) {
        choosePhotoForEdit();
    } else if (ui.picReg->isVisible()) {
        pressIfReachable(ui.AeroButton5);
    }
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
