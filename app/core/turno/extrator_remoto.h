#pragma once

// Reading on the house server: the text of an image by OCR, and keeping an image there so
// that the house MCP tools can reach it (an attachment mark). Never fails: every failure
// comes back as the reading's reason.

#include "core/documentos/documentos.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>

class AppState;

using LeituraDoc = Documentos::Leitura;

namespace ExtratorRemoto {

inline constexpr qint64 kLimiteDoOcrMs = 150'000;
inline constexpr qint64 kLimiteDoAnexoMs = 30'000;
inline constexpr char16_t kSemTextoNaImagem[] = u"o OCR não achou texto nesta imagem";

// A house provider exists.
bool disponivel(const AppState& estado);
QCoro::Task<LeituraDoc> lerImagem(AppState& estado, QByteArray bytes, QString mime);
QCoro::Task<LeituraDoc> guardarAnexo(AppState& estado, QByteArray bytes, QString mime);

} // namespace ExtratorRemoto
