#include "app/font_setup.h"

#include <QFont>

void InstallFontSubstitutions() {
    // Without this "MS Sans Serif" falls to the wider DejaVu Sans.
    QFont::insertSubstitution(QStringLiteral("MS Sans Serif"), QStringLiteral("Liberation Sans"));
    // fontconfig normally aliases Arial already; this covers systems without the alias.
    QFont::insertSubstitution(QStringLiteral("Arial"), QStringLiteral("Liberation Sans"));
}
