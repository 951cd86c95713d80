#pragma once

#include <QImage>

// The launcher's logo. It is shipped scaled to the heights the screens draw it at, for device
// pixel ratios 1 and 2 (34, 48, 56 and twice each), so that start-up decodes a few small pictures
// instead of scaling the 512-pixel original; other heights are still scaled from the original.
namespace OrvaneLogo {

// The logo `pixels` device pixels high.
QImage atHeight(int pixels);

} // namespace OrvaneLogo
