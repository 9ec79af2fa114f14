// The cleaning of AI-action media for a room and the publisher of one answer's media.

#include "core/base/cifra.h"
#include "core/base/espera_com_prazo.h"
#include "core/nucleo/cerca.h"
#include "core/nucleo/leitura_limitada.h"
#include "core/nucleo/trabalho.h"
#include "core/projetos/casa_lumora.h"
#include "core/rede/transport_http.h"
#include "core/registros/models_partes.h"
#include "equipe/miniaturas_compartilhadas.h"

#include <QHash>
#include <QNetworkAccessManager>
#include <QRegularExpression>

#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace miniaturas_compartilhadas {

namespace {

// Group 1 is the room, which daSala compares, and group 2 the SHA-256 of the bytes.
const QRegularExpression& padraoDaReferencia() {
    static const QRegularExpression r(
        QRegularExpression::anchoredPattern(uR"(/zu/equipe/sala/([0-9a-f]{32})/anexo\?id=([0-9a-f]{64}))"_s));
    return r;
}

// A thumbnail that matches goes through compartilharCapaPrivada, which downloads it, instead of
// compartilhar, which refuses private sources or reads local files.
const QRegularExpression& padraoDaCapaPrivada() {
    static const QRegularExpression r(
        QRegularExpression::anchoredPattern(uR"(/v1/zu/video/[0-9a-f]{32}/capa)"_s));
    return r;
}

// A well-formed reference to another room gives false.
bool daSala(const QString& texto, const QString& sala) {
    const QRegularExpressionMatch m = padraoDaReferencia().match(texto);
    return m.hasMatch() && m.captured(1) == sala;
}

// Tests the type an action declares; the bytes are judged later by _mimeDoRaster, which knows the
// same four types.
bool rasterPublicavel(const QString& mime) {
    return mime == u"image/png" || mime == u"image/jpeg" || mime == u"image/gif" || mime == u"image/webp";
}

// An absent key gives an empty text, which both _webSegura and daSala refuse.
QString textoDe(const Json& objeto, const char* chave) {
    const Json* v = json::campo(objeto, chave);
    return v ? json::formaDeTexto(*v) : QString();
}

bool verdadeiro(const Json& objeto, const char* chave) {
    const Json* v = json::campo(objeto, chave);
    return v && v->is_boolean() && v->get<bool>();
}

// Cuts at the last dot only: "a.b.png" gives "a.b", and ".png" gives an empty text.
QString semExtensao(const QString& nome) {
    const qsizetype ponto = nome.lastIndexOf(u'.');
    return ponto >= 0 ? nome.left(ponto) : nome;
}

} // namespace

bool _webSegura(const QString& texto) {
    static const QRegularExpression proibidos(uR"([\x00-\x20\x7f\\])"_s);
    static const QRegularExpression ultimo(uR"(^(?:[a-z]{2,63}|xn--[a-z0-9-]+)$)"_s);
    if (texto.isEmpty() || proibidos.match(texto).hasMatch()) return false;
    const QUrl url(texto, QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != u"https" || url.host().isEmpty() || !url.userInfo().isEmpty() ||
        url.hasQuery() || url.hasFragment())
        return false;
    // The encoded form turns an international name into its ASCII labels, which is what the "xn--"
    // branch of the pattern matches.
    QString host = url.host(QUrl::FullyEncoded).toLower();
    // A final dot is the root form of the same name; without this cut "a.local." would end in an
    // empty label and "a.com." would be refused.
    if (host.endsWith(u'.')) host.chop(1);
    if (!host.contains(u'.') || host.contains(u':')) return false;
    if (!ultimo.match(host.section(u'.', -1)).hasMatch()) return false;
    for (const char* sufixo :
         {".localhost", ".local", ".localdomain", ".internal", ".lan", ".home", ".home.arpa"})
        if (host.endsWith(QLatin1String(sufixo))) return false;
    return true;
}

// "C:\fotos\a.png" gives "a.png"; a path that ends in a slash gives an empty name.
QString _nomeSeguro(const QString& nome) {
    const QString barras = QString(nome).replace(u'\\', u'/');
    return barras.section(u'/', -1);
}

