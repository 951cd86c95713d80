#include "theme/orvane_logo.h"

#include <QFile>

namespace OrvaneLogo {

QImage atHeight(int pixels)
{
    const QString prescaled =
        QStringLiteral(":/assets/branding/orvane_core_logo_%1.png").arg(pixels);
    if (QFile::exists(prescaled))
        return QImage(prescaled);
    return QImage(QStringLiteral(":/assets/branding/orvane_core_logo.png"))
        .scaledToHeight(pixels, Qt::SmoothTransformation);
}

} // namespace OrvaneLogo
