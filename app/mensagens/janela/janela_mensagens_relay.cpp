/*
 * Carries the commands of a detached messages window to one conversation controller and turns
 * their results, or failures, into JSON answers. abrir builds the relay and its server; the server
 * calls back into executarParaTeste, which runs _executarComando and translates exceptions into
 * the protocol's own. The session check _conferir runs before a command and, for many commands,
 * again after a suspension, because the controller may change while a coroutine waits. A
 * controller change invalidates cached media and may drop the open upload or revoke the relay.
 * Revocation is one way: it blocks new commands, closes the server, waits for running commands and
 * closes the controller last.
 */
#include "mensagens/janela/janela_mensagens_relay.h"

#include "core/base/assincrono.h"
#include "core/base/erros.h"
#include "mensagens/atendente/atendimento_conversa_local.h"
#include "mensagens/banco/banco_mensagens.h"
#include "mensagens/conversa/controle_conversa_local.h"
#include "mensagens/site/envio_chatwoot.h"
#include "mensagens/janela/servidor_janela_mensagens.h"

#include <QCryptographicHash>
#include <QUuid>

namespace {

using C = ComandoJanelaMensagens;

// Being [[noreturn]] lets value-returning functions such as escolha and _executarComando end in a
// call to it without a return after it.
[[noreturn]] void recusar(CodigoJanelaMensagens codigo) {
    throw ComandoJanelaMensagensRecusado(codigo);
}

// The command's arguments were checked against its rules before they reached the relay;
// these readers still refuse anything else as a protocol fault instead of trusting it.
const Json* valor(const Json& argumentos, const char* chave) {
    // A missing key, an explicit null and arguments that are not an object all give nullptr. The
    // typed readers below therefore treat {"limite": null} just like an absent "limite" and use
    // their default.
    if (!argumentos.is_object()) return nullptr;
    const auto it = argumentos.find(chave);
    return it == argumentos.end() || it->is_null() ? nullptr : &*it;
}

// Absence gives `padrao`, while a value of another type is refused, never converted: the number 5
// is not read as "5".
QString texto(const Json& argumentos, const char* chave, const QString& padrao = {}) {
    const Json* v = valor(argumentos, chave);
    if (!v) return padrao;
    if (!v->is_string()) recusar(CodigoJanelaMensagens::protocolo);
    return json::qs(*v);
}

bool booleano(const Json& argumentos, const char* chave, bool padrao = false) {
    const Json* v = valor(argumentos, chave);
    if (!v) return padrao;
    if (!v->is_boolean()) recusar(CodigoJanelaMensagens::protocolo);
    return v->get<bool>();
}

// Leaving out `padrao` makes the argument mandatory: absence is then refused instead of read as a
// default.
qint64 inteiro(const Json& argumentos, const char* chave, std::optional<qint64> padrao = std::nullopt) {
    const Json* v = valor(argumentos, chave);
    if (!v) {
        if (!padrao) recusar(CodigoJanelaMensagens::protocolo);
        return *padrao;
    }
    // True for signed and unsigned JSON integers alike, but false for floating-point values, so
    // 5.0 is refused.
    if (!v->is_number_integer()) recusar(CodigoJanelaMensagens::protocolo);
    // An unsigned value above INT64_MAX, such as 9223372036854775808, would turn negative in the
    // conversion below and could then slip past an upper-bound check.
    if (v->is_number_unsigned() && v->get<std::uint64_t>() > std::uint64_t(INT64_MAX))
        recusar(CodigoJanelaMensagens::protocolo);
    return v->get<qint64>();
}

// An absent list reads as an empty one. A single element that is not a string refuses the whole
// command instead of being skipped.
QStringList textos(const Json& argumentos, const char* chave) {
    const Json* v = valor(argumentos, chave);
    if (!v) return {};
    if (!v->is_array()) recusar(CodigoJanelaMensagens::protocolo);
    QStringList lista;
    for (const Json& e : *v) {
        if (!e.is_string()) recusar(CodigoJanelaMensagens::protocolo);
        lista << json::qs(e);
    }
    return lista;
}

// A choice matched by name against its closed list; any other name is a protocol fault.
QString escolha(const Json& argumentos, const char* chave, std::initializer_list<const char16_t*> nomes) {
    // An absent choice reads as empty text, which matches no option and so ends in the refusal
    // below.
    const QString n = texto(argumentos, chave);
    for (const char16_t* opcao : nomes)
        if (n == QStringView(opcao)) return n;
    recusar(CodigoJanelaMensagens::protocolo);
}

// Measures the document in the canonical form frames are written in, so the size compared is the
// one that would travel. Takes the document by value and hands the same one back, which lets
// callers wrap it around a return expression.
Json limitado(Json documento) {
    if (janela_mensagens_protocolo::bytesCanonicos(documento).size() >
        RelayPaiConversaMensagens::maiorDocumento)
        recusar(CodigoJanelaMensagens::tamanho);
    return documento;
}

Json textosJson(const QStringList& lista) {
    Json a = Json::array();
    for (const QString& s : lista)
        a.push_back(json::js(s));
    return a;
}

QString sha256(const QByteArray& bytes) {
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

} // namespace

// `_alvo` is a copy of the controller's target at construction. validaParaTeste compares it with
// the current target later, so a controller that moves to another conversation ends this relay
// instead of serving the new conversation to the old window. A null controller can be constructed
// with, but fails the first check.
RelayPaiConversaMensagens::RelayPaiConversaMensagens(std::function<bool()> valida,
                                                     AparenciaJanelaConversa aparencia,
                                                     ControleConversaLocal* controle, QObject* pai)
    : QObject(pai), _validaDoAbridor(std::move(valida)), _aparencia(std::move(aparencia)),
      _controle(controle), _alvo(controle ? controle->alvo() : AlvoConversaMensagens{}) {
    connect(&_prazoDoUpload, &relogio::Temporizador::disparou, this, [this] { _fecharUpload(); });
    if (controle)
        _ligacao =
            connect(controle, &ControleConversaMensagens::mudou, this, &RelayPaiConversaMensagens::_mudou);
}

// If a revocation is suspended inside the server's own revogar, destroying the server here would
// free it under that coroutine. Ownership is then released to deleteLater; in the other cases the
// member destroys the server as usual.
RelayPaiConversaMensagens::~RelayPaiConversaMensagens() {
    disconnect(_ligacao);
    // The server closing with this relay must not start a revocation of a relay being destroyed.
    _revogado = true;
    if (_servidor) disconnect(_servidor.get(), nullptr, this, nullptr);
    // A revocation still closing the server keeps it until the event loop turns.
    if (_servidor && _revogacao && !_revogacao->feita) _servidor.release()->deleteLater();
}

// Checks the session before opening the server and again after it, since opening suspends and the
// controller may change meanwhile. The caller gets a relay only when both checks pass.
QCoro::Task<std::unique_ptr<RelayPaiConversaMensagens>>
RelayPaiConversaMensagens::abrir(std::function<bool()> valida, AparenciaJanelaConversa aparencia,
                                 ControleConversaLocal* controle) {
    auto relay =
        std::make_unique<RelayPaiConversaMensagens>(std::move(valida), std::move(aparencia), controle);
    relay->_conferir();
    // The server's callbacks hold this guarded pointer, not the relay itself: once the relay is
    // gone the two queries answer false and a command is refused as sessaoRevogada.
    QPointer<RelayPaiConversaMensagens> eu(relay.get());
    std::unique_ptr<ServidorJanelaMensagens> servidor;
    try {
        servidor = co_await ServidorJanelaMensagens::abrir(
            [eu] { return eu && eu->validaParaTeste(); }, [eu] { return eu && eu->temUploadParaTeste(); },
            [eu](ComandoJanelaMensagens comando, Json argumentos) -> QCoro::Task<Json> {
                if (!eu) throw ComandoJanelaMensagensRecusado(CodigoJanelaMensagens::sessaoRevogada);
                co_return co_await eu->executarParaTeste(comando, std::move(argumentos));
            });
    } catch (const ErroProtocoloJanelaMensagens& e) {
        // Turns a revoked session found while opening into the same exception type _conferir
        // throws, so callers handle one kind of refusal; other protocol errors pass through
        // unchanged.
        if (e.codigo() == CodigoJanelaMensagens::sessaoRevogada)
            recusar(CodigoJanelaMensagens::sessaoRevogada);
        throw;
    }
    relay->_servidor = std::move(servidor);
    // A server that found the window invalid closed itself: the relay follows.
    connect(relay->_servidor.get(), &ServidorJanelaMensagens::revogou, relay.get(), [eu] {
        if (eu && !eu->_revogado)
            assincrono::soltar(eu->revogar(), u"[mensagens] revogação da janela falhou: "_qs);
    });
    // A change during the opening may have invalidated the session before the server was attached
    // and the signal connected, so neither can be relied on to report it.
    if (!relay->validaParaTeste()) {
        co_await relay->revogar();
        recusar(CodigoJanelaMensagens::sessaoRevogada);
    }
    co_return relay;
}

// Port and token exist only once abrir has attached the server; a relay built directly through its
// constructor throws here.
const ConfiguracaoJanelaMensagens& RelayPaiConversaMensagens::configuracao() const {
    if (!_servidor) throw ErroDeEstado(u"janela_mensagens_sem_servidor"_qs);
    return _servidor->configuracao();
}

// The session holds while the relay is not revoked, the opener still agrees, the controller is
// current and its target and account are the ones the relay was opened for. An exception from any
// of these questions counts as invalid, so callers need to handle only true or false.
bool RelayPaiConversaMensagens::validaParaTeste() const {
    try {
        if (_revogado || !_controle || _controle->descartado()) return false;
        if (!_validaDoAbridor || !_validaDoAbridor()) return false;
        if (!_controle->atual()) return false;
        if (!(_controle->alvo() == _alvo)) return false;
        const std::optional<ContaMensageiro> conta = _controle->conta();
        return conta && conta->id == _alvo.caixaId && conta->canal() == _alvo.canal();
    } catch (...) {
        return false;
    }
}

// With `escrita` the account must also be allowed to reply. Losing that permission discards the
// open upload before refusing, so its bytes are not kept for a send that could not follow.
void RelayPaiConversaMensagens::_conferir(bool escrita) {
    if (!validaParaTeste()) recusar(CodigoJanelaMensagens::sessaoRevogada);
    if (!escrita) return;
    const std::optional<ContaMensageiro> conta = _controle->conta();
    if (!conta || !conta->possoResponder()) {
        _fecharUpload();
        recusar(CodigoJanelaMensagens::autorizacao);
    }
}

// Runs on each change the controller signals. The new generation makes _parteDaMidia reject a
// download that was started before the change, and the cached media is dropped for the same
// reason.
void RelayPaiConversaMensagens::_mudou() {
    ++_geracao;
    _midia.reset();
    const std::optional<ContaMensageiro> conta = _controle ? _controle->conta() : std::nullopt;
    if (!conta || !conta->possoResponder()) _fecharUpload();
    if (!validaParaTeste() && !_revogado) {
        Q_EMIT invalidou();
        assincrono::soltar(revogar(), u"[mensagens] revogação da janela falhou: "_qs);
    }
}

// Destroys the Upload, so a reference obtained from _upload dangles afterwards. Calling it with no
// open upload does no harm.
void RelayPaiConversaMensagens::_fecharUpload() {
    _uploadAberto.reset();
    _prazoDoUpload.parar();
}

// Compares the clock as well as relying on the timer, because a busy event loop can fire the timer
// late. The deadline itself already counts as expired.
void RelayPaiConversaMensagens::_soltarUploadVencido() {
    if (_uploadAberto && relogio::agoraMs() >= _uploadAberto->expiraEmMs) _fecharUpload();
}

// Not a plain query: it first drops an expired upload, so a stale one does not keep the relay
// counted as active.
bool RelayPaiConversaMensagens::temUploadParaTeste() {
    _soltarUploadVencido();
    return _uploadAberto.has_value();
}

bool RelayPaiConversaMensagens::emAtividade() {
    if (_emExecucao > 0 || temUploadParaTeste()) return true;
    return _servidor && _servidor->emAtividade();
}

// Gives the open upload for a matching `uploadcap`. No upload, an expired one, a missing
// capability and a wrong one all answer `consumida`. The reference points into `_uploadAberto` and
// ends with _fecharUpload, so it must not be held across a co_await, where the timer or _mudou may
// close the upload.
RelayPaiConversaMensagens::Upload& RelayPaiConversaMensagens::_upload(const Json& argumentos) {
    _conferir(true);
    _soltarUploadVencido();
    const QString cap = texto(argumentos, "uploadcap");
    if (!_uploadAberto || cap.isEmpty() || _uploadAberto->uploadcap != cap)
        recusar(CodigoJanelaMensagens::consumida);
    return *_uploadAberto;
}

// Entry point for the server's commands. Failures are kept in `falha` and rethrown only at the
// end, so the running count and the idle signal that revocation waits for are settled on success
// and failure alike.
QCoro::Task<Json> RelayPaiConversaMensagens::executarParaTeste(ComandoJanelaMensagens comando,
                                                               Json argumentos) {
    _conferir();
    ++_emExecucao;
    // Created by the first command of a busy period and shared by those overlapping it; a null
    // `_ocioso` means that nothing is running.
    if (!_ocioso) _ocioso = std::make_shared<espera_com_prazo::Gatilho>();
    std::exception_ptr falha;
    Json resultado;
    try {
        resultado = co_await _executarComando(comando, std::move(argumentos));
    } catch (const ConflitoRascunhoConversa&) {
        // A draft saved over a text other than the expected one reaches the window as `conflito`,
        // distinct from a malformed request.
        falha = std::make_exception_ptr(ComandoJanelaMensagensRecusado(CodigoJanelaMensagens::conflito));
    } catch (const IntencaoConversaConsumida&) {
        falha = std::make_exception_ptr(ComandoJanelaMensagensConsumido());
    } catch (const IntencaoSiteJaGuardada&) {
        falha = std::make_exception_ptr(IntencaoConversaIncerta());
    } catch (const std::invalid_argument&) {
        // Argument errors (ErroDeArgumento among them): a capability not offered or expired.
        falha = std::make_exception_ptr(ComandoJanelaMensagensRecusado(CodigoJanelaMensagens::protocolo));
    } catch (const std::out_of_range&) {
        // std::out_of_range derives from std::logic_error, not from std::invalid_argument, so it
        // needs its own handler.
        falha = std::make_exception_ptr(ComandoJanelaMensagensRecusado(CodigoJanelaMensagens::protocolo));
    } catch (...) {
        falha = std::current_exception();
    }
    // Only the last of the overlapping commands signals idleness. Moving the trigger out first
    // leaves `_ocioso` null, so a command started from the signal creates a new trigger instead of
    // reusing this one.
    if (--_emExecucao == 0 && _ocioso) {
        // Each waiter holds its own reference until its queued resumption ran.
        const std::shared_ptr<espera_com_prazo::Gatilho> ocioso = std::move(_ocioso);
        Q_EMIT ocioso->disparou();
    }
    if (falha) std::rethrow_exception(falha);
    co_return resultado;
}

Json RelayPaiConversaMensagens::_retratoDaLeitura(const LeituraConversaMensagens& leitura) {
    const std::optional<ContaMensageiro> conta = _controle->conta();
    if (!conta) recusar(CodigoJanelaMensagens::sessaoRevogada);
    return limitado(
        CodecJanelaConversa::retrato(_alvo, _aparencia, *conta, leitura, _controle->operacional()));
}

// Builds the answer shared by the service-desk commands: the people offered and the current
// portrait, with "retrato" null when the port has none.
QCoro::Task<Json> RelayPaiConversaMensagens::_documentoDeAtendimento() {
    _conferir();
    auto* porta = qobject_cast<AtendimentoConversaLocal*>(_controle->atendimento());
    if (!porta) throw ErroDeEstado(u"atendimento_indisponivel"_qs);
    Json pessoas = Json::array();
    for (const PessoaAtendimentoConversa& p : porta->pessoas())
        pessoas.push_back(Json{{"id", json::js(p.id)}, {"nome", json::js(p.nome)}});
    Json retrato = nullptr;
    if (const std::optional<Json> r = porta->retrato()) {
        // Copies only these named keys, so whatever else the port's portrait holds stays in this
        // process. A key the portrait lacks is left out, not sent as null.
        retrato = Json::object();
        for (const char* chave :
             {"config", "pode_administrar", "conversas", "respostas", "macros", "etiquetas"})
            if (const auto it = r->find(chave); it != r->end()) retrato[chave] = *it;
    }
    co_return limitado(Json{{"retrato", std::move(retrato)}, {"pessoas", std::move(pessoas)}});
}

// Serves one slice of a media file per call. The first call downloads the file and keeps it in
// `_midia`; later calls for the same message slice that copy. Asking for another message replaces
// it, so alternating between two messages downloads again each time.
QCoro::Task<Json> RelayPaiConversaMensagens::_parteDaMidia(Json argumentos) {
    const QString mensagemId = texto(argumentos, "mensagemId");
    // Taken before the download suspends: if _mudou ran meanwhile, the numbers differ and the
    // bytes are refused as `conflito` instead of being cached for a changed conversation.
    const quint64 geracao = _geracao;
    if (!_midia || _midia->mensagemId != mensagemId) {
        _midia.reset();
        QByteArray bytes = co_await _controle->obterMidia(mensagemId);
        _conferir();
        if (_geracao != geracao) recusar(CodigoJanelaMensagens::conflito);
        if (bytes.isEmpty() || bytes.size() > maiorAnexo) recusar(CodigoJanelaMensagens::tamanho);
        const QString digest = sha256(bytes);
        _midia = Midia{mensagemId, std::move(bytes), digest};
    }
    const qint64 tamanho = _midia->bytes.size();
    const qint64 inicio = inteiro(argumentos, "inicio");
    const qint64 limite = inteiro(argumentos, "limite");
    // `inicio` equal to the size is refused too, so a reader must stop at "total" rather than ask
    // for an empty last slice.
    if (inicio < 0 || inicio >= tamanho || limite < 1) recusar(CodigoJanelaMensagens::protocolo);
    // Capping `limite` at the file size before adding keeps a huge value from overflowing the sum.
    // With 700000 bytes, `inicio` 524288 and `limite` 262144, the sum 786432 is clamped to 700000
    // and the slice holds 175712 bytes.
    const qint64 fim = std::clamp<qint64>(inicio + std::min<qint64>(limite, tamanho), 0, tamanho);
    _conferir();
    // The digest covers the whole file, not this slice, so it can be checked only once all slices
    // are joined.
    co_return Json{
        {"inicio", inicio},
        {"total", tamanho},
        {"sha256", json::js(_midia->sha256)},
        {"bytesBase64", json::js(QString::fromLatin1(_midia->bytes.mid(inicio, fim - inicio).toBase64()))}};
}

// Query commands await the controller, check the session again and only then build their result,
// so data read during a revocation is not handed out. The commands answering with
// CodecJanelaConversa::envio skip that second check: a refusal there would hide the outcome of a
// send already made.
QCoro::Task<Json> RelayPaiConversaMensagens::_executarComando(ComandoJanelaMensagens comando, Json a) {
    ControleConversaLocal& c = *_controle;
    // The commands with no result are checked again afterwards: a revocation while they ran
    // refuses them.
    const auto semResultado = [this]() -> Json {
        _conferir();
        return nullptr;
    };
    switch (comando) {
    case C::ler: {
        const qint64 limite = inteiro(a, "limite", paginaPadrao);
        const qint64 antes = inteiro(a, "antes", 0);
        const QString antesId = texto(a, "antesId");
        // Checked before the narrowing to int below, which therefore cannot change the value.
        if (limite < 1 || limite > 200) recusar(CodigoJanelaMensagens::protocolo);
        const std::optional<LeituraConversaMensagens> leitura = co_await c.ler(int(limite), antes, antesId);
        _conferir();
        // The session was confirmed just above, so a missing reading here is reported as a failed
        // command and not as a revoked session.
        if (!leitura) recusar(CodigoJanelaMensagens::falhaNoComando);
        co_return _retratoDaLeitura(*leitura);
    }
    case C::abrir:
        co_await c.abrir();
        co_return semResultado();
    case C::fechar:
        c.fechar();
        co_return semResultado();
    case C::atualizarCaixa:
        co_await c.atualizarCaixa();
        co_return semResultado();
    case C::registrarFalhaRascunho:
        c.registrarFalhaDoRascunho();
        co_return semResultado();
    case C::guardarRascunho: {
        // The second text is what the window believes is stored. The answer is the controller's
        // own yes or no, while a ConflitoRascunhoConversa becomes `conflito` in executarParaTeste.
        const bool guardou = co_await c.guardarRascunho(texto(a, "texto"), texto(a, "textoEsperado"));
        _conferir();
        co_return Json(guardou);
    }
    case C::fixar:
        co_await c.fixar(texto(a, "mensagemId"));
        co_return semResultado();
    case C::descartarSugestao:
        co_await c.descartarSugestao();
        co_return semResultado();
    case C::digitando:
        c.digitando(booleano(a, "ativo"), texto(a, "estado", u"digitando"_qs), texto(a, "ultima"));
        co_return semResultado();
    case C::pararDigitacao:
        c.digitando(false);
        co_return semResultado();
    case C::reagir:
        co_await c.reagir(texto(a, "mensagemId"), texto(a, "emoji"));
        co_return semResultado();
    case C::destinosEncaminhamento: {
        // The window receives a `capacidade` for each destination and passes one back in
        // encaminhar. People, transfers and templates work the same way with atribuir,
        // transferirSite and enviarModelo.
        const QList<DestinoDaConversa> destinos = co_await c.destinosEncaminhamento(texto(a, "mensagemId"));
        _conferir();
        Json lista = Json::array();
        for (const DestinoDaConversa& d : destinos)
            lista.push_back(Json{{"capacidade", json::js(d.capacidade)},
                                 {"nome", json::js(d.nome)},
                                 {"origem", json::js(d.origem)}});
        co_return lista;
    }
    case C::encaminhar: {
        const EnvioDaConversa envio = co_await c.encaminhar(texto(a, "mensagemId"), texto(a, "capacidade"));
        co_return CodecJanelaConversa::envio(envio);
    }
    case C::sugerir: {
        const QStringList sugestoes = co_await c.sugerir();
        _conferir();
        co_return textosJson(sugestoes);
    }
    case C::resumir: {
        const QString resumo = co_await c.resumir();
        _conferir();
        co_return json::js(resumo);
    }
    case C::pessoasAtribuicao: {
        const QList<PessoaDaConversa> pessoas = co_await c.pessoasAtribuicao();
        _conferir();
        Json lista = Json::array();
        for (const PessoaDaConversa& p : pessoas)
            lista.push_back(
                Json{{"capacidade", json::js(p.capacidade)}, {"nome", json::js(p.nome)}, {"souEu", p.souEu}});
        co_return lista;
    }
    case C::atribuir:
        co_await c.atribuir(texto(a, "capacidade"));
        co_return semResultado();
    case C::definirModo: {
        const std::optional<ModoIaConversa> modo = controle_conversa::modoDe(
            escolha(a, "modo", {u"padrao", u"desligado", u"sugerir", u"automatico"}));
        if (!modo) recusar(CodigoJanelaMensagens::protocolo);
        const std::optional<QString> aviso = co_await c.definirModo(*modo);
        _conferir();
        // Null tells the window that the mode was set without a notice.
        co_return aviso ? json::js(*aviso) : Json();
    }
    case C::etiquetar:
        co_await c.etiquetar(textos(a, "etiquetas"));
        co_return semResultado();
    case C::assumir:
        co_await c.assumir();
        co_return semResultado();
    case C::devolver:
        co_await c.devolver();
        co_return semResultado();
    case C::lerEstadoSite:
        co_await c.lerEstadoSite();
        co_return semResultado();
    case C::transferenciasSite: {
        const QList<TransferenciaDaConversa> alvos = co_await c.transferenciasSite();
        _conferir();
        Json lista = Json::array();
        for (const TransferenciaDaConversa& t : alvos)
            lista.push_back(Json{{"capacidade", json::js(t.capacidade)},
                                 {"nome", json::js(t.nome)},
                                 {"tipo", json::js(controle_conversa::nome(t.tipo))}});
        co_return lista;
    }
    case C::transferirSite:
        co_await c.transferirSite(texto(a, "capacidade"));
        co_return semResultado();
    case C::concluirSite: {
        // escolha has already refused every other name, so the last branch of the conditional
        // below stands for "outro" alone.
        const QString motivo = escolha(a, "motivo", {u"resolvida", u"semResposta", u"outro"});
        co_await c.concluirSite(motivo == u"resolvida"     ? MotivoConclusaoConversa::resolvida
                                : motivo == u"semResposta" ? MotivoConclusaoConversa::semResposta
                                                           : MotivoConclusaoConversa::outro);
        co_return semResultado();
    }
    case C::reabrirSite:
        co_await c.reabrirSite();
        co_return semResultado();
    case C::spamSite:
        co_await c.spamSite();
        co_return semResultado();
    case C::verificarEnvio:
        co_await c.verificarEnvio(texto(a, "mensagemId"));
        co_return semResultado();
    case C::configurarNotificacoesSite:
        co_await c.configurarNotificacoesSite();
        co_return semResultado();
    case C::carregarModelos: {
        const CatalogoModelosDaConversa catalogo = co_await c.carregarModelos();
        _conferir();
        Json modelos = Json::array();
        for (const ModeloDaConversa& m : catalogo.modelos)
            modelos.push_back(Json{{"capacidade", json::js(m.capacidade)},
                                   {"nome", json::js(m.nome)},
                                   {"idioma", json::js(m.idioma)},
                                   {"texto", json::js(m.texto)},
                                   {"variaveis", m.variaveis},
                                   {"suportado", m.suportado}});
        // The catalogue carries the full text of each template, so its total size is checked
        // before it is answered.
        co_return limitado(Json{{"aviso", json::js(catalogo.aviso)}, {"modelos", std::move(modelos)}});
    }
    case C::enviarModelo: {
        const EnvioDaConversa envio = co_await c.enviarModelo(texto(a, "capacidade"), textos(a, "variaveis"));
        co_return CodecJanelaConversa::envio(envio);
    }
    case C::obterMidia:
        co_return co_await _parteDaMidia(std::move(a));
    case C::arquivoParaSistema: {
        const QString caminho = co_await c.arquivoParaSistema(texto(a, "mensagemId"));
        _conferir();
        // Only the path travels, whereas obterMidia sends the bytes themselves in slices.
        co_return Json{{"caminho", json::js(caminho)}};
    }
    case C::enviarTexto: {
        const EnvioDaConversa envio =
            co_await c.enviarTexto(texto(a, "texto"), texto(a, "respondeA"), texto(a, "sugestao"));
        co_return CodecJanelaConversa::envio(envio);
    }
    case C::enviarNota: {
        const EnvioDaConversa envio = co_await c.enviarNota(texto(a, "texto"), textos(a, "mencoes"));
        co_return CodecJanelaConversa::envio(envio);
    }
    case C::anexoIniciar: {
        // The order matters: permission first, then removal of an expired upload, so that a dead
        // one does not make the relay answer `filaCheia`. One upload at a time is held.
        _conferir(true);
        _soltarUploadVencido();
        if (_uploadAberto) recusar(CodigoJanelaMensagens::filaCheia);
        const qint64 total = inteiro(a, "total");
        if (total < 1 || total > maiorAnexo) recusar(CodigoJanelaMensagens::protocolo);
        // Filled as a local and stored only when complete: an argument of the wrong type throws
        // before `_uploadAberto` is set and leaves no half-started upload behind.
        Upload u;
        u.uploadcap = QUuid::createUuid().toString(QUuid::WithoutBraces);
        u.nome = texto(a, "nome");
        u.mime = texto(a, "mime");
        u.total = total;
        u.legenda = texto(a, "legenda");
        u.voz = booleano(a, "voz");
        // The deadline counts from the start of the upload and parts do not extend it, so all
        // parts and the final enviarAnexo must fit within validadeDoUploadMs.
        u.expiraEmMs = relogio::agoraMs() + validadeDoUploadMs;
        // Copied because `u` is moved from on the next line while the answer still needs the
        // capability.
        const QString cap = u.uploadcap;
        _uploadAberto = std::move(u);
        _prazoDoUpload.iniciar(validadeDoUploadMs);
        co_return Json{{"uploadcap", json::js(cap)}};
    }
    case C::anexoParte: {
        Upload& u = _upload(a);
        // Standard base64 with its padding: the decoder alone would take a text cut short.
        const QByteArray base64 = texto(a, "bytesBase64").toLatin1();
        // Characters outside Latin-1 became "?" in toLatin1, which is not in the base64 alphabet
        // and so aborts the decoding.
        const auto decodificado =
            QByteArray::fromBase64Encoding(base64, QByteArray::AbortOnBase64DecodingErrors);
        const qint64 indice = inteiro(a, "indice");
        const QByteArray& parte = decodificado.decoded;
        // The size the upload would reach with this part. The part is accepted only in sequence,
        // and every part but the last must be exactly parteDoAnexo bytes: for a total of two such
        // parts plus 10 bytes, indices 0 and 1 must be full and index 2 must hold exactly 10.
        const qint64 depois = u.bytes.size() + parte.size();
        const bool aceita = base64.size() % 4 == 0 &&
                            decodificado.decodingStatus == QByteArray::Base64DecodingStatus::Ok &&
                            indice == u.proximoIndice && !parte.isEmpty() && parte.size() <= parteDoAnexo &&
                            depois <= u.total && (depois == u.total || parte.size() == parteDoAnexo);
        // A rejected part ends the whole upload, since later indices could no longer line up; the
        // window has to begin again with anexoIniciar.
        if (!aceita) {
            _fecharUpload();
            recusar(CodigoJanelaMensagens::protocolo);
        }
        u.bytes.append(parte);
        ++u.proximoIndice;
        co_return Json();
    }
    case C::anexoCancelar:
        // Called only for its checks: a stale or foreign capability must not cancel the upload
        // that is open now.
        _upload(a);
        _fecharUpload();
        co_return Json();
    case C::enviarAnexo: {
        Upload& u = _upload(a);
        // Refusing an incomplete upload leaves it open, so the remaining parts can still arrive
        // before the deadline.
        if (u.bytes.size() != u.total) recusar(CodigoJanelaMensagens::protocolo);
        // The upload is moved out and closed before the send suspends. The timer or _mudou can
        // then not take the bytes away midway, and a second enviarAnexo with the same capability
        // gets `consumida`. A failed send therefore needs a new upload. The move must precede
        // _fecharUpload, which destroys what `u` refers to.
        Upload pronto = std::move(u);
        _fecharUpload();
        const EnvioDaConversa envio = co_await c.enviarAnexo(std::move(pronto.bytes), pronto.legenda,
                                                             pronto.mime, pronto.nome, pronto.voz);
        co_return CodecJanelaConversa::envio(envio);
    }
    case C::atendimentoAbrir:
    case C::atendimentoCarregar:
    case C::atendimentoPrioridade:
    case C::atendimentoEquipe:
    case C::atendimentoEtiquetas:
    case C::atendimentoEstado:
    case C::atendimentoPedirAvaliacao:
    case C::atendimentoEnviarResposta:
    case C::atendimentoAplicarMacro:
    case C::atendimentoRegistrarConsentimento: {
        // Only the local implementation of the port is accepted; a null or different one fails as
        // unavailable. The guarded pointer made from it shows after the await whether the port
        // still exists.
        auto* porta = qobject_cast<AtendimentoConversaLocal*>(c.atendimento());
        if (!porta) throw ErroDeEstado(u"atendimento_indisponivel"_qs);
        QPointer<AtendimentoConversaLocal> p(porta);
        switch (comando) {
        case C::atendimentoAbrir:
            co_await p->abrir();
            break;
        case C::atendimentoCarregar:
            co_await p->carregar();
            break;
        case C::atendimentoPrioridade:
            co_await p->prioridade(escolha(a, "prioridade", {u"baixa", u"normal", u"alta", u"urgente"}));
            break;
        case C::atendimentoEquipe:
            co_await p->equipe(texto(a, "idOferecido"));
            break;
        case C::atendimentoEtiquetas:
            co_await p->etiquetas(textos(a, "idsOferecidos"));
            break;
        case C::atendimentoEstado:
            // An absent "adiarAte" is passed on as 0.
            co_await p->estado(escolha(a, "estado", {u"aberta", u"resolvida", u"adiada"}),
                               inteiro(a, "adiarAte", 0));
            break;
        case C::atendimentoPedirAvaliacao:
            co_await p->pedirAvaliacao();
            break;
        case C::atendimentoEnviarResposta:
            co_await p->enviarResposta(texto(a, "idOferecido"), texto(a, "chaveDaTentativa"));
            break;
        case C::atendimentoAplicarMacro:
            co_await p->aplicarMacro(texto(a, "idOferecido"), texto(a, "chaveDaTentativa"));
            break;
        // The outer case labels leave only atendimentoRegistrarConsentimento for this branch; a
        // command added to that list without its own case here would be recorded as consent.
        default:
            co_await p->registrarConsentimento(booleano(a, "ativo"), texto(a, "evidencia"),
                                               texto(a, "fonte"));
            break;
        }
        // A port destroyed during the await means that the conversation it served is gone.
        // Otherwise each of these commands answers with a fresh document, so the window needs no
        // separate read after a change.
        if (!p) recusar(CodigoJanelaMensagens::sessaoRevogada);
        co_return co_await _documentoDeAtendimento();
    }
    }
    // Reached only by a value that no case above handles.
    recusar(CodigoJanelaMensagens::protocolo);
}

// The first caller does the work and later ones wait for its end, or return at once when it is
// over. `_revogacao` is set before the first suspension, so overlapping calls cannot start a
// second closing. A failure is thrown to the first caller alone; the waiting ones simply resume.
QCoro::Task<> RelayPaiConversaMensagens::revogar() {
    if (!_revogacao) {
        _revogacao = std::make_shared<Revogacao>();
        co_await _revogarUmaVez();
        co_return;
    }
    // This reference keeps the trigger alive for the waiter even if the relay is destroyed
    // meanwhile.
    const std::shared_ptr<Revogacao> r = _revogacao;
    if (!r->feita) co_await espera_com_prazo::proximo(r->fim);
}

QCoro::Task<> RelayPaiConversaMensagens::_revogarUmaVez() {
    // Held locally, like the guarded pointer below, because the relay may be destroyed during the
    // awaits and its members can then no longer be touched.
    const std::shared_ptr<Revogacao> r = _revogacao;
    QPointer<RelayPaiConversaMensagens> eu(this);
    // Set before anything suspends, so from here on _conferir refuses new commands and also
    // running ones that reach their next check.
    _revogado = true;
    disconnect(_ligacao);
    _fecharUpload();
    _midia.reset();
    try {
        if (_servidor) co_await _servidor->revogar();
        // A relay destroyed meanwhile has nothing left to close.
        if (eu) {
            // Running commands still use the controller, so it is closed only after the last of
            // them has finished. The copy keeps the trigger alive after executarParaTeste moves it
            // out of the member.
            if (const std::shared_ptr<espera_com_prazo::Gatilho> ocioso = _ocioso)
                co_await espera_com_prazo::proximo(*ocioso);
        }
        // The wait above may have outlived the relay, so the pointer is tested again before the
        // controller is reached through it.
        if (eu && _controle) _controle->fechar();
    } catch (...) {
        // Completion is announced on failure too, otherwise callers waiting in revogar would never
        // resume. The flag is set before the signal so that a call made from it returns at once.
        r->feita = true;
        Q_EMIT r->fim.disparou();
        throw;
    }
    r->feita = true;
    Q_EMIT r->fim.disparou();
}