std::optional<QString> _mimeDoRaster(QByteArrayView b) {
    if (b.startsWith(QByteArrayView("\x89PNG\r\n\x1a\n", 8))) return u"image/png"_s;
    if (b.startsWith(QByteArrayView("\xff\xd8\xff", 3))) return u"image/jpeg"_s;
    if (b.startsWith(QByteArrayView("GIF87a")) || b.startsWith(QByteArrayView("GIF89a")))
        return u"image/gif"_s;
    // RIFF also opens other formats, such as WAV, so bytes 8 to 11 decide. The size is tested
    // first because sliced needs all 12 bytes to exist.
    if (b.size() >= 12 && b.startsWith(QByteArrayView("RIFF")) && b.sliced(8, 4) == QByteArrayView("WEBP"))
        return u"image/webp"_s;
    return std::nullopt;
}

QString _nomeDoRaster(const QString& nome, const QString& tipo) {
    const QString extensao = tipo == u"image/jpeg"   ? u"jpg"_s
                             : tipo == u"image/gif"  ? u"gif"_s
                             : tipo == u"image/webp" ? u"webp"_s
                                                     : u"png"_s;
    // The old extension gives way to the one of the real type: "foto.final.jpeg" holding PNG bytes
    // becomes "foto.final.png".
    QString raiz = semExtensao(_nomeSeguro(nome));
    if (raiz.isEmpty()) raiz = u"capa"_s;
    return raiz + u'.' + extensao;
}

QSet<QString> _referenciasRestritas(const QList<MidiaDaAcao>& midias) {
    QSet<QString> restritas;
    // The marks are read from the list protegerMidiasDaAcao returns, not from the input, so an
    // unmarked copy of a marked file is restricted as well.
    for (const MidiaDaAcao& m : models::protegerMidiasDaAcao(midias)) {
        if (!m.sensivel && !m.efemera) continue;
        // Empty texts stay out of the set: limparAcaoCompartilhada looks thumbnails up without
        // testing for empty, so an empty entry would drop every medium that has none.
        if (!m.fonte.isEmpty()) restritas.insert(m.fonte);
        if (!m.miniatura.isEmpty()) restritas.insert(m.miniatura);
    }
    return restritas;
}

QList<MidiaDaAcao> _midiasDoJson(const Json& valor) {
    QList<MidiaDaAcao> midias;
    if (!valor.is_array()) return midias;
    for (const Json& item : valor)
        if (std::optional<MidiaDaAcao> m = MidiaDaAcao::fromJson(item)) midias << *m;
    return midias;
}

Json limparAcaoCompartilhada(const Json& acao, const QString& sala,
                             const QSet<QString>& referenciasRestritas) {
    Json copia = acao.is_object() ? acao : Json::object();
    // Removed first, so the early return below and an empty result both leave a map without media.
    copia.erase("midias");
    const Json* midias = json::campo(acao, "midias");
    if (!midias || !midias->is_array()) return copia;
    QSet<QString> restritas = referenciasRestritas;
    // Computed over all the action's media, including those past the 24th that the loop never
    // reaches: a mark there still restricts an earlier copy.
    restritas.unite(_referenciasRestritas(_midiasDoJson(*midias)));
    Json formas = Json::array();
    // Counts positions, not accepted media: of 30 items with 5 refused among the first 24, 19
    // remain.
    const std::size_t ate = std::min<std::size_t>(midias->size(), kMaximoDeMidias);
    for (std::size_t i = 0; i < ate; ++i) {
        const Json& item = (*midias)[i];
        if (!item.is_object() || verdadeiro(item, "sensivel") || verdadeiro(item, "efemera")) continue;
        const QString fonte = textoDe(item, "fonte");
        const QString miniatura = textoDe(item, "miniatura");
        if (restritas.contains(fonte) || restritas.contains(miniatura)) continue;
        if (!_webSegura(fonte) && !daSala(fonte, sala)) continue;
        // The entry is rebuilt from known keys, so other fields of the item do not reach the room.
        Json forma = Json::object();
        forma["fonte"] = json::js(fonte);
        // A thumbnail the room could not fetch is left out, but the medium itself stays.
        if (_webSegura(miniatura) || daSala(miniatura, sala)) forma["miniatura"] = json::js(miniatura);
        forma["mime"] = json::campo(item, "mime") ? json::js(textoDe(item, "mime")) : Json("image/jpeg");
        forma["nome"] = json::js(_nomeSeguro(textoDe(item, "nome")));
        if (const QString origem = textoDe(item, "origem"); _webSegura(origem))
            forma["origem"] = json::js(origem);
        forma["sensivel"] = false;
        formas.push_back(std::move(forma));
    }
    if (!formas.empty()) copia["midias"] = std::move(formas);
    return copia;
}

