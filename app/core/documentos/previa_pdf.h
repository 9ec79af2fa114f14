#pragma once

// The picture of a PDF's first page, for a preview. Blocking work: callers run it on a worker.

#include <QByteArray>
#include <optional>

namespace previa_pdf {

// PNG of the first page, about 1,024 pixels on its longer side; none for a PDF that
// cannot be opened or rendered.
std::optional<QByteArray> primeiraPaginaPdf(const QByteArray& pdf);

} // namespace previa_pdf
