// SPDX-License-Identifier: GPL-3.0-or-later
#include "desktop/clipboard_copy.h"

#include <QByteArray>
#include <QMimeData>

#include "image/packed_dib.h"
#include "image/png_writer.h"
#include "image/true_colour_bmp.h"
#include "image/true_colour_png.h"

namespace vexalon {

namespace {

QMimeData* MimeData(const std::vector<uint8_t>& bmp, const std::string& png) {
  auto* data = new QMimeData;
  data->setData(QStringLiteral("image/bmp"),
                QByteArray(reinterpret_cast<const char*>(bmp.data()), qsizetype(bmp.size())));
  data->setData(QStringLiteral("image/png"), QByteArray(png.data(), qsizetype(png.size())));
  return data;
}

}  // namespace

QMimeData* MakeImageMimeData(const IndexedImage& image) {
  return MimeData(BmpFile(image), EncodePalettePng(image));
}

QMimeData* MakeImageMimeData(const SmoothPicture& smooth) {
  return MakeImageMimeData(smooth.Picture());
}

QMimeData* MakeImageMimeData(const TrueColourImage& picture, const TrueColourImage* transparent) {
  return MimeData(Bmp24File(picture), EncodeTrueColourPng(transparent ? *transparent : picture));
}

}  // namespace vexalon
