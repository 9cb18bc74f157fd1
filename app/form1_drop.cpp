// A photo dropped onto the main window is chosen as Browse chooses one.
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QTimer>

#include "app/dropped_photo.h"
#include "app/form1.h"
#include "dialogs/form2b.h"

bool TForm1::AcceptsDrop(const QMimeData* data) const { return !Busy && !DroppedPhoto(data).isEmpty(); }

void TForm1::dragEnterEvent(QDragEnterEvent* event) {
    if (AcceptsDrop(event->mimeData())) {
        event->acceptProposedAction();
        // A photo is on its way, as when Browse opens the file dialog: the
        // eye finder loads while the user lets go.
        if (dialogs_.Form2b) dialogs_.Form2b->PrepareEyeSearch();
    } else {
        event->ignore();
    }
}

void TForm1::dragMoveEvent(QDragMoveEvent* event) {
    if (AcceptsDrop(event->mimeData()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void TForm1::dropEvent(QDropEvent* event) {
    const QString photo = Busy ? QString() : DroppedPhoto(event->mimeData());
    if (photo.isEmpty()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    // The preview is modal: opened after the drop has returned, so the file
    // manager the photo came from is not held up while the user marks it.
    QTimer::singleShot(0, this, [this, photo] {
        if (!Busy) ChoosePhoto(photo);
    });
}
