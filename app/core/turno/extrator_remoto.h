#pragma once

// Reading on the house server: the text of an image by OCR, and keeping an image there so
// that the house MCP tools can reach it (an attachment mark). Never fails: every failure
// comes back as the reading's reason.

#include "core/documentos/documentos.h"

#include "core/base/json.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>
#include <functional>

using LeituraDoc = Documentos::Leitura;

namespace ExtratorRemoto {

inline constexpr qint64 kLimiteDaLeituraMs = 180'000;
inline constexpr qint64 kLimiteDoOcrMs = 150'000;
inline constexpr qint64 kLimiteDoAnexoMs = 30'000;
// The whole file travels base64-encoded in one JSON body: documents stay at 20 MiB.
inline constexpr qint64 kMaiorDocumento = 20'971'520;
inline constexpr char16_t kSemTextoNaImagem[] = u"o OCR não achou texto nesta imagem";

// A house provider exists.
bool disponivel();
// A document the server can read when this computer could not: PDF and the older Word and Excel.
bool valeATentativa(const QString& nome, qint64 tamanho);
// The text of a document read on the server.
QCoro::Task<LeituraDoc> ler(QByteArray bytes, QString nome);
QCoro::Task<LeituraDoc> lerImagem(QByteArray bytes, QString mime);
QCoro::Task<LeituraDoc> guardarAnexo(QByteArray bytes, QString mime);

// The one exchange with "/zu/extrair"; `interpretar` reads the answer object.
using Interprete = std::function<LeituraDoc(const Json&)>;
QCoro::Task<LeituraDoc> _pedir(Json corpo, Interprete interpretar, qint64 prazo = kLimiteDoOcrMs);

} // namespace ExtratorRemoto
