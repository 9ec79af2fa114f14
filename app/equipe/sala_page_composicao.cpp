// The room page's composer side: the queue of attachments, the mentions and the reply target
// that go with the next message, the send with its placeholder, the typing notices and the
// voice notes. Everything runs on the interface thread; each step after a wait checks that
// the page still serves the same account before it writes or shows anything.

#include "equipe/sala_page.h"

#include "core/base/assincrono.h"
#include "core/base/erros.h"
#include "core/base/relogio.h"
#include "core/nucleo/cerca.h"
#include "core/nucleo/leitura_limitada.h"
#include "core/nucleo/trabalho.h"
#include "core/portas/conta_de_sync.h"
#include "core/texto/idioma.h"
#include "plataforma/gravador_de_audio.h"
#include "plataforma/pastas.h"
#include "sync/zu_sync.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QScopeGuard>
#include <atomic>

using namespace Qt::StringLiterals;

namespace {

// Reads the account id from the sync port at each call, so a changed account shows at once; empty
// text when no sync object is registered.
QString contaAgora() {
    const app_state::ContaDeSync* sync = app_state::contaDeSync();
    return sync ? sync->idDaConta() : QString();
}

QString nomeAgora() {
    const app_state::ContaDeSync* sync = app_state::contaDeSync();
    return sync ? sync->nomeDaConta() : QString();
}

// An absent or null field gives empty text, which callers treat as "no value"; any other type is
// turned into text by json::formaDeTexto.
QString textoDe(const Json& mapa, const char* chave) {
    const Json* v = json::campo(mapa, chave);
    return v && !v->is_null() ? json::formaDeTexto(*v) : QString();
}

const QString kMuitosAnexos = u"Máximo de 6 anexos em espera."_s;
const QString kAnexoGrande = u"Anexo grande demais (até 4 MB)."_s;

// What reading one file gave: its bytes, or why it is not queued.
struct LidoParaAFila {
    QByteArray bytes;
    // Set instead of throwing, so adicionarArquivo can show its own size notice; `bytes` then
    // stays empty.
    bool grande = false;
};

} // namespace

namespace sala_page {

QString tipoDoAnexo(const QString& nome) {
    // The last dot decides: "foto.final.PNG" gives "png" and so image/png. A name without a dot,
    // or ending in one, has an empty extension and falls to application/octet-stream.
    const qsizetype ponto = nome.lastIndexOf(u'.');
    const QString ext = ponto < 0 ? QString() : nome.mid(ponto + 1).toLower();
    static const QHash<QString, QString> tabela{
        {u"png"_s, u"image/png"_s},   {u"jpg"_s, u"image/jpeg"_s}, {u"jpeg"_s, u"image/jpeg"_s},
        {u"webp"_s, u"image/webp"_s}, {u"gif"_s, u"image/gif"_s},  {u"pdf"_s, u"application/pdf"_s},
        {u"m4a"_s, u"audio/mp4"_s},   {u"mp3"_s, u"audio/mpeg"_s}, {u"ogg"_s, u"audio/ogg"_s},
        {u"wav"_s, u"audio/wav"_s},   {u"mp4"_s, u"video/mp4"_s},  {u"mov"_s, u"video/quicktime"_s},
        {u"webm"_s, u"video/webm"_s}, {u"txt"_s, u"text/plain"_s}, {u"md"_s, u"text/plain"_s},
    };
    return tabela.value(ext, u"application/octet-stream"_s);
}

QString primeiroNome(const QString& nome) {
    const qsizetype espaco = nome.indexOf(u' ');
    return espaco < 0 ? nome : nome.left(espaco);
}

std::optional<SugestoesDeMencao> sugestoesDeMencao(const QString& texto, qsizetype cursor,
                                                   const QList<CandidatoDeMencao>& candidatos) {
    // The cursor may equal the length, which is the place after the last character.
    if (cursor < 0 || cursor > texto.size()) return std::nullopt;
    // The text is cut at the cursor, so "$" means "right before the cursor". The "@" must open the
    // text or follow white space, which keeps "ana@casa" from opening the list, and a space or a
    // second "@" ends the mention.
    static const QRegularExpression arroba(uR"((^|\s)@([^\s@]*)$)"_s);
    const QRegularExpressionMatch achado = arroba.match(texto.left(cursor));
    if (!achado.hasMatch()) return std::nullopt;
    SugestoesDeMencao r;
    r.consulta = achado.captured(2).toLower();
    // For "oi @Mar" with the cursor at 7, the match ends at 7 and the query has 3 characters, so
    // the "@" stands at 7 - 3 - 1 = 3. The start of the match would not do, as it may be the space
    // before. The size is taken from the captured text, because lower-casing can change a length.
    r.inicio = achado.capturedEnd(0) - achado.captured(2).size() - 1;
    // A bare "@" has an empty query, which every name contains, so all the candidates are offered.
    for (const CandidatoDeMencao& c : candidatos)
        if (c.nome.toLower().contains(r.consulta)) r.candidatos << c;
    if (r.candidatos.isEmpty()) return std::nullopt;
    return r;
}

QCoro::Task<> _descartar(std::shared_ptr<GravadorDeAudio> gravador, QString arquivo) {
    if (gravador) {
        try {
            // A recorder that fails to stop must not keep its file on disk, so the exception ends
            // here and the removal below still runs.
            co_await gravador->parar();
        } catch (const std::exception&) {
        }
        gravador.reset();
    }
    if (!arquivo.isEmpty()) QFile::remove(arquivo);
}

} // namespace sala_page