QList<Json> limparAcoesCompartilhadas(const QList<Json>& acoes, const QString& sala) {
    QList<Json> mapas;
    for (const Json& a : acoes) {
        // Entries that are not objects take no place among the 40.
        if (mapas.size() >= kMaximoDeAcoes) break;
        if (a.is_object()) mapas << a;
    }
    QList<MidiaDaAcao> todas;
    for (const Json& a : mapas)
        if (const Json* m = json::campo(a, "midias")) todas << _midiasDoJson(*m);
    // Gathered from all kept actions before the first is cleaned, since a mark in the last one
    // must also reach the first.
    const QSet<QString> restritas = _referenciasRestritas(todas);
    qsizetype resta = kMaximoDeMidias;
    QList<Json> limpas;
    for (const Json& a : std::as_const(mapas)) {
        Json limpa = limparAcaoCompartilhada(a, sala, restritas);
        if (auto it = limpa.find("midias"); it != limpa.end()) {
            // The 24 places are used up in order: actions with 10, 20 and 5 clean media keep 10,
            // 14 and 0, and the third stays in the list without "midias".
            const qsizetype ficam = std::min<qsizetype>(resta, qsizetype(it->size()));
            it->erase(it->begin() + ficam, it->end());
            resta -= ficam;
            if (ficam == 0) limpa.erase("midias");
        }
        limpas << std::move(limpa);
    }
    return limpas;
}

// ---- the publisher

namespace {

// One content being uploaded, or uploaded: what its waiters get.
struct Envio {
    // Waiters loop on this flag, so it and referencia must both be set before gatilho fires. A
    // finished upload without a reference has failed.
    bool fim = false;
    std::optional<QString> referencia;
    espera_com_prazo::Gatilho gatilho;
};

// What was really uploaded under a reference; it can differ from the type and name the action
// declared.
struct InfoDaMidia {
    QString mime;
    QString nome;
};

// Bytes made ready for the upload on a worker: only what the request needs is kept.
struct Conteudo {
    QString hash;
    QString mime;
    QString nome;
    qint64 tamanho = 0;
    QByteArray corpo; // the upload's JSON body
};

// What a worker found at a local source.
struct Leitura {
    QString chave; // source, modification time in microseconds and size
    qint64 tamanho = 0;
    // None when the bytes were not read (known key, no room left, size out of range) or are no
    // raster that can be published.
    std::optional<Conteudo> conteudo;
};

// Runs on a worker: the raster bytes become the upload body; anything else is not published.
std::optional<Conteudo> prepararConteudo(const QByteArray& bytes, const QString& nome) {
    // Measures the bytes actually held, whatever size was reported for the file before.
    if (bytes.isEmpty() || bytes.size() > kMaiorAnexo) return std::nullopt;
    const std::optional<QString> tipo = _mimeDoRaster(bytes);
    if (!tipo) return std::nullopt;
    Conteudo c;
    // Taken over the raw bytes, not their base64 form, because the reference names the raw bytes
    // and a download hashes those.
    c.hash = cifra::sha256Hex(bytes);
    c.mime = *tipo;
    c.nome = _nomeDoRaster(nome, *tipo);
    c.tamanho = bytes.size();
    Json corpo = Json::object();
    // The limits count raw bytes, so the body may be larger: 4,194,304 bytes become 5,592,408
    // base64 characters.
    corpo["base64"] = bytes.toBase64().toStdString();
    corpo["sha256"] = json::utf8(c.hash);
    corpo["tipo"] = json::utf8(c.mime);
    corpo["nome"] = json::utf8(_nomeSeguro(c.nome));
    corpo["sensivel"] = false;
    c.corpo = QByteArray::fromStdString(corpo.dump());
    return c;
}

} // namespace

