#pragma once

// The tool-media services around generated media: which action produced a medium, the
// merge of a generated medium into an action's media, action previews and the filter
// for media the server or the model names. Kept apart from the medium record, which
// every stored message reads.

#include "core/base/json.h"
#include "core/portas/transport_tipos.h"
#include "core/registros/midias_ferramenta.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <optional>

class AcaoDaIa;

namespace midias_ferramenta {

// Previews refuse images larger than this.
inline constexpr qint64 maiorImagemDaPrevia = 26'214'400;

// The action a generated medium belongs to, or -1 when none or when several could be.
// `tipo` is "3d", "video" or anything else for images.
qsizetype etapaDaMidiaGerada(const QList<AcaoDaIa>& acoes, const QString& endereco, const QString& tipo,
                             const QString& id = {});

// Some action already holds a sensitive medium at that address.
bool midiaGeradaSensivel(const QList<AcaoDaIa>& acoes, const QString& endereco);

// The media with `nova` merged in: it replaces (or enriches) the medium announced under
// `chave` or sharing its source, else it is appended.
QList<MidiaDaAcao> mesclarMidiaGerada(const QList<MidiaDaAcao>& midias, const MidiaDaAcao& nova,
                                      const QString& chave);

struct OpcoesDaPrevia {
    QString fonte;
    QString nome;
    QString origem;
    bool sensivel = false;
};

// Keeps image bytes as an action's medium with a small PNG thumbnail in the library
// folder "ferramentas" (sensitive images stay in memory only). None for empty,
// oversized or undecodable images, or a failed write; never throws.
QCoro::Task<std::optional<MidiaDaAcao>> guardarPreviaDaAcao(QByteArray bytes, QString mime,
                                                            OpcoesDaPrevia opcoes = {});

// Media named by the server or the model: only web addresses, the account's private
// media routes and files inside the app's own library stay (a thumbnail elsewhere is
// dropped). A server must not get the app to show or upload arbitrary local files.
QList<MidiaDaAcao> midiasDoServidor(const QList<MidiaDaAcao>& midias);

// The media a tool result leaves on its action: the tool's own media, the web and private
// media its JSON answer lists, and previews of its images (inline, at most 4 images and
// 8,388,608 Base64 characters, when anything is sensitive; a placeholder for the rest).
// Device tools and a JSON answer marked sensitive make every medium sensitive. Never
// throws: what cannot be read is left out.
QCoro::Task<QList<MidiaDaAcao>> prepararMidiasDaFerramenta(RespostaFerramenta resposta);

// The media a JSON answer lists under "midias" (at most 24): only web addresses and the
// account's private routes, so a tool's JSON never gets a local file shown.
QList<MidiaDaAcao> midiasEstruturadas(const Json& valor);

// The first medium of each source, at most 24, with sensitivity spread over copies.
QList<MidiaDaAcao> primeiraDeCadaFonte(const QList<MidiaDaAcao>& midias);

// Inline captures an answer keeps: walking from the newest action and medium, ephemeral
// "data:" media stay while at most 4 of them stay and their sources and thumbnails add up to
// at most 8,388,608 characters; the others become sensitive ephemeral placeholders with no
// source or thumbnail (same mime, name and origin). Every other medium stays as it is.
inline constexpr int maximoDeCapturasNaResposta = 4;
inline constexpr qsizetype maximoDeCaracteresDasCapturas = 8'388'608;
QList<AcaoDaIa> limitarCapturasTemporarias(const QList<AcaoDaIa>& acoes);

} // namespace midias_ferramenta