// ---- Mentions and the reply target

QList<CandidatoDeMencao> SalaPage::candidatosDeMencao() const {
    // The AI comes first, and not at all in an AI room; members without an id and this account
    // itself are left out.
    QList<CandidatoDeMencao> r;
    if (!ehIa()) r << CandidatoDeMencao{u"ia"_s, idioma::t(u"IA da equipe"_s)};
    const QString eu = contaAgora();
    for (const Json& m : _membrosDaEquipe) {
        const QString id = textoDe(m, "user_id");
        if (id.isEmpty() || id == eu) continue;
        r << CandidatoDeMencao{id, textoDe(m, "nome")};
    }
    return r;
}

void SalaPage::mencionar(const CandidatoDeMencao& c) {
    // Ids keep the order of their first mention, and a person mentioned twice goes once in the
    // body that enviar builds.
    if (!c.userId.isEmpty() && !_mencoes.contains(c.userId)) _mencoes << c.userId;
}

void SalaPage::responderA(std::optional<QString> id) {
    _respondeA = std::move(id);
    Q_EMIT mudou();
}

void SalaPage::tirarAnexo(qsizetype i) {
    if (i < 0 || i >= _fila.size()) return;
    _fila.removeAt(i);
    Q_EMIT mudou();
}

void SalaPage::_avisar(const QString& texto) {
    if (aoAvisar) aoAvisar(texto);
}

// ---- The queue of attachments

