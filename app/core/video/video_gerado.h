#pragma once

// What every screen knows of a video the house service generates: where its files live,
// the names they get, when a job is over, its aspect ratio and the title of its phase.
// The job record is the server's JSON object, passed around unchanged.

#include "core/base/json.h"

#include <QString>

namespace video_gerado {

// The folder "videos/gerados" of the local media library, created when missing.
QString pastaDosVideosGerados();
// "video-gerado-" + the first 8 characters of the id (all of it when shorter) + ".mp4".
QString nomeDoVideoGerado(const QString& idDoTrabalho);
// "video-lumora-" + the first 8 characters of the id + ".mp4": the name offered on saving.
QString nomeParaSalvar(const QString& idDoTrabalho);
// "estado" is "pronto", "erro", "cancelado" or "expirado".
bool videoTerminou(const Json& registro);
// "estado", "fila" when absent.
QString estadoDoVideo(const Json& registro);
// Width over height of "formato": "9:16" 0.5625, "1:1" 1, anything else 16/9.
double proporcaoDoVideo(const Json& registro);
// The widest a card of that record may be: 230 for "9:16", 300 for "1:1", else 380.
int larguraMaximaDoVideo(const Json& registro);
// The translated title of the record's phase ("fase", else "estado", else "fila").
QString tituloDaFaseDoVideo(const Json& registro);
// Job and library file ids come from the server and end up in file names and request
// paths: only letters, digits, "_" and "-", 1 to 128 of them, are taken.
bool idSeguro(const QString& id);
// A member as text: a string as is, a number by its digits, none for anything else.
QString textoDoMembro(const Json& registro, const char* chave);
// A member as a number, or none.
std::optional<double> numeroDoMembro(const Json& registro, const char* chave);

} // namespace video_gerado
