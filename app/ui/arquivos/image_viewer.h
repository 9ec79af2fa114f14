#pragma once

// Saving and sharing a file a message shows: the person picks where a copy goes.

#include <QCoro/QCoroTask>
#include <QString>

class QWidget;

namespace image_viewer {

// Asks where to save (suggesting `nome`'s last segment, else "lumora-" + the current
// milliseconds + an extension from the MIME type) and copies the local file `origem`
// there; the top notice tells "Arquivo salvo: <path>" or "Não consegui salvar o arquivo".
// A cancelled dialog does nothing. True when a copy was made.
QCoro::Task<bool> baixarArquivo(QWidget* contexto, QString origem, QString mime, QString nome);
// The same save flow; a source that cannot be had tells "Não consegui compartilhar o arquivo".
QCoro::Task<bool> compartilharArquivo(QWidget* contexto, QString origem, QString mime, QString nome);

} // namespace image_viewer
