#pragma once

// The pure pieces of the history a turn sends: the OCR note of an image and which PDFs travel as files.

#include "core/registros/models.h"

#include <QList>
#include <QSet>
#include <QString>

namespace app_state {

// The note that carries an image's OCR text to a model that does not see it; `posicao` is
// the image's 1-based place among the message's images.
QString textoDaImagemPorOcr(int posicao, const QString& texto);
// The two newest PDFs (at most 8 MiB each) of the kept history's user messages.
QSet<QString> pdfsQueViajamComoArquivo(const QList<Message>& mensagens);
// The house engine takes PDFs as files: an account-sync profile, in ZU mode or on "vandrel".
bool pdfViajaComoArquivo(bool sincronizaConta, bool modoZu, const QString& modelo);

} // namespace app_state
