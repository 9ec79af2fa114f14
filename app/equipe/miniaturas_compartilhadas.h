#pragma once

// Media of shared team rooms. The other people of a room reach neither this desktop's files
// nor its account's private media, so an answer's media go to the room as public web
// addresses, as attachments uploaded to that room, or not at all:
//   - the cleaning functions reduce AI-action maps to what a room may show (no sensitive or
//     ephemeral medium nor anything sharing a source with one, only safe web addresses and
//     attachments of the same room), for what this desktop publishes and what it receives;
//   - the publisher of one answer uploads the raster images the app itself keeps in its media
//     library and the covers of the account's private videos, once per content;
//   - the reference of a room attachment, its address and its download with the account's key.
// A reference names the attachment by the SHA-256 of its bytes, so a download is taken only
// when the bytes are exactly those.

#include "core/base/json.h"
#include "core/registros/midias_ferramenta.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QCoro/QCoroTask>
#include <QList>
#include <QSet>
#include <QString>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>

class AcaoDaIa;
class QNetworkAccessManager;

namespace miniaturas_compartilhadas {

constexpr qint64 kMaiorAnexo = 4'194'304;
constexpr qint64 kPrazoMs = 20'000;
// What one answer may publish.
constexpr int kMaximoDeAcoes = 40;
constexpr int kMaximoDeMidias = 24;
constexpr int kMaximoDeEnvios = 48;
constexpr int kMaximoDeFalhas = 3;
constexpr qint64 kBytesPorResposta = 25'165'824;

// The whole text is "/zu/equipe/sala/<32 hex>/anexo?id=<64 hex>" (lower-case hexadecimal).
bool ehMidiaCompartilhada(const QString& referencia);

// The base without trailing "/" followed by the reference, for an https base with a host and
// no user information, query or fragment; none otherwise. Plain http is taken only for this
// machine's loopback (the local account server of tests and development): the request carries
// the account's key.
std::optional<QUrl> enderecoDaMidiaCompartilhada(const QString& referencia, const QString& base);

// Where a reference is fetched, and with what.
struct AlvoDaMidia {
    QUrl endereco;
    QByteArray autorizacao; // "Bearer " and the team credential's key
};
// None unless the reference matches, an account is signed in with a sync provider, the team
// credential exists, the account and the provider did not change meanwhile, and the credential
// is for the provider's own base URL.
QCoro::Task<std::optional<AlvoDaMidia>> resolverMidiaCompartilhada(QString referencia);

// The attachment's bytes, or none: a GET of its address with the account's key, no redirect
// followed, within 20 s in all; taken only for a 200 of 1 to 4,194,304 bytes (declared and
// received) whose SHA-256 is the reference's id, while the account, its sync provider and the
// provider's key stay the same from the start to the end.
QCoro::Task<std::optional<QByteArray>> baixarMidiaCompartilhada(QString referencia);

// ---- cleaning

// An https address of an ordinary public host name (a dot, a last label of letters or an IDN
// label, no local suffix), without user information, query, fragment, blanks, controls or
// backslashes. Address literals, "localhost" and private names are not.
bool _webSegura(const QString& texto);
// The base name after every backslash became a slash.
QString _nomeSeguro(const QString& nome);
// The raster type the bytes begin as (png, jpeg, gif, webp), or none.
std::optional<QString> _mimeDoRaster(QByteArrayView bytes);
// The name's stem (its safe name without extension, "capa" when empty) with the type's
// extension: "jpg", "gif", "webp", else "png".
QString _nomeDoRaster(const QString& nome, const QString& tipo);
// The sources and thumbnails of every medium that is sensitive or ephemeral once those marks
// spread over copies of the same file.
QSet<QString> _referenciasRestritas(const QList<MidiaDaAcao>& midias);
// A JSON list read as media (items that are not a medium skipped); nothing for anything else.
QList<MidiaDaAcao> _midiasDoJson(const Json& valor);

// One action map in room form: at most its first 24 media, each a safe web address or an
// attachment of `sala` that is neither restricted nor sensitive or ephemeral; "midias" removed
// when none remains.
Json limparAcaoCompartilhada(const Json& acao, const QString& sala,
                             const QSet<QString>& referenciasRestritas = {});
// The first 40 action maps in room form, with 24 media in all kept in action order; a medium
// restricted in one action is removed from every action.
QList<Json> limparAcoesCompartilhadas(const QList<Json>& acoes, const QString& sala);

// ---- the publisher of one answer

class MiniaturasCompartilhadas {
public:
    // The answer's session check: false once its account, provider, key or room binding changed.
    using ChecagemDaSessao = std::function<QCoro::Task<bool>()>;

    struct Opcoes {
        // The only folder local files are published from; empty: the app's media library.
        QString pastaDasMidias;
        // The publisher's own HTTP client; none: the process's client factory.
        std::function<std::unique_ptr<QNetworkAccessManager>()> novoCliente;
        // The account's own download of a private medium (a generated video's cover), with the
        // publisher's client; none: such covers are not published.
        using BaixarCapa = std::function<QCoro::Task<std::optional<QByteArray>>(
            QString rota, QNetworkAccessManager* cliente)>;
        BaixarCapa baixarCapa;
    };

    MiniaturasCompartilhadas(QString baseUrl, QString chave, ChecagemDaSessao sessaoAtual, QString filaId,
                             QString sala);
    MiniaturasCompartilhadas(QString baseUrl, QString chave, ChecagemDaSessao sessaoAtual, QString filaId,
                             QString sala, Opcoes opcoes);
    ~MiniaturasCompartilhadas();
    MiniaturasCompartilhadas(const MiniaturasCompartilhadas&) = delete;
    MiniaturasCompartilhadas& operator=(const MiniaturasCompartilhadas&) = delete;

    // The first 40 actions in room form, their media published within the answer's limits
    // (24 media, 48 contents, 3 failures, 24 MiB); what was published before is reused. File
    // reads, hashing and encoding run off the interface thread.
    QCoro::Task<QList<Json>> acoes(QList<AcaoDaIa> acoes);
    // Closes the publisher: nothing more is published, uploads in flight give nothing.
    void fechar();

    // Uploads sent so far (failed ones included), for tests and benchmarks.
    int enviosFeitos() const;

    struct Estado;

private:
    std::shared_ptr<Estado> _e;
};

} // namespace miniaturas_compartilhadas

using miniaturas_compartilhadas::MiniaturasCompartilhadas;