// Owned jointly by the publisher and its running coroutines, so work in flight can outlive the
// publisher object. The coroutines learn from fechada that they must give nothing.
struct MiniaturasCompartilhadas::Estado {
    QString baseUrl;
    QString chave;
    ChecagemDaSessao sessaoAtual;
    QString filaId;
    QString sala;
    QString pasta;
    Opcoes::BaixarCapa baixarCapa;
    // Shared with the requests in flight, which keep it until they let go of it.
    std::shared_ptr<QNetworkAccessManager> cliente;
    // Parent of each upload's own cancellation, so cancelling it ends all uploads in flight.
    std::shared_ptr<CancelamentoDaResposta> cancelamento = CancelamentoDaResposta::criar();
    // From source key to reference. The key is "source|time|size" for a local file and "capa:"
    // plus the route for a private cover.
    QHash<QString, QString> publicadas;
    QHash<QString, InfoDaMidia> infoDaMidia;
    // By SHA-256, both in flight and done. A failed upload is taken out, so the same content can
    // be tried again.
    QHash<QString, std::shared_ptr<Envio>> envios;
    // Raw bytes reserved or uploaded; a failed upload gives its share back.
    qint64 bytesEnviados = 0;
    // Failed uploads and covers that gave no usable bytes. Local files that could not be read are
    // not counted.
    qint64 falhas = 0;
    bool fechada = false;
    int enviosFeitos = 0;
};