QCoro::Task<> SalaPage::adicionarArquivo(ArquivoParaAnexar arquivo,
                                         std::function<std::optional<bool>()> aindaValido) {
    // The page can be destroyed while the file is being read. `valido` tests this pointer first,
    // so no member is touched after that; what it captures by reference lives in the coroutine's
    // frame and outlasts the wait.
    QPointer<SalaPage> eu(this);
    const qint64 geracao = _geracaoAgora();
    const auto valido = [&] {
        // An empty optional compares unequal to false, so only an explicit false from
        // `aindaValido` calls the file off.
        return eu && _vistaAtual() && (!aindaValido || aindaValido() != false) && _geracaoAgora() == geracao;
    };
    if (!valido()) co_return;
    // Tested before the read too, so a full queue does not cost loading a file.
    if (_fila.size() >= kMaximoDeAnexos) {
        _avisar(idioma::t(kMuitosAnexos));
        co_return;
    }
    LidoParaAFila lido;
    try {
        if (arquivo.dadosColados) {
            // The size is tested before the copy. Exactly 4194304 bytes still pass; one more is
            // refused.
            lido.grande = arquivo.dadosColados->size() > kMaiorAnexoNaFila;
            if (!lido.grande) lido.bytes = *arquivo.dadosColados;
        } else {
            // The job gets its own copy of the path and touches neither the page nor the
            // coroutine's parameters.
            const QString caminho = arquivo.caminho;
            // The length first, then the whole file within the same ceiling: a file that grew
            // between the two is refused as well.
            lido = co_await nucleo::executar([caminho](nucleo::Andamento&) {
                LidoParaAFila r;
                if (QFileInfo(caminho).size() > kMaiorAnexoNaFila) {
                    r.grande = true;
                    return r;
                }
                try {
                    r.bytes = nucleo::lerArquivoEscolhido(caminho, kMaiorAnexoNaFila);
                } catch (const nucleo::LeituraExcedida&) {
                    r.grande = true;
                }
                return r;
            });
        }
    } catch (const std::exception& e) {
        // An error that arrives after the page closed or the account changed ends silently.
        if (valido()) _avisar(EquipeApi::textoDoErro(e));
        co_return;
    }
    if (!valido()) co_return;
    if (lido.grande) {
        _avisar(idioma::t(kAnexoGrande));
        co_return;
    }
    // Another intake may have filled the queue during the read.
    if (_fila.size() >= kMaximoDeAnexos) {
        _avisar(idioma::t(kMuitosAnexos));
        co_return;
    }
    // Without a "/" the search gives -1, and mid(0) keeps the whole name.
    const QString nome = arquivo.dadosColados ? u"clipboard.png"_s
                                              : arquivo.caminho.mid(arquivo.caminho.lastIndexOf(u'/') + 1);
    const QString tipo = arquivo.dadosColados ? u"image/png"_s : sala_page::tipoDoAnexo(nome);
    // The whole content waits in memory as base64, a third larger than the file: a full 4194304
    // bytes become 5592408 characters.
    _fila << Json{{"nome", json::js(nome)},
                  {"tipo", json::js(tipo)},
                  {"base64", json::js(QString::fromLatin1(lido.bytes.toBase64()))}};
    Q_EMIT mudou();
}

QCoro::Task<> SalaPage::receberArquivos(QList<ArquivoParaAnexar> arquivos) {
    QPointer<SalaPage> eu(this);
    // What must stay the same for the whole batch; a change in any of these values stops the files
    // still to come.
    struct Identidade {
        QString conta, contaLocal;
        qint64 geracao;
        QString sala, equipe;
        bool operator==(const Identidade&) const = default;
    };
    const auto identidade = [this] {
        return Identidade{contaAgora(), _contaLocalAgora(), _geracaoAgora(), _salaId, _equipeId};
    };
    const Identidade capturada = identidade();
    // `identidade` holds a plain `this`, so the test of `eu` has to come first: it stops the
    // expression before a destroyed page is read.
    const auto confere = [eu, identidade, capturada]() -> std::optional<bool> {
        return eu && eu->_vistaAtual() && identidade() == capturada;
    };
    if (!*confere()) co_return;
    // With 4 queued, 2 more make 6 and are taken; 3 would make 7, and then none is.
    if (arquivos.size() + _fila.size() > kMaximoDeAnexos) {
        _avisar(idioma::t(kMuitosAnexos));
        co_return;
    }
    for (ArquivoParaAnexar& a : arquivos) {
        // The page may have gone during the previous file. Files are awaited one at a time, so the
        // queue keeps the order in which they were given.
        if (!*confere()) co_return;
        co_await adicionarArquivo(std::move(a), confere);
    }
}

// ---- Sending

QString SalaPage::_novoCid() {
    // The clock alone repeats within one microsecond; the counter never does.
    static std::atomic<quint64> contador{0};
    // The number is padded to 8 digits, as in "c_<microseconds>_00000001". `_pendentes` is a map
    // sorted by this text, so placeholders normally list in the order they were sent.
    return u"c_"_s + QString::number(relogio::agoraUs()) + u'_' +
           QStringLiteral("%1").arg(++contador, 8, 10, QLatin1Char('0'));
}

