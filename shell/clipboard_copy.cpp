// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/clipboard_copy.h"

#include <QByteArray>
#include <QMimeData>

#include "image/packed_dib.h"
#include "image/png_writer.h"

namespace vexalon {

QMimeData* MakeImageMimeData(const IndexedImage& image) {
  auto* data = new QMimeData;
  const std::vector<uint8_t> bmp = BmpFile(image);
  data->setData(QStringLiteral("image/bmp"),
                QByteArray(reinterpret_cast<const char*>(bmp.data()), qsizetype(bmp.size())));
  const std::string png = EncodePalettePng(image);
  data->setData(QStringLiteral("image/png"), QByteArray(png.data(), qsizetype(png.size())));
  return data;
}

}  // namespace vexalon