namespace {

using Estado = MiniaturasCompartilhadas::Estado;
using Referencia = std::optional<QString>;

QCoro::Task<bool> atual(std::shared_ptr<Estado> e) {
    if (e->fechada || !e->sessaoAtual) co_return false;
    auto checando = e->sessaoAtual();
    const bool ok = co_await std::move(checando);
    // fechar may run during the wait, so the flag is read again after it. Callers likewise repeat
    // this check after their own waits.
    co_return ok && !e->fechada;
}

QCoro::Task<std::optional<QByteArray>> postarMidia(std::shared_ptr<Estado> e, transport::PedidoHttp pedido) {
    // A reference of its own: fechar resets the one in Estado, and the client must live until this
    // request is finished.
    const std::shared_ptr<QNetworkAccessManager> cliente = e->cliente;
    if (!cliente) co_return std::nullopt;
    auto enviando = transport::sendOrThrow(*cliente, std::move(pedido));
    std::unique_ptr<transport::RespostaHttp> resposta = co_await std::move(enviando);
    if (resposta->status() != 200) co_return std::nullopt;
    auto lendo = resposta->corpo(65'536);
    QByteArray corpo = co_await std::move(lendo);
    co_return corpo;
}

QCoro::Task<Referencia> enviar(std::shared_ptr<Estado> e, std::shared_ptr<const Conteudo> c) {
    static const QRegularExpression fila(QRegularExpression::anchoredPattern(u"[0-9a-f]{32}"_s));
    // Known before the upload, since it follows from the room and the content's hash; the server's
    // reply is later compared with it.
    const QString referencia = u"/zu/equipe/sala/"_s + e->sala + u"/anexo?id="_s + c->hash;
    // Also validates the room and the base URL, as the address function returns none for a
    // malformed one.
    const std::optional<QUrl> endereco = enderecoDaMidiaCompartilhada(referencia, e->baseUrl);
    if (!endereco || !fila.match(e->filaId).hasMatch()) co_return std::nullopt;
    if (!co_await atual(e)) co_return std::nullopt;
    QUrl url = *endereco;
    QString caminho = url.path();
    const QString fimDoAnexo = u"/sala/"_s + e->sala + u"/anexo"_s;
    if (!caminho.endsWith(fimDoAnexo)) co_return std::nullopt;
    // Swaps the attachment's path for the upload's: "/v1/zu/equipe/sala/<sala>/anexo" becomes
    // "/v1/zu/equipe/fila/<filaId>/midia".
    caminho.chop(fimDoAnexo.size());
    url.setPath(caminho + u"/fila/"_s + e->filaId + u"/midia"_s);
    // A null query drops the "?id=" part left from the reference.
    url.setQuery(QString());
    transport::PedidoHttp pedido(url, "POST");
    pedido.definirCabecalho("Authorization", "Bearer " + e->chave.toUtf8());
    pedido.definirCabecalho("Content-Type", "application/json");
    pedido.corpo = c->corpo;
    pedido.limiteCabecalhoMs = kPrazoMs;
    // A child of the shared cancellation: fechar ends every upload through the parent, while a
    // timeout cancels just this one.
    pedido.cancelamento = CancelamentoDaResposta::criar(e->cancelamento);
    // Kept apart because pedido is moved into postarMidia below, and the timeout still needs it.
    const std::shared_ptr<CancelamentoDaResposta> cancelar = pedido.cancelamento;
    ++e->enviosFeitos;
    // Two levels: the outer one is empty when the time ran out, the inner one when the client was
    // gone or the status was not 200.
    std::optional<std::optional<QByteArray>> corpo;
    try {
        auto postando = espera_com_prazo::comPrazo(postarMidia(e, std::move(pedido)), kPrazoMs);
        corpo = co_await std::move(postando);
    } catch (const std::exception& erro) {
        qDebug().noquote() << u"[equipe] mídia não enviada: "_s + QString::fromUtf8(erro.what());
        co_return std::nullopt;
    }
    if (!corpo) cancelar->cancelar(); // the 20 s passed: the upload in flight is dropped
    if (!corpo || !*corpo) co_return std::nullopt;
    const std::optional<Json> resposta = json::tentarLer(**corpo);
    // A reply that names another reference counts as a failure, as the room would be pointed at
    // something other than these bytes.
    if (!resposta || !resposta->is_object() || textoDe(*resposta, "fonte") != referencia)
        co_return std::nullopt;
    // Even an accepted upload gives nothing if the session ended while it ran.
    if (!co_await atual(e)) co_return std::nullopt;
    co_return referencia;
}

QCoro::Task<Referencia> publicarBytes(std::shared_ptr<Estado> e, std::shared_ptr<const Conteudo> c,
                                      QString chaveDaFonte) {
    if (!co_await atual(e)) co_return std::nullopt;
    // Nothing suspends between this lookup and the insertion below, so two publications of the
    // same content cannot both start an upload.
    if (const std::shared_ptr<Envio> envio = e->envios.value(c->hash)) {
        // The same content in flight or uploaded: its upload is shared.
        while (!envio->fim)
            co_await espera_com_prazo::proximo(envio->gatilho);
        // A waiter on a failed upload gets none without adding a failure; the one that started it
        // has counted it.
        if (!envio->referencia || !co_await atual(e)) co_return std::nullopt;
        e->publicadas.insert(chaveDaFonte, *envio->referencia);
        if (!e->infoDaMidia.contains(*envio->referencia))
            e->infoDaMidia.insert(*envio->referencia, InfoDaMidia{c->mime, c->nome});
        // A copy: QCoro moves from an lvalue given to co_return.
        co_return Referencia(envio->referencia);
    }
    // Six contents of the largest size fill the budget exactly (6 x 4,194,304 = 25,165,824); a
    // seventh is refused, which is not counted as a failure.
    if (e->bytesEnviados + c->tamanho > kBytesPorResposta) co_return std::nullopt;
    // Reserved before the upload starts, so parallel publications stay within the budget.
    e->bytesEnviados += c->tamanho;
    auto envio = std::make_shared<Envio>();
    e->envios.insert(c->hash, envio);
    auto enviando = enviar(e, c);
    const Referencia referencia = co_await std::move(enviando);
    // The result must be complete before the signal, because waiters read it as soon as they
    // resume. They hold the Envio themselves, so removing it from the table below does not disturb
    // them.
    envio->fim = true;
    envio->referencia = referencia;
    Q_EMIT envio->gatilho.disparou();
    if (!referencia) {
        e->bytesEnviados -= c->tamanho;
        ++e->falhas;
        e->envios.remove(c->hash);
        co_return std::nullopt;
    }
    e->publicadas.insert(chaveDaFonte, *referencia);
    e->infoDaMidia.insert(*referencia, InfoDaMidia{c->mime, c->nome});
    co_return referencia;
}

// Uploads in flight count as well, since they are in envios from the moment they start.
bool semEspaco(const Estado& e) {
    return e.envios.size() >= kMaximoDeEnvios || e.falhas >= kMaximoDeFalhas;
}

// Runs on a worker: the file through the fence of the media folder (links followed only while
// they stay inside it, regular files only), its size and time from the descriptor it opened,
// and its bytes read from that same descriptor unless the key is already published.
Leitura lerFonte(const QString& pasta, const QString& fonte, const QString& caminho, const QString& nome,
                 const QSet<QString>& conhecidas, bool podeLer) {
    Leitura l;
    const nucleo::Descritor fd = nucleo::Cerca(pasta).abrirParaLer(caminho);
    struct stat st {};
    if (::fstat(fd.fd(), &st) != 0) return l;
    // Microseconds: 2 s and 5,000 ns give 2,000,005.
    const qint64 us = qint64(st.st_mtim.tv_sec) * 1'000'000 + st.st_mtim.tv_nsec / 1000;
    l.tamanho = st.st_size;
    // A file whose time or size changed gets a new key, so it is read again rather than answered
    // with the earlier reference.
    l.chave = fonte + u'|' + QString::number(us) + u'|' + QString::number(l.tamanho);
    // Returns the key without content: the caller finds the reference by it if it is known, and
    // otherwise publishes nothing.
    if (conhecidas.contains(l.chave) || !podeLer || l.tamanho < 1 || l.tamanho > kMaiorAnexo) return l;
    // The file may have grown since fstat; prepararConteudo measures what was read and refuses
    // more than kMaiorAnexo.
    l.conteudo = prepararConteudo(nucleo::lerDescritor(fd.fd(), kMaiorAnexo + 1, caminho), nome);
    return l;
}

QCoro::Task<Referencia> compartilhar(std::shared_ptr<Estado> e, QString fonte, QString mime, QString nome) {
    static const QRegularExpression drive(uR"(^[A-Za-z]:[\\/])"_s);
    if (!co_await atual(e)) co_return std::nullopt;
    // What the room can already fetch, a public address or its own attachment below, is returned
    // unchanged and uses none of the upload limits. Everything past those tests must prove to be a
    // local file.
    if (_webSegura(fonte)) co_return fonte;
    if (models::ehFontePrivadaDeMidia(fonte)) co_return std::nullopt;
    if (daSala(fonte, e->sala)) co_return fonte;
    // Leading double slashes or backslashes name a network share, not a file of this machine.
    if (!rasterPublicavel(mime) || fonte.startsWith(u"\\\\"_s) || fonte.startsWith(u"//"_s))
        co_return std::nullopt;
    // A drive path names another system's disk: nothing of it lies in this machine's media.
    if (drive.match(fonte).hasMatch()) co_return std::nullopt;
    const QUrl url(fonte, QUrl::StrictMode);
    if (!url.isValid()) co_return std::nullopt;
    const QString esquema = url.scheme().toLower();
    if (!esquema.isEmpty() && esquema != u"file") co_return std::nullopt;
    // A file address with a host points to another machine.
    if (esquema == u"file" && !url.host().isEmpty()) co_return std::nullopt;
    const QString caminho = esquema == u"file" ? url.toLocalFile() : fonte;
    // Only an absolute path: a relative one would be read against whatever folder it meets.
    if (!caminho.startsWith(u'/')) co_return std::nullopt;

    const QString pasta = e->pasta;
    // Copied so the worker never touches Estado, which the coroutines may change while it reads.
    QSet<QString> conhecidas;
    for (auto it = e->publicadas.cbegin(); it != e->publicadas.cend(); ++it)
        conhecidas.insert(it.key());
    Leitura leitura;
    try {
        auto lendo = nucleo::executar(
            [pasta, fonte, caminho, nome, conhecidas, podeLer = !semEspaco(*e)](nucleo::Andamento&) {
                return lerFonte(pasta, fonte, caminho, nome, conhecidas, podeLer);
            });
        leitura = co_await std::move(lendo);
    } catch (const std::exception&) {
        // Outside the media folder, a link out, a FIFO, missing, unreadable or too big.
        co_return std::nullopt;
    }
    if (leitura.chave.isEmpty()) co_return std::nullopt;
    // Looked up after the wait, so it finds both a key known before and one that another
    // publication added meanwhile.
    if (const auto it = e->publicadas.constFind(leitura.chave); it != e->publicadas.cend()) co_return *it;
    // Room and session are tested again because other publications may have used up the limits
    // while the worker was reading.
    if (!leitura.conteudo || semEspaco(*e) || !co_await atual(e)) co_return std::nullopt;
    auto conteudo = std::make_shared<const Conteudo>(std::move(*leitura.conteudo));
    auto publicando = publicarBytes(e, std::move(conteudo), leitura.chave);
    co_return co_await std::move(publicando);
}

QCoro::Task<Referencia> compartilharCapaPrivada(std::shared_ptr<Estado> e, QString caminho, QString nome) {
    if (!padraoDaCapaPrivada().match(caminho).hasMatch() || !co_await atual(e)) co_return std::nullopt;
    // The prefix keeps cover keys apart from file keys. The key has no time or size, so a
    // published cover is not downloaded again by this publisher.
    const QString chave = u"capa:"_s + caminho;
    if (const auto it = e->publicadas.constFind(chave); it != e->publicadas.cend()) co_return *it;
    // Tested before the download, so no cover is fetched that could not be uploaded.
    if (semEspaco(*e)) co_return std::nullopt;
    std::optional<QByteArray> bytes;
    try {
        // Held across the wait: baixarCapa gets a bare pointer, and fechar may reset Estado's
        // reference meanwhile.
        const std::shared_ptr<QNetworkAccessManager> cliente = e->cliente;
        if (!cliente) co_return std::nullopt;
        if (e->baixarCapa) {
            auto baixando = e->baixarCapa(caminho, cliente.get());
            bytes = co_await std::move(baixando);
        }
    } catch (const std::exception&) {
        bytes.reset();
    }
    // Returns before the failure count, so a session that ended is not counted as a failed cover.
    if (!co_await atual(e)) co_return std::nullopt;
    std::optional<Conteudo> conteudo;
    // The few signature bytes are tested here, so a worker is started only for something that can
    // be published.
    if (bytes && !bytes->isEmpty() && bytes->size() <= kMaiorAnexo && _mimeDoRaster(*bytes)) {
        auto preparando =
            nucleo::executar([b = *bytes, nome](nucleo::Andamento&) { return prepararConteudo(b, nome); });
        conteudo = co_await std::move(preparando);
    }
    // A failed download, a publisher without baixarCapa and bytes that are no raster all end here
    // and use up one of the 3 failures.
    if (!conteudo) {
        ++e->falhas;
        co_return std::nullopt;
    }
    auto publicando = publicarBytes(e, std::make_shared<const Conteudo>(std::move(*conteudo)), chave);
    co_return co_await std::move(publicando);
}

QCoro::Task<QList<Json>> publicarAcoes(std::shared_ptr<Estado> e, QList<AcaoDaIa> todas) {
    const QList<AcaoDaIa> acoes = todas.mid(0, kMaximoDeAcoes);
    QList<MidiaDaAcao> midias;
    for (const AcaoDaIa& a : acoes)
        midias << a.midias();
    // Built from all kept actions before anything is uploaded, so a mark in a later action also
    // stops an earlier copy.
    const QSet<QString> restritas = _referenciasRestritas(midias);
    int publicadas = 0;
    QList<Json> resultado;
    for (const AcaoDaIa& acao : acoes) {
        Json mapa = acao.toJson();
        mapa.erase("midias");
        Json formas = Json::array();
        for (const MidiaDaAcao& m : acao.midias()) {
            // Counts published media across the whole answer, not per action; refused or failed
            // ones take no place.
            if (publicadas >= kMaximoDeMidias) break;
            if (m.sensivel || m.efemera || restritas.contains(m.fonte) ||
                (!m.miniatura.isEmpty() && restritas.contains(m.miniatura)))
                continue;
            auto publicandoFonte = compartilhar(e, m.fonte, m.mime, m.nome);
            const Referencia fonte = co_await std::move(publicandoFonte);
            Referencia miniatura;
            if (!m.miniatura.isEmpty()) {
                if (padraoDaCapaPrivada().match(m.miniatura).hasMatch()) {
                    const QString base = semExtensao(_nomeSeguro(m.nome));
                    // "praia.mp4" gives "praia-capa", to which the upload adds the extension of
                    // the real type.
                    const QString nomeDaCapa = m.nome.isEmpty() ? u"capa"_s : base + u"-capa"_s;
                    auto publicando = compartilharCapaPrivada(e, m.miniatura, nomeDaCapa);
                    miniatura = co_await std::move(publicando);
                } else {
                    // A thumbnail has no declared type, so image/png is passed just to get by the
                    // raster test; the upload takes its type from the bytes.
                    auto publicando =
                        compartilhar(e, m.miniatura, u"image/png"_s, _nomeSeguro(m.nome) + u".png"_s);
                    miniatura = co_await std::move(publicando);
                }
            }
            // When the source itself cannot be published, its thumbnail stands in: a video on this
            // disk appears in the room as its cover.
            const Referencia referencia = fonte ? fonte : miniatura;
            if (!referencia) continue;
            const auto info = e->infoDaMidia.constFind(*referencia);
            const bool comInfo = info != e->infoDaMidia.cend();
            Json forma = Json::object();
            forma["fonte"] = json::js(*referencia);
            if (miniatura) forma["miniatura"] = json::js(*miniatura);
            // The type found in uploaded bytes wins. A reference without that record, such as a
            // web address, keeps the declared type, or image/png when only the thumbnail was
            // published.
            forma["mime"] = json::js(comInfo ? info->mime : fonte ? m.mime : u"image/png"_s);
            // The medium keeps its own name unless an uploaded cover replaced it; then the cover's
            // name, with an image extension, is used.
            forma["nome"] = json::js(fonte || !comInfo ? _nomeSeguro(m.nome) : info->nome);
            if (_webSegura(m.origem)) forma["origem"] = json::js(m.origem);
            forma["sensivel"] = false;
            formas.push_back(std::move(forma));
            ++publicadas;
        }
        if (!formas.empty()) mapa["midias"] = std::move(formas);
        // The finished map passes the same cleaning as received ones. An action whose media all
        // failed is still added, just without "midias".
        resultado << limparAcaoCompartilhada(mapa, e->sala);
    }
    co_return resultado;
}

} // namespace

MiniaturasCompartilhadas::MiniaturasCompartilhadas(QString baseUrl, QString chave,
                                                   ChecagemDaSessao sessaoAtual, QString filaId, QString sala)
    : MiniaturasCompartilhadas(std::move(baseUrl), std::move(chave), std::move(sessaoAtual),
                               std::move(filaId), std::move(sala), Opcoes{}) {}

MiniaturasCompartilhadas::MiniaturasCompartilhadas(QString baseUrl, QString chave,
                                                   ChecagemDaSessao sessaoAtual, QString filaId, QString sala,
                                                   Opcoes opcoes)
    : _e(std::make_shared<Estado>()) {
    _e->baseUrl = std::move(baseUrl);
    _e->chave = std::move(chave);
    _e->sessaoAtual = std::move(sessaoAtual);
    _e->filaId = std::move(filaId);
    _e->sala = std::move(sala);
    // Becomes the fence lerFonte opens files through, so local files outside it are not published.
    _e->pasta =
        opcoes.pastaDasMidias.isEmpty() ? casa_lumora::pastaLocalDaBiblioteca() : opcoes.pastaDasMidias;
    _e->cliente = opcoes.novoCliente ? opcoes.novoCliente() : transport::newClient();
    _e->baixarCapa = std::move(opcoes.baixarCapa);
}

MiniaturasCompartilhadas::~MiniaturasCompartilhadas() {
    fechar();
}

// The coroutine gets the shared Estado rather than this object, so the publisher may be destroyed
// while the result is awaited.
QCoro::Task<QList<Json>> MiniaturasCompartilhadas::acoes(QList<AcaoDaIa> lista) {
    return publicarAcoes(_e, std::move(lista));
}

void MiniaturasCompartilhadas::fechar() {
    if (_e->fechada) return;
    // Set before the cancellation, so coroutines resumed by it already see the publisher as closed
    // in atual. The destructor calls this too; a second call does nothing.
    _e->fechada = true;
    // Uploads in flight end now and give nothing; the client goes once they let go of it.
    _e->cancelamento->cancelar();
    _e->cliente.reset();
}

int MiniaturasCompartilhadas::enviosFeitos() const {
    return _e->enviosFeitos;
}

} // namespace miniaturas_compartilhadas