// Nothing waits before `_mandar`, so the text, mentions, queue and reply target are taken as one
// consistent set.
QCoro::Task<> SalaPage::enviar(QString texto) {
    if (!_vistaAtual()) co_return;
    const QString limpo = texto.trimmed();
    if (limpo.isEmpty() && _fila.isEmpty()) co_return;
    const QString cid = _novoCid();
    Json mencoes = Json::array();
    for (const QString& m : std::as_const(_mencoes))
        mencoes.push_back(json::js(m));
    // Two lists: `anexos` carries the base64 to the server, while the placeholder's copy has only
    // names and types.
    Json anexos = Json::array();
    Json anexosDaCopia = Json::array();
    for (const Json& a : std::as_const(_fila)) {
        anexos.push_back(a);
        anexosDaCopia.push_back(
            Json{{"nome", a.value("nome", Json(""))}, {"tipo", a.value("tipo", Json(""))}});
    }
    Json corpo{{"texto", json::js(limpo)}, {"mencoes", mencoes}, {"anexos", anexos}};
    if (_respondeA) corpo["responde_a"] = json::js(*_respondeA);
    corpo["cid"] = json::js(cid);

    if (aoEsvaziarCompositor) aoEsvaziarCompositor();
    // A send says nothing about typing: the message itself ends it.
    _timerOcioso->parar();
    // The flag is set directly because `_avisarDigitando(false)` would queue an "off" request.
    _digitandoLigado = false;
    // Inserted before the request starts, so that `_mandar` finds it by client id when the answer
    // comes. "criada_em" is in seconds, hence the division of the milliseconds by 1000.
    _pendentes.insert(cid, MensagemDaSala{Json{{"id", json::js(u"local-"_s + cid)},
                                               {"cid", json::js(cid)},
                                               {"_local", true},
                                               {"autor_id", json::js(contaAgora())},
                                               {"autor_nome", json::js(nomeAgora())},
                                               {"tipo", ehIa() ? "prompt" : "texto"},
                                               {"texto", json::js(limpo)},
                                               {"anexos", anexosDaCopia},
                                               {"responde_a", json::js(_respondeA.value_or(QString()))},
                                               {"estado", "enviando"},
                                               {"criada_em", relogio::agoraMs() / 1000}}});
    // Cleared only now that the body and the placeholder have both taken their values. A failed
    // send does not refill the composer; its content stays in the placeholder's "_corpo".
    _mencoes.clear();
    _fila.clear();
    _respondeA.reset();
    Q_EMIT mudou();
    _ultimoDigitandoUs = 0;
    co_await _mandar(cid, std::move(corpo));
}

QCoro::Task<> SalaPage::reenviar(QString cid) {
    const auto it = _pendentes.find(cid);
    // Only a failed placeholder goes again, so a second request while one is "enviando" does
    // nothing.
    if (it == _pendentes.end() || it->estado() != u"falhou" || !_vistaAtual()) co_return;
    const Json* kept = json::campo(it->mapa, "_corpo");
    if (!kept || !kept->is_object()) co_return;
    // A copy, because the placeholder may be changed or removed while the request is in flight. It
    // still carries the first send's client id.
    const Json corpo = *kept;
    it->mapa["estado"] = "enviando";
    Q_EMIT mudou();
    co_await _mandar(cid, corpo);
}

QCoro::Task<> SalaPage::_mandar(QString cid, Json corpo) {
    QPointer<SalaPage> eu(this);
    std::optional<Json> resposta;
    QString falha;
    try {
        auto pedindo =
            EquipeApi::pedir("POST", u"/sala/"_s + ZuSync::segmento(_salaId) + u"/mensagens"_s, corpo);
        resposta = co_await std::move(pedindo);
    } catch (const std::exception& e) {
        falha = EquipeApi::textoDoErro(e);
    }
    // A living page records the outcome on the placeholder; the notice at the end also needs
    // `_vistaAtual()`.
    if (!eu || !_vivo) co_return;
    // Looked up only after the wait, since the poll may have changed the map meanwhile and left an
    // earlier iterator dangling.
    const auto it = _pendentes.find(cid);
    if (resposta) {
        // Already replaced by the server's copy through the poll.
        if (it == _pendentes.end()) co_return;
        // An answer without an id leaves the "local-" id in place, but the message still counts as
        // sent.
        const QString id = textoDe(*resposta, "id");
        if (!id.isEmpty()) it->mapa["id"] = json::js(id);
        it->mapa["estado"] = "enviado";
        // The body kept by an earlier failure, attachments included, has no use once the message
        // went out.
        it->mapa.erase("_corpo");
        Q_EMIT mudou();
        co_return;
    }
    if (it != _pendentes.end()) {
        it->mapa["estado"] = "falhou";
        // `reenviar` depends on this body and refuses a placeholder without it.
        it->mapa["_corpo"] = corpo;
        Q_EMIT mudou();
    }
    if (_vistaAtual()) _avisar(falha);
}

