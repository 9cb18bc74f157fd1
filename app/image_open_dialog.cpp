#include "app/image_open_dialog.h"

#include <QFileDialog>

QString ImageOpenDialogFilter() {
    return QString::fromLatin1(ImageFilterDescription) + QStringLiteral(" (") +
           QString::fromLatin1(ImageFilterPattern) + QLatin1Char(')');
}

bool QtFileOpenDialog::Execute(QWidget* owner, QString& fileName) {
    const QString chosen =
        QFileDialog::getOpenFileName(owner, QString(), QString(), ImageOpenDialogFilter());
    if (chosen.isEmpty()) return false;
    fileName = chosen;
    return true;
}