// ---- Typing notices

void SalaPage::digitou(const QString& texto) {
    if (!_vistaAtual()) return;
    Q_EMIT mudou();
    // Stopped at each edit and started again below, so the idle time counts from the last key.
    _timerOcioso->parar();
    if (!texto.trimmed().isEmpty()) {
        // With keys at 0, 1, 2 and 3.5 s, notices leave at 0 and at 3.5 s; the ones between fall
        // inside the 3 s limit.
        if (!_digitandoLigado || relogio::agoraUs() - _ultimoDigitandoUs > kRepeteDigitandoUs) {
            _ultimoDigitandoUs = relogio::agoraUs();
            _avisarDigitando(true);
        }
        _timerOcioso->iniciar(kOciosoMs);
    } else if (_digitandoLigado) {
        // Text of only white space counts as empty and ends the notice at once, without the idle
        // wait.
        _avisarDigitando(false);
    }
}

void SalaPage::_avisarDigitando(bool ligado) {
    _digitandoLigado = ligado;
    if (!ligado) _ultimoDigitandoUs = 0;
    // "estado" follows `_gravando` at this moment, so `audio` sets the flag before its "on" and
    // clears it after its "off"; both then say "gravando".
    const Json corpo{{"digitando", ligado}, {"estado", _gravando ? "gravando" : "digitando"}};
    // Two requests at once may take two connections and reach the room either way round: the
    // next notice leaves once the room answered the one before.
    const std::shared_ptr<AvisosDeDigitacao> avisos = _avisosDeDigitacao;
    avisos->fila.append({u"/sala/"_s + ZuSync::segmento(_salaId) + u"/presenca"_s, corpo});
    // The loop already running takes the entry just appended, so a second one must not start.
    if (avisos->emVoo) return;
    avisos->emVoo = true;
    // The state comes as a parameter and not as a capture: a coroutine's frame keeps its
    // parameters, while captures would die with the lambda when this method returns.
    auto enviar = [](std::shared_ptr<AvisosDeDigitacao> avisos) -> QCoro::Task<> {
        // The queue is read again after each answer, which picks up notices added meanwhile. There
        // is no wait between finding it empty and clearing `emVoo`, so no notice is left behind.
        while (!avisos->fila.isEmpty()) {
            const auto [caminho, corpo] = avisos->fila.takeFirst();
            try {
                auto pedindo = EquipeApi::pedir("POST", caminho, corpo);
                co_await std::move(pedindo);
            } catch (const std::exception&) {
                // A lost notice only delays what the others see.
            }
        }
        avisos->emVoo = false;
    };
    assincrono::soltar(enviar(avisos), u"[equipe] sala, presença: "_s);
}

// ---- Voice notes

QString SalaPage::_pastaDosAudios() const {
    // This user's own folder: the shared temporary folder would let another local user read
    // the recording or plant a link under its predictable name.
    const QString pasta = QDir(pastas::execucaoPrivada()).filePath(u"audios-da-equipe"_s);
    pastas::criarPrivada(pasta);
    return pasta;
}

QCoro::Task<> SalaPage::_descartarAudio() {
    // Recorder and path are both taken out of the page before the wait, so a recording started
    // meanwhile has its own and is not thrown away with this one.
    std::shared_ptr<GravadorDeAudio> gravador(std::move(_gravador));
    const QString arquivo = std::exchange(_arquivoDoAudio, QString());
    co_await sala_page::_descartar(gravador, arquivo);
}

QCoro::Task<> SalaPage::audio(bool cancelar) {
    QPointer<SalaPage> eu(this);
    // A page that no longer serves its account discards the recording whatever `cancelar` says,
    // and does so before the busy test, so a step still in progress cannot block it.
    if (!_vistaAtual()) {
        _pulsoDaGravacao->parar();
        _limiteDaGravacao->parar();
        co_await _descartarAudio();
        if (eu) _gravando = false;
        co_return;
    }
    if (_audioOcupado) co_return;
    // Held until the coroutine ends, the sending of the note included; calls in between do
    // nothing. The guard releases it on every return and checks that the page still exists.
    _audioOcupado = true;
    auto livre = qScopeGuard([eu] {
        if (eu) eu->_audioOcupado = false;
    });
    if (!_gravador) _gravador = _servicos.fazerGravador();
    // Uses `this` directly, so after a wait `eu` must be tested before calling it.
    const auto falhou = [this](const QString& texto) {
        _pulsoDaGravacao->parar();
        _limiteDaGravacao->parar();
        // A recording that never started announced nothing, so there is no notice to end.
        if (_gravando) _avisarDigitando(false);
        _gravando = false;
        Q_EMIT mudou();
        _avisar(texto);
    };

    if (!_gravando) {
        if (!_servicos.microfonePermitido()) {
            _avisar(idioma::t(u"Preciso da permissão de microfone."_s));
            co_return;
        }
        // A voice note recorded with the queue full could not go out and would be lost.
        if (_fila.size() >= kMaximoDeAnexos) {
            _avisar(idioma::t(kMuitosAnexos));
            co_return;
        }
        QString caminho;
        try {
            caminho = QDir(_pastaDosAudios())
                          .filePath(u"equipe-audio-"_s + QString::number(relogio::agoraUs()) + u".m4a"_s);
        } catch (const std::exception& e) {
            falhou(EquipeApi::textoDoErro(e));
            co_return;
        }
        if (!_vistaAtual()) co_return;
        // Stored before the recorder starts, so that `_descartarAudio` can find the file from then
        // on.
        _arquivoDoAudio = caminho;
        // `comecar` answers an error text, or nothing when it started; a missing recorder takes
        // the same failure path.
        if (const std::optional<QString> erro =
                _gravador ? _gravador->comecar(caminho) : std::optional<QString>(u"gravador"_s)) {
            QFile::remove(caminho);
            _arquivoDoAudio.clear();
            falhou(idioma::t(*erro));
            co_return;
        }
        if (!_vistaAtual()) {
            co_await _descartarAudio();
            co_return;
        }
        _gravando = true;
        Q_EMIT mudou();
        _avisarDigitando(true);
        // Repeating every 3 s renews the notice within the 6 s that a typing flag lasts at most.
        _pulsoDaGravacao->iniciar(kPulsoDaGravacaoMs);
        _limiteDaGravacao->iniciar(kLimiteDaGravacaoMs);
        co_return;
    }

    _pulsoDaGravacao->parar();
    _limiteDaGravacao->parar();
    // Sent while `_gravando` is still true, so the notice ends the recording state that the "on"
    // announced.
    _avisarDigitando(false);
    QString caminho;
    try {
        caminho = co_await _gravador->parar();
    } catch (const std::exception& e) {
        if (!eu) co_return;
        const QString arquivo = std::exchange(_arquivoDoAudio, QString());
        if (!arquivo.isEmpty()) QFile::remove(arquivo);
        falhou(EquipeApi::textoDoErro(e));
        co_return;
    }
    if (!eu) co_return;
    // When the recorder names no file, the path chosen at the start is used.
    if (caminho.isEmpty()) caminho = _arquivoDoAudio;
    _gravando = false;
    Q_EMIT mudou();
    if (caminho.isEmpty()) co_return;
    if (!cancelar) {
        // Awaited to the end because the file is deleted below: by then its bytes are in the queue
        // as base64, and a failed send keeps them in "_corpo".
        co_await adicionarArquivo(ArquivoParaAnexar{caminho, std::nullopt});
        // With the queue full the voice note stays out; what was queued goes all the same.
        if (eu && !_fila.isEmpty()) co_await enviar(textoDoCompositor ? textoDoCompositor() : QString());
    }
    // Reached after a cancel, a refusal or a send alike, so the recording does not stay on disk.
    if (QFile::exists(caminho)) QFile::remove(caminho);
    // Cleared only if it still names this recording, as the field may have changed during the
    // waits.
    if (eu && _arquivoDoAudio == caminho) _arquivoDoAudio.clear();
}
