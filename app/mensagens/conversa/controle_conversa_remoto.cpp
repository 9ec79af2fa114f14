/*
 * Serves the conversation contract over a command link: a call becomes a command with JSON
 * arguments, and its answer is checked and decoded before use. Readings run from `ler` through
 * `_buscar` and `_pagina` to `mandarParaTeste`; actions go through `_acao` or `_envio`, which
 * start a background refresh once the command succeeds. A repeating pulse does the same refresh,
 * and `mudou` follows when the revision moved. The first page fixes the target that later pages
 * must match. `_valido` and `_descartado` gate the whole object, and code resuming from a wait
 * tests the weak `_vivo` before it touches members.
 */
#include "mensagens/conversa/controle_conversa_remoto.h"

#include "core/base/assincrono.h"
#include "core/base/erros.h"
#include "core/texto/idioma.h"
#include "mensagens/banco/banco_mensagens.h"
#include "mensagens/janela/cliente_janela_mensagens.h"
#include "mensagens/conversa/controle_conversa_local.h"

#include <QCryptographicHash>
#include <QSet>

namespace {

using C = ComandoJanelaMensagens;

json::ErroDeFormato formato(const char* palavra) {
    return json::ErroDeFormato(palavra);
}

// A text of an answer's object: empty when absent or null, any other type refused.
QString textoOuVazio(const Json& objeto, const char* chave) {
    const auto it = objeto.find(chave);
    if (it == objeto.end() || it->is_null()) return {};
    if (!it->is_string()) throw formato("texto_janela_invalido");
    return json::qs(*it);
}

// Hands back a reference to its argument, so callers loop over a named local; an array inside a
// temporary answer would be gone before the loop began.
const Json& lista(const Json& valor) {
    if (!valor.is_array()) throw formato("objeto_janela_invalido");
    return valor;
}

// Lowercase hexadecimal text. Digests are compared as text, so the one that comes with media must
// use lowercase too.
QString sha256(const QByteArray& bytes) {
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

} // namespace

// ---- the loopback client as the controller's link ----

namespace {
// Owns the client and fits it to the link interface, so the controller can run over another link
// given to `conectarPorParaTeste`.
class LigacaoDoCliente : public LigacaoJanelaMensagens {
public:
    explicit LigacaoDoCliente(ConfiguracaoJanelaMensagens configuracao)
        : _cliente(std::make_unique<ClienteJanelaMensagens>(std::move(configuracao))) {}
    QCoro::Task<RespostaJanelaMensagens> executar(ComandoJanelaMensagens comando, Json argumentos) override {
        // The arguments live in this frame for as long as the client works on them.
        const Json a = std::move(argumentos);
        co_return co_await _cliente->executar(comando, a);
    }
    QCoro::Task<bool> pulso() override { co_return co_await _cliente->pulso(); }
    void fechar() override { _cliente->fechar(); }
    bool fechada() const override { return _cliente->fechado(); }

private:
    std::unique_ptr<ClienteJanelaMensagens> _cliente;
};
} // namespace

// Adds nothing but the client link: the connection steps themselves are in `conectarPorParaTeste`,
// which the ordinary path uses as well.
QCoro::Task<std::unique_ptr<ControleConversaRemoto>>
ControleConversaRemoto::conectar(ConfiguracaoJanelaMensagens configuracao) {
    co_return co_await conectarPorParaTeste(std::make_unique<LigacaoDoCliente>(std::move(configuracao)));
}

// Gives out a controller only after a first reading succeeded, so whoever receives one already has
// a target, an appearance and a held reading. On failure the link is closed before the error goes
// on to the caller.
QCoro::Task<std::unique_ptr<ControleConversaRemoto>>
ControleConversaRemoto::conectarPorParaTeste(std::unique_ptr<LigacaoJanelaMensagens> ligacao) {
    std::unique_ptr<ControleConversaRemoto> c(new ControleConversaRemoto(std::move(ligacao)));
    std::exception_ptr falha;
    try {
        const std::optional<LeituraConversaMensagens> primeira =
            co_await c->_buscar(janelaInicial, 0, QString());
        // No reading here means the controller stopped serving while the page was on its way; the
        // caller gets an exception rather than a null controller.
        if (!primeira) throw ErroDeEstado(u"janela_mensagens_conexao"_qs);
    } catch (...) {
        falha = std::current_exception();
    }
    if (falha) {
        c->dispose();
        std::rethrow_exception(falha);
    }
    // The pulse starts only now, so no refresh can run beside the first reading while the target
    // is still unknown.
    c->_conectado = true;
    c->_temporizadorDoPulso.iniciar(pulsoMs);
    co_return c;
}

// Takes ownership of the link. The port is given `this` while construction is still going on,
// which works because its constructor just stores the pointer.
ControleConversaRemoto::ControleConversaRemoto(std::unique_ptr<LigacaoJanelaMensagens> ligacao)
    : _ligacao(std::move(ligacao)), _porta(std::make_unique<AtendimentoRemotoConversa>(this)) {
    _temporizadorDoPulso.setRepetir(true);
    connect(&_temporizadorDoPulso, &relogio::Temporizador::disparou, this,
            [this] { assincrono::soltar(pulsoParaTeste(), u"[mensagens] pulso da janela falhou: "_qs); });
    connect(&_temporizadorDaDigitacao, &relogio::Temporizador::disparou, this,
            &ControleConversaRemoto::_publicarDigitacao);
}

// Disposal runs once, so an owner may have called it earlier; if not, the last `mudou` goes out
// from here.
ControleConversaRemoto::~ControleConversaRemoto() {
    dispose();
}

// Does not return: it throws with a text in the person's language. `mandarParaTeste` relies on
// this where a path ends in this call without a value.
void ControleConversaRemoto::_recusar() {
    throw ErroDeEstado(idioma::t(u"Não foi possível salvar"_qs));
}

// None before the first reading and after invalidation or disposal, which drop the held one. The
// caller gets its own copy.
std::optional<LeituraConversaMensagens> ControleConversaRemoto::leituraAtual() const {
    if (!_leitura || !_alvo) return std::nullopt;
    return _copiarLeitura(*_leitura);
}

// ---- fetching ----

QCoro::Task<Json> ControleConversaRemoto::_pagina(int tamanho, qint64 antes, QString antesId) {
    // Sizes outside the range are brought into it, so a request for more than one page is cut here
    // and `_buscar` must loop for the rest.
    tamanho = std::clamp(tamanho, 1, maiorPagina);
    while (true) {
        try {
            Json argumentos{{"limite", tamanho}, {"antes", antes}};
            // Without an id the cursor is the second alone; the key is left out rather than sent
            // empty.
            if (!antesId.isEmpty()) argumentos["antesId"] = antesId.toStdString();
            Json pagina = co_await mandarParaTeste(C::ler, std::move(argumentos));
            if (!pagina.is_object()) throw formato("objeto_janela_invalido");
            co_return pagina;
        } catch (const ComandoJanelaMensagensRecusado& e) {
            // The page would not fit in one answer: ask for half as many.
            if (e.codigo() != CodigoJanelaMensagens::tamanho || tamanho <= 1) throw;
        }
        // A page of 100 that does not fit is tried again as 50, 25, 12, 6, 3 and 1. At 1 the
        // refusal goes to the caller, since one message cannot be split. The cursor stays the same
        // throughout.
        tamanho = std::clamp(tamanho / 2, 1, maiorPagina);
    }
}

// Ties the controller to one conversation. The first page sets the target; a later page without a
// target, or with a different one, invalidates the controller, so another conversation's messages
// are not mixed into this screen.
void ControleConversaRemoto::_conferirSnapshot(const Json& pagina) {
    const auto it = pagina.find("alvo");
    if (it == pagina.end()) {
        if (_alvo) _invalidar();
        throw formato("alvo_janela_invalido");
    }
    const Json& alvo = CodecJanelaConversa::mapa(*it);
    AlvoConversaMensagens lido{textoOuVazio(alvo, "contaLumora"), textoOuVazio(alvo, "caixaId"),
                               textoOuVazio(alvo, "conversaId")};
    // Absent parts were read as empty texts, and a first target needs all three. Nothing is stored
    // until the appearance has decoded too, so a failed first page leaves no half-set target. The
    // appearance is not read again from later pages.
    if (!_alvo) {
        if (lido.contaLumora.isEmpty() || lido.caixaId.isEmpty() || lido.conversaId.isEmpty())
            throw formato("alvo_janela_invalido");
        const auto aparencia = pagina.find("aparencia");
        _aparencia = AparenciaJanelaConversa::deJson(aparencia == pagina.end() ? Json() : *aparencia);
        _alvo = std::move(lido);
        return;
    }
    if (lido == *_alvo) return;
    // Invalidated before the throw: the data held and the link are dropped even if the caller
    // swallows the exception.
    _invalidar();
    throw formato("alvo_janela_invalido");
}

// Gathers up to `tamanho` messages by walking from the cursor towards older ones, page by page.
// With `antes` 0 the result becomes the held window; with a later cursor it is just returned. None
// means that the controller stopped serving on the way.
QCoro::Task<std::optional<LeituraConversaMensagens>>
ControleConversaRemoto::_buscar(int tamanho, qint64 antes, QString antesId) {
    const std::weak_ptr<bool> vivo = _vivo;
    QList<MensagemMsg> mensagens;
    QSet<QString> ids;
    // The cursor is the oldest message held (its second and id): many messages share a second.
    qint64 cursor = antes;
    QString cursorId = antesId;
    std::optional<Json> primeiraPagina;
    std::optional<LeituraConversaMensagens> primeiraLeitura;
    while (mensagens.size() < tamanho) {
        // Asks just for what is still missing: with pages of 200, a window of 450 is read as 200,
        // 200 and 50. Pages that came back smaller mean more rounds.
        const Json pagina = co_await _pagina(std::clamp<int>(tamanho - int(mensagens.size()), 1, maiorPagina),
                                             cursor, cursorId);
        // The weak pointer is tested first, since the other two are members and the object may
        // have been destroyed during the wait.
        if (vivo.expired() || !_valido || _descartado) co_return std::nullopt;
        _conferirSnapshot(pagina);
        const auto it = pagina.find("leitura");
        LeituraConversaMensagens leitura =
            CodecJanelaConversa::lerLeitura(it == pagina.end() ? Json() : *it, *_alvo);
        // Conversation, pinned message, account and operational state are taken from the first
        // page, the newest one of this walk; later pages add messages only.
        if (!primeiraPagina) {
            primeiraPagina = pagina;
            primeiraLeitura = leitura;
        }
        // An empty page is the end of the history, so a short conversation gives fewer messages
        // than asked for.
        if (leitura.mensagens.isEmpty()) break;
        QList<MensagemMsg> novas;
        // Pages may overlap at the cursor, so messages already gathered are dropped by id. A page
        // that brings nothing new ends the walk; otherwise the same cursor would be asked for
        // again without end.
        for (const MensagemMsg& m : leitura.mensagens)
            if (!ids.contains(m.id)) novas << m;
        if (novas.isEmpty()) break;
        for (const MensagemMsg& m : novas)
            ids.insert(m.id);
        // Each page runs from oldest to newest and is older than what was gathered, so it goes in
        // front and the whole list keeps that order.
        mensagens = novas + mensagens;
        const MensagemMsg& maisAntiga = leitura.mensagens.first();
        // A second below 1 cannot serve as a cursor, because 0 asks for the newest page. One later
        // than the present cursor would walk back towards newer messages. An equal second is fine:
        // the id then moves the cursor on.
        if (maisAntiga.ts < 1 || (cursor > 0 && maisAntiga.ts > cursor)) break;
        cursor = maisAntiga.ts;
        cursorId = maisAntiga.id;
    }
    // Without a first page there is nothing to build from; a `tamanho` below 1 gets here without
    // having sent a command.
    if (!primeiraPagina || !_valido || _descartado) co_return std::nullopt;

    const auto conta = primeiraPagina->find("conta");
    const auto operacional = primeiraPagina->find("operacional");
    // Older pages refresh these two members as well, although their messages are not kept.
    _conta = CodecJanelaConversa::lerConta(conta == primeiraPagina->end() ? Json() : *conta, *_alvo);
    _operacional =
        CodecJanelaConversa::lerOperacional(operacional == primeiraPagina->end() ? Json() : *operacional);

    LeituraConversaMensagens leitura;
    leitura.revisao = _revisao;
    leitura.conversa = primeiraLeitura->conversa;
    leitura.fixada = primeiraLeitura->fixada;
    leitura.mensagens = mensagens;
    // An older page leaves the held window, its digest and the revision alone; it just carries the
    // revision as it stands.
    if (antes > 0) co_return leitura;

    // The revision moves only when the digest differs from the last one, so reading an unchanged
    // conversation again does not make the screen redraw.
    const QString resumo = _resumoDe(leitura);
    if (resumo != _ultimoResumo) {
        _ultimoResumo = resumo;
        ++_revisao;
    }
    leitura.revisao = _revisao;
    _leitura = leitura;
    co_return _copiarLeitura(leitura);
}

// Digest of what a screen would show: the reading given, plus the account and operational state
// held in the members at the moment of the call.
QString ControleConversaRemoto::_resumoDe(const LeituraConversaMensagens& leitura) const {
    Json semRevisao = CodecJanelaConversa::leitura(leitura);
    // The revision must stay out. If it were digested, a reading hashed with 4 would move it to 5,
    // the next one hashed with 5 would differ and move it to 6, and each pulse would report a
    // change.
    semRevisao.erase("revisao");
    return sha256(janela_mensagens_protocolo::bytesCanonicos(
        Json{{"leitura", std::move(semRevisao)},
             {"conta", _conta ? CodecJanelaConversa::conta(*_conta) : Json()},
             {"operacional", CodecJanelaConversa::operacional(_operacional)}}));
}

// Cheap check for a window longer than a page: reads the newest page only, compares it with the
// end of the held window and merges it when they differ.
QCoro::Task<> ControleConversaRemoto::_conferirPaginaNova() {
    const std::weak_ptr<bool> vivo = _vivo;
    const Json pagina = co_await _pagina(maiorPagina, 0, QString());
    // The reading is tested again because it may have been dropped during the wait.
    if (vivo.expired() || !_valido || _descartado || !_leitura) co_return;
    _conferirSnapshot(pagina);
    const auto it = pagina.find("leitura");
    const LeituraConversaMensagens recente =
        CodecJanelaConversa::lerLeitura(it == pagina.end() ? Json() : *it, *_alvo);
    // The newest part of the reading held, as long as the page, against the page.
    LeituraConversaMensagens ponta = *_leitura;
    // With 500 messages held and a page of 200, this takes the held ones from position 300. If the
    // page is longer than the window, the start is kept at 0 and the whole window is compared.
    ponta.mensagens = _leitura->mensagens.mid(
        std::max<qsizetype>(0, _leitura->mensagens.size() - recente.mensagens.size()));
    // Must come before the two assignments below: `_resumoDe` reads `_conta` and `_operacional`,
    // so computing it later would hide a change in either of them.
    const QString antes = _resumoDe(ponta);
    const auto conta = pagina.find("conta");
    const auto operacional = pagina.find("operacional");
    _conta = CodecJanelaConversa::lerConta(conta == pagina.end() ? Json() : *conta, *_alvo);
    _operacional = CodecJanelaConversa::lerOperacional(operacional == pagina.end() ? Json() : *operacional);
    if (_resumoDe(recente) == antes) co_return;
    // Merged: what is held before the page's oldest message, then the page. A page that no
    // longer reaches what was held stands alone until a reader reads the window whole.
    QList<MensagemMsg> anteriores;
    // Holding a, b, c, d and receiving c, d, e: the loop keeps a and b, stops at c, and the merged
    // window is a, b, c, d, e. Taking c and d from the page brings in their edits and new states.
    if (!recente.mensagens.isEmpty()) {
        const QString primeira = recente.mensagens.first().id;
        for (const MensagemMsg& m : _leitura->mensagens) {
            if (m.id == primeira) break;
            anteriores << m;
        }
        // The loop ran to the end, so the page's oldest message is not among those held and there
        // may be a gap between the two. Joining them would hide that gap.
        if (anteriores.size() == _leitura->mensagens.size()) anteriores.clear();
    }
    LeituraConversaMensagens junta = recente;
    junta.mensagens = anteriores + recente.mensagens;
    // The digest is that of the merged window, so a later whole reading with the same content does
    // not move the revision a second time.
    _ultimoResumo = _resumoDe(junta);
    ++_revisao;
    junta.revisao = _revisao;
    _leitura = std::move(junta);
}

// Copies by encoding and decoding, which leaves no state shared with the held reading and checks
// it against the target again. `_alvo` must be set: it is used here without a test.
LeituraConversaMensagens
ControleConversaRemoto::_copiarLeitura(const LeituraConversaMensagens& leitura) const {
    // The messages one by one: a window holds more than one page's 200 of them.
    LeituraConversaMensagens semMensagens;
    semMensagens.conversa = leitura.conversa;
    semMensagens.fixada = leitura.fixada;
    LeituraConversaMensagens copia =
        CodecJanelaConversa::lerLeitura(CodecJanelaConversa::leitura(semMensagens), *_alvo);
    for (const MensagemMsg& m : leitura.mensagens)
        copia.mensagens << CodecJanelaConversa::lerMensagem(CodecJanelaConversa::mensagem(m), *_alvo);
    // Set by hand, because the encoded reading without messages does not carry the original's
    // revision.
    copia.revisao = leitura.revisao;
    return copia;
}

// Reads of the newest window share one fetch: a caller that finds one in flight waits for it and
// gets its result or its error. Older pages do not share, since their cursors differ.
QCoro::Task<std::optional<LeituraConversaMensagens>> ControleConversaRemoto::ler(int tamanho, qint64 antes,
                                                                                 QString antesId) {
    if (tamanho < 1 || antes < 0) throw ErroDeArgumento(u"pagina_invalida"_qs);
    if (antes > 0) co_return co_await _buscar(tamanho, antes, std::move(antesId));
    // The window only grows. After a call for 300, a call for 50 also fetches and returns up to
    // 300, so a caller must not take `tamanho` as an upper limit.
    _tamanhoDaJanela = std::max(_tamanhoDaJanela, tamanho);
    const std::weak_ptr<bool> vivo = _vivo;
    while (true) {
        // The local shared pointer keeps the fetch alive through the wait, even after the member
        // has been reset or the controller destroyed.
        if (const std::shared_ptr<Busca> emVoo = _emVoo; emVoo && !emVoo->feita) {
            co_await espera_com_prazo::proximo(emVoo->fim);
            if (vivo.expired()) co_return std::nullopt;
            // A fetch of fewer messages than this caller asked for does not serve it.
            if (emVoo->tamanho < tamanho) continue;
            if (emVoo->erro) std::rethrow_exception(emVoo->erro);
            if (!emVoo->leitura || !_alvo) co_return std::nullopt;
            co_return _copiarLeitura(*emVoo->leitura);
        }
        const auto busca = std::make_shared<Busca>();
        // Uses the window size rather than this call's: it was raised above, so a caller sent
        // round the loop by a fetch that was too small now gets one large enough.
        busca->tamanho = _tamanhoDaJanela;
        _emVoo = busca;
        try {
            busca->leitura = co_await _buscar(busca->tamanho, 0, QString());
        } catch (...) {
            // Kept rather than let through, so that the steps below still run and the callers
            // waiting on this fetch wake up with the same error.
            busca->erro = std::current_exception();
        }
        // The order matters: the fetch is marked done and removed from the member before the
        // signal. A waiter that resumes and loops would otherwise find it still in flight and wait
        // for a signal that has already gone out.
        busca->feita = true;
        // A newer fetch may have taken the member's place; only this one's own entry is cleared.
        if (!vivo.expired() && _emVoo == busca) _emVoo.reset();
        Q_EMIT busca->fim.disparou();
        if (busca->erro) std::rethrow_exception(busca->erro);
        co_return assincrono::copia(busca->leitura);
    }
}

// ---- commands ----

QCoro::Task<Json> ControleConversaRemoto::mandarParaTeste(ComandoJanelaMensagens comando, Json argumentos) {
    // The one door for commands. It returns the answer's data, or null when an accepted command
    // has none, and turns other outcomes into exceptions, so callers need not look at answer
    // states.
    if (!_valido || _descartado) _recusar();
    const std::weak_ptr<bool> vivo = _vivo;
    // A local owner of the link: it must outlast the wait even if the controller is destroyed
    // meanwhile.
    const std::shared_ptr<LigacaoJanelaMensagens> ligacao = _ligacao;
    const RespostaJanelaMensagens resposta = co_await ligacao->executar(comando, std::move(argumentos));
    // Checked again after the wait, so callers resume only with a live controller and may use its
    // members at once.
    if (vivo.expired() || !_valido || _descartado) _recusar();
    const std::optional<CodigoJanelaMensagens> codigo = resposta.codigo();
    switch (resposta.estado()) {
    case EstadoRespostaJanelaMensagens::ok:
        co_return resposta.dados() ? *resposta.dados() : Json();
    // Still running and unknown are the same to the screen: the effect may have happened, so
    // neither may be reported as a plain failure.
    case EstadoRespostaJanelaMensagens::emCurso:
    case EstadoRespostaJanelaMensagens::incerta:
        throw IntencaoConversaIncerta();
    case EstadoRespostaJanelaMensagens::rejeitada:
        // With the session revoked or the client closed no later command can succeed, so the
        // controller stops serving. The refusal is still thrown below with its code.
        if (codigo == CodigoJanelaMensagens::sessaoRevogada ||
            codigo == CodigoJanelaMensagens::clienteFechado)
            _invalidar();
        // A conflict over the draft gets its own exception type, so the editor can tell it from
        // other refusals.
        if (comando == C::guardarRascunho && codigo == CodigoJanelaMensagens::conflito)
            throw ConflitoRascunhoConversa();
        // A refusal that came without a code is reported as a general command failure.
        throw ComandoJanelaMensagensRecusado(codigo.value_or(CodigoJanelaMensagens::falhaNoComando));
    // The intention was used before. Only a confirmed acceptance shows that it took effect; any
    // other code leaves the outcome open.
    case EstadoRespostaJanelaMensagens::consumida:
        if (codigo == CodigoJanelaMensagens::aceiteConfirmado) throw IntencaoConversaConsumida();
        throw IntencaoConversaIncerta();
    case EstadoRespostaJanelaMensagens::revogada:
        _invalidar();
        _recusar();
    }
    // Reached by a state outside the cases above, so an unknown answer counts as a refusal and not
    // as success.
    _recusar();
}

// The refresh is started but not awaited: the action ends with its command, and the screen learns
// of the effect through `mudou`. A command that throws starts no refresh.
QCoro::Task<> ControleConversaRemoto::_acao(ComandoJanelaMensagens comando, Json argumentos) {
    co_await mandarParaTeste(comando, std::move(argumentos));
    _atualizarDepois();
}

// For commands that create a message. Errors of the command itself pass unchanged, as they already
// say whether it ran; an answer that cannot be decoded after success becomes an uncertain
// intention.
QCoro::Task<EnvioDaConversa> ControleConversaRemoto::_envio(ComandoJanelaMensagens comando, Json argumentos,
                                                            bool encaminhado) {
    const Json dados = co_await mandarParaTeste(comando, std::move(argumentos));
    EnvioDaConversa envio;
    try {
        if (encaminhado) {
            // The new message belongs to another conversation: read without this target.
            const Json& mapa = CodecJanelaConversa::mapa(dados);
            const auto m = mapa.find("mensagem");
            if (m != mapa.end() && !m->is_null()) envio.mensagem = CodecJanelaConversa::lerMensagem(*m);
            // The message may be missing, but both flags must be there as booleans. If they
            // defaulted to false, a local storage failure could go unnoticed.
            const auto guardada = mapa.find("intencaoJaGuardada");
            const auto falhou = mapa.find("falhaPersistenciaLocal");
            if (guardada == mapa.end() || !guardada->is_boolean() || falhou == mapa.end() ||
                !falhou->is_boolean())
                throw formato("objeto_janela_invalido");
            envio.intencaoJaGuardada = guardada->get<bool>();
            envio.falhaPersistenciaLocal = falhou->get<bool>();
        } else {
            if (!_alvo) throw formato("alvo_janela_invalido");
            envio = CodecJanelaConversa::lerEnvio(dados, *_alvo);
        }
    } catch (...) {
        // The main process may have sent it: the person checks before sending again.
        throw IntencaoConversaIncerta();
    }
    _atualizarDepois();
    co_return envio;
}

// Sends a command without waiting for its result. Once the controller no longer serves, the signal
// is dropped silently.
void ControleConversaRemoto::_sinal(ComandoJanelaMensagens comando, Json argumentos) {
    if (!vivo()) return;
    // The lambda captures nothing and takes its values as parameters, which are copied into the
    // coroutine's frame. Captures would live in the temporary lambda object, gone by the time the
    // coroutine resumes.
    assincrono::soltar(
        [](ControleConversaRemoto* c, ComandoJanelaMensagens comando, Json argumentos) -> QCoro::Task<> {
            try {
                co_await c->mandarParaTeste(comando, std::move(argumentos));
            } catch (...) {
                // A signal's outcome matters to nobody.
            }
        }(this, comando, std::move(argumentos)),
        u"[mensagens] sinal da janela falhou: "_qs);
}

// Starts a refresh that nobody awaits. A failure is swallowed, so an action that has already
// succeeded is not reported as failed.
void ControleConversaRemoto::_atualizarDepois() {
    const std::weak_ptr<bool> vivo = _vivo;
    assincrono::soltar(
        [](ControleConversaRemoto* c, std::weak_ptr<bool> vivo) -> QCoro::Task<> {
            try {
                co_await c->_sincronizar();
            } catch (...) {
                // The next pulse tries again.
            }
            Q_UNUSED(vivo);
        }(this, vivo),
        u"[mensagens] atualização da janela falhou: "_qs);
}

// Brings the window up to date and emits `mudou` if the revision moved. A move made by another
// reader during the wait counts too, as the comparison is with the value at the start.
QCoro::Task<> ControleConversaRemoto::_sincronizar() {
    if (!vivo()) co_return;
    const std::weak_ptr<bool> vivo = _vivo;
    const qint64 antes = _revisao;
    // A window the person scrolled far back in is not read whole every pulse: its newest page
    // tells whether anything changed, and its readers read it whole then.
    if (_tamanhoDaJanela > maiorPagina && _leitura)
        co_await _conferirPaginaNova();
    else
        co_await ler(_tamanhoDaJanela);
    if (vivo.expired()) co_return;
    // The local weak pointer hides the method of the same name, hence `this->`.
    if (this->vivo() && _revisao != antes) _emitir();
}

// One beat: asks the link whether the session holds, then refreshes. If the last beat is still
// waiting, this one is skipped, so a slow link does not pile up refreshes.
QCoro::Task<> ControleConversaRemoto::pulsoParaTeste() {
    if (!vivo() || _pulsando) co_return;
    _pulsando = true;
    const std::weak_ptr<bool> vivo = _vivo;
    const std::shared_ptr<LigacaoJanelaMensagens> ligacao = _ligacao;
    try {
        const bool ok = co_await ligacao->pulso();
        if (vivo.expired()) co_return;
        // A clear no ends the controller, while an exception does so only when the link is closed;
        // after any other failure the controller goes on and the next beat tries again.
        if (!ok)
            _invalidar();
        else
            co_await _sincronizar();
    } catch (...) {
        if (vivo.expired()) co_return;
        if (ligacao->fechada()) _invalidar();
    }
    // Released on success and on failure alike; left set, it would stop all later beats. The paths
    // that return early do so because the object is gone.
    if (!vivo.expired()) _pulsando = false;
}

void ControleConversaRemoto::_emitir() {
    if (vivo()) Q_EMIT mudou();
}

// Ends service for good, as nothing here sets `_valido` back to true. The target is kept, so the
// port can still tell which conversation it belonged to.
void ControleConversaRemoto::_invalidar() {
    if (!_valido || _descartado) return;
    // Set before the link and the port are touched: if closing them leads back here, the test
    // above returns at once, and listeners already see a controller that is not current.
    _valido = false;
    _conta.reset();
    _leitura.reset();
    _ultimoResumo.clear();
    _operacional = {};
    _temporizadorDoPulso.parar();
    _temporizadorDaDigitacao.parar();
    _digitacaoPendente.reset();
    _ligacao->fechar();
    // The port clears itself and emits its own signal first; the controller's comes last, when all
    // the state has been dropped.
    _porta->limpar();
    Q_EMIT mudou();
}

// Works after an invalidation too, and then closes the link a second time, so a link must bear
// repeated `fechar` calls. Repeated disposal does nothing.
void ControleConversaRemoto::dispose() {
    if (_descartado) return;
    _descartado = true;
    _valido = false;
    _temporizadorDoPulso.parar();
    _temporizadorDaDigitacao.parar();
    _digitacaoPendente.reset();
    _ligacao->fechar();
    _leitura.reset();
    _conta.reset();
    _porta->dispose();
    Q_EMIT mudou();
}

// ---- the contract ----

QCoro::Task<> ControleConversaRemoto::abrir() {
    co_await _acao(C::abrir);
}

// Only tells the other side. The link, the pulse and the held reading stay, so the conversation
// can be opened again; `dispose` is what ends the controller.
void ControleConversaRemoto::fechar() {
    _sinal(C::fechar, Json::object());
}

QCoro::Task<> ControleConversaRemoto::lerEstadoSite() {
    co_await _acao(C::lerEstadoSite);
}

QCoro::Task<> ControleConversaRemoto::atualizarCaixa() {
    co_await _acao(C::atualizarCaixa);
}

// Sends the text expected to be stored along with the new one; a conflict between them arrives as
// `ConflitoRascunhoConversa`. Just a boolean true counts as stored. No refresh follows.
QCoro::Task<bool> ControleConversaRemoto::guardarRascunho(QString texto, QString textoEsperado) {
    const Json r = co_await mandarParaTeste(
        C::guardarRascunho, Json{{"texto", json::js(texto)}, {"textoEsperado", json::js(textoEsperado)}});
    co_return r.is_boolean() && r.get<bool>();
}

// Limits how often typing is published. Were the interval 3000 ms and the last signal 1200 ms old,
// the new state would wait 1800 ms; later calls in that time replace the state but do not move the
// timer.
void ControleConversaRemoto::digitando(bool ativo, QString estado, QString ultima) {
    const Json argumentos{{"ativo", ativo}, {"estado", json::js(estado)}, {"ultima", json::js(ultima)}};
    // A stop goes out at once and discards what was waiting; otherwise the timer could announce
    // typing after it. The time of the last signal stays, so typing again soon afterwards still
    // waits its turn.
    if (!ativo) {
        _temporizadorDaDigitacao.parar();
        _digitacaoPendente.reset();
        _sinal(C::digitando, argumentos);
        return;
    }
    _digitacaoPendente = argumentos;
    const qint64 agora = relogio::agoraMs();
    // A negative time means that none has been published yet, so the first one goes out without
    // delay.
    if (_ultimaDigitacaoMs < 0 || agora - _ultimaDigitacaoMs >= intervaloDaDigitacaoMs) {
        _publicarDigitacao();
    } else if (!_temporizadorDaDigitacao.ativo()) {
        _temporizadorDaDigitacao.iniciar(intervaloDaDigitacaoMs - (agora - _ultimaDigitacaoMs));
    }
}

// Called directly and by the timer. The pending state is taken out before sending, so it cannot go
// out twice.
void ControleConversaRemoto::_publicarDigitacao() {
    if (!_digitacaoPendente) return;
    Json argumentos = std::move(*_digitacaoPendente);
    _digitacaoPendente.reset();
    _ultimaDigitacaoMs = relogio::agoraMs();
    _sinal(C::digitando, std::move(argumentos));
}

QCoro::Task<EnvioDaConversa> ControleConversaRemoto::enviarTexto(QString texto, QString respondeA,
                                                                 QString sugestao) {
    co_return co_await _envio(C::enviarTexto, Json{{"texto", json::js(texto)},
                                                   {"respondeA", json::js(respondeA)},
                                                   {"sugestao", json::js(sugestao)}});
}

QCoro::Task<EnvioDaConversa> ControleConversaRemoto::enviarNota(QString texto, QStringList mencoes) {
    // Built as an array from the start, so an empty list travels as an empty array and not as
    // null.
    Json lista = Json::array();
    for (const QString& m : mencoes)
        lista.push_back(json::js(m));
    co_return co_await _envio(C::enviarNota, Json{{"texto", json::js(texto)}, {"mencoes", std::move(lista)}});
}

// Uploads in steps: a start command that returns a capability, the parts in order, then the
// command that sends the message. A failure after the start cancels the upload, and the first
// error goes to the caller.
QCoro::Task<EnvioDaConversa> ControleConversaRemoto::enviarAnexo(QByteArray bytes, QString legenda,
                                                                 QString mime, QString nome, bool voz) {
    // Refused before the first command, so a file that is empty or too large leaves no upload to
    // cancel.
    if (bytes.isEmpty() || bytes.size() > maiorAnexo) throw ErroDeArgumento(u"anexo_janela_tamanho"_qs);
    // Keeps the file name alone, whichever separator the path uses: `C:\docs\a.pdf` becomes
    // `C:/docs/a.pdf` and then `a.pdf`. The person's folders do not travel.
    QString base = nome;
    base.replace(u'\\', u'/');
    base = base.section(u'/', -1);
    const Json inicio = co_await mandarParaTeste(C::anexoIniciar, Json{{"nome", json::js(base)},
                                                                       {"mime", json::js(mime)},
                                                                       {"total", bytes.size()},
                                                                       {"legenda", json::js(legenda)},
                                                                       {"voz", voz}});
    // The later commands name the upload by this capability, so without it nothing can be sent or
    // cancelled.
    const QString cap = inicio.is_object() ? textoOuVazio(inicio, "uploadcap") : QString();
    if (cap.isEmpty()) throw formato("objeto_janela_invalido");
    const std::weak_ptr<bool> vivo = _vivo;
    std::exception_ptr falha;
    try {
        int indice = 0;
        // A file of two and a half parts gives indices 0, 1 and 2, the last with the remaining
        // half. Each part is awaited before the next, so they arrive in index order.
        for (qint64 feito = 0; feito < bytes.size(); feito += parteDoAnexo, ++indice)
            co_await mandarParaTeste(C::anexoParte,
                                     Json{{"uploadcap", json::js(cap)},
                                          {"indice", indice},
                                          {"bytesBase64", json::js(QString::fromLatin1(
                                                              bytes.mid(feito, parteDoAnexo).toBase64()))}});
        // Awaited inside the `try`, so a failure of the last command also reaches the cancellation
        // below.
        co_return co_await _envio(C::enviarAnexo, Json{{"uploadcap", json::js(cap)}});
    } catch (...) {
        // Stored because C++ does not allow `co_await` inside a handler, and the cancellation has
        // to be awaited.
        falha = std::current_exception();
    }
    // A controller that is gone or no longer serving cannot send the cancellation; the first error
    // is then rethrown straight away.
    if (!vivo.expired() && _valido && !_descartado) {
        try {
            co_await mandarParaTeste(C::anexoCancelar, Json{{"uploadcap", json::js(cap)}});
        } catch (...) {
            // The first failure is the one that counts.
        }
    }
    std::rethrow_exception(falha);
}

QCoro::Task<EnvioDaConversa> ControleConversaRemoto::enviarModelo(QString capacidade, QStringList variaveis) {
    Json valores = Json::array();
    for (const QString& v : variaveis)
        valores.push_back(json::js(v));
    co_return co_await _envio(C::enviarModelo,
                              Json{{"capacidade", json::js(capacidade)}, {"variaveis", std::move(valores)}});
}

// The records refer to pieces of `r`, which has to stay in this frame until the loop ends. Missing
// texts become empty, but a missing template list makes the whole answer invalid.
QCoro::Task<CatalogoModelosDaConversa> ControleConversaRemoto::carregarModelos() {
    const Json r = co_await mandarParaTeste(C::carregarModelos);
    const Json& mapa = CodecJanelaConversa::mapa(r);
    CatalogoModelosDaConversa catalogo;
    catalogo.aviso = textoOuVazio(mapa, "aviso");
    const auto modelos = mapa.find("modelos");
    if (modelos == mapa.end()) throw formato("objeto_janela_invalido");
    for (const Json& e : lista(*modelos)) {
        const Json& m = CodecJanelaConversa::mapa(e);
        ModeloDaConversa modelo;
        modelo.capacidade = textoOuVazio(m, "capacidade");
        modelo.nome = textoOuVazio(m, "nome");
        modelo.idioma = textoOuVazio(m, "idioma");
        modelo.texto = textoOuVazio(m, "texto");
        // Checked while still 64 bits wide, so narrowing it to `int` cannot change the value.
        const qint64 variaveis = CodecJanelaConversa::inteiro(m, "variaveis");
        if (variaveis < 0 || variaveis > 128) throw formato("inteiro_janela_invalido");
        modelo.variaveis = int(variaveis);
        const auto suportado = m.find("suportado");
        // An absent flag, or one of another type, reads as not supported, so the screen does not
        // offer a template on a doubtful answer.
        modelo.suportado = suportado != m.end() && suportado->is_boolean() && suportado->get<bool>();
        catalogo.modelos << modelo;
    }
    co_return catalogo;
}

QCoro::Task<> ControleConversaRemoto::verificarEnvio(QString mensagemId) {
    co_await _acao(C::verificarEnvio, Json{{"mensagemId", json::js(mensagemId)}});
}

QCoro::Task<> ControleConversaRemoto::reagir(QString mensagemId, QString emoji) {
    co_await _acao(C::reagir, Json{{"mensagemId", json::js(mensagemId)}, {"emoji", json::js(emoji)}});
}

QCoro::Task<EnvioDaConversa> ControleConversaRemoto::encaminhar(QString mensagemId, QString capacidade) {
    co_return co_await _envio(
        C::encaminhar, Json{{"mensagemId", json::js(mensagemId)}, {"capacidade", json::js(capacidade)}},
        true);
}

QCoro::Task<QList<DestinoDaConversa>> ControleConversaRemoto::destinosEncaminhamento(QString mensagemId) {
    const Json r =
        co_await mandarParaTeste(C::destinosEncaminhamento, Json{{"mensagemId", json::js(mensagemId)}});
    QList<DestinoDaConversa> destinos;
    for (const Json& e : lista(r)) {
        const Json& d = CodecJanelaConversa::mapa(e);
        destinos << DestinoDaConversa{textoOuVazio(d, "capacidade"), textoOuVazio(d, "nome"),
                                      textoOuVazio(d, "origem")};
    }
    co_return destinos;
}

QCoro::Task<> ControleConversaRemoto::fixar(QString mensagemId) {
    co_await _acao(C::fixar, Json{{"mensagemId", json::js(mensagemId)}});
}

// Downloads the media in parts, using the number of bytes already held as the next start. For a
// file of two and a half parts the starts are 0, one part and two parts.
QCoro::Task<QByteArray> ControleConversaRemoto::obterMidia(QString mensagemId) {
    QByteArray bytes;
    std::optional<qint64> total;
    QString digest;
    const auto invalida = [] { return formato("midia_janela_invalida"); };
    // The total is unknown until the first answer. Empty parts are refused below, so each round
    // makes progress and the loop ends.
    while (!total || bytes.size() < *total) {
        const Json r = co_await mandarParaTeste(
            C::obterMidia,
            Json{{"mensagemId", json::js(mensagemId)}, {"inicio", bytes.size()}, {"limite", parteDoAnexo}});
        if (!r.is_object()) throw invalida();
        const qint64 t = CodecJanelaConversa::inteiro(r, "total");
        const QString s = CodecJanelaConversa::texto(r, "sha256");
        const qint64 inicio = CodecJanelaConversa::inteiro(r, "inicio");
        const QString base64 = CodecJanelaConversa::texto(r, "bytesBase64");
        // Each part must repeat the first one's total and digest and begin where the held bytes
        // end. If the file changes between two parts, the download fails instead of joining pieces
        // of both.
        if (t < 1 || t > maiorAnexo || (total && t != *total) || (total && s != digest) ||
            inicio != bytes.size())
            throw invalida();
        const auto parte =
            QByteArray::fromBase64Encoding(base64.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        // Invalid base64 is refused instead of skipped, and the length test also refuses text
        // without padding. The size tests keep the sum within the announced total, so the loop
        // ends at exactly that many bytes.
        if (parte.decodingStatus != QByteArray::Base64DecodingStatus::Ok || base64.size() % 4 != 0 ||
            parte.decoded.isEmpty() || parte.decoded.size() > parteDoAnexo ||
            bytes.size() + parte.decoded.size() > t)
            throw invalida();
        total = t;
        digest = s;
        bytes += parte.decoded;
    }
    // Checks the joined bytes as a whole: parts that each had the right size may still hold the
    // wrong content.
    if (sha256(bytes) != digest) throw invalida();
    co_return bytes;
}

// The path goes on to the system, so it must be absolute: a relative one would depend on this
// process's working directory. A null character would cut it short in calls that take C strings. A
// missing path is empty and fails the first test.
QCoro::Task<QString> ControleConversaRemoto::arquivoParaSistema(QString mensagemId) {
    const Json r =
        co_await mandarParaTeste(C::arquivoParaSistema, Json{{"mensagemId", json::js(mensagemId)}});
    const QString caminho = r.is_object() ? textoOuVazio(r, "caminho") : QString();
    if (!caminho.startsWith(u'/') || caminho.contains(QChar(u'\0'))) throw formato("arquivo_janela_invalido");
    co_return caminho;
}

QCoro::Task<QStringList> ControleConversaRemoto::sugerir() {
    const Json r = co_await mandarParaTeste(C::sugerir);
    co_return CodecJanelaConversa::textos(r);
}

QCoro::Task<> ControleConversaRemoto::descartarSugestao() {
    co_await _acao(C::descartarSugestao);
}

// Null is a valid answer and gives an empty text; any other type that is not text is refused.
QCoro::Task<QString> ControleConversaRemoto::resumir() {
    const Json r = co_await mandarParaTeste(C::resumir);
    if (r.is_null()) co_return QString();
    if (!r.is_string()) throw formato("texto_janela_invalido");
    co_return json::qs(r);
}

QCoro::Task<> ControleConversaRemoto::atribuir(QString capacidade) {
    co_await _acao(C::atribuir, Json{{"capacidade", json::js(capacidade)}});
}

QCoro::Task<QList<PessoaDaConversa>> ControleConversaRemoto::pessoasAtribuicao() {
    const Json r = co_await mandarParaTeste(C::pessoasAtribuicao);
    QList<PessoaDaConversa> pessoas;
    for (const Json& e : lista(r)) {
        const Json& p = CodecJanelaConversa::mapa(e);
        // Anything but a boolean true reads as false, so a malformed flag does not mark someone
        // else as the current person.
        const auto souEu = p.find("souEu");
        pessoas << PessoaDaConversa{textoOuVazio(p, "capacidade"), textoOuVazio(p, "nome"),
                                    souEu != p.end() && souEu->is_boolean() && souEu->get<bool>()};
    }
    co_return pessoas;
}

QCoro::Task<> ControleConversaRemoto::etiquetar(QStringList etiquetas) {
    Json lista = Json::array();
    for (const QString& e : etiquetas)
        lista.push_back(json::js(e));
    co_await _acao(C::etiquetar, Json{{"etiquetas", std::move(lista)}});
}

// Does not use `_acao`, because the answer has to be returned. The refresh starts before the
// answer's type is checked: the command has succeeded by then, and a malformed answer must not
// keep the screen from catching up.
QCoro::Task<std::optional<QString>> ControleConversaRemoto::definirModo(ModoIaConversa modo) {
    const Json r =
        co_await mandarParaTeste(C::definirModo, Json{{"modo", json::js(controle_conversa::nome(modo))}});
    _atualizarDepois();
    if (r.is_null()) co_return std::nullopt;
    if (!r.is_string()) throw formato("texto_janela_invalido");
    co_return json::qs(r);
}

QCoro::Task<> ControleConversaRemoto::assumir() {
    co_await _acao(C::assumir);
}

QCoro::Task<> ControleConversaRemoto::devolver() {
    co_await _acao(C::devolver);
}

QCoro::Task<> ControleConversaRemoto::reabrirSite() {
    co_await _acao(C::reabrirSite);
}

QCoro::Task<> ControleConversaRemoto::spamSite() {
    co_await _acao(C::spamSite);
}

QCoro::Task<> ControleConversaRemoto::concluirSite(MotivoConclusaoConversa motivo) {
    // These words cross to the other side, so renaming an enumerator must not change them. A
    // reason added to the enum would travel as "outro" until it is named here.
    const char* nome = motivo == MotivoConclusaoConversa::semResposta ? "semResposta"
                       : motivo == MotivoConclusaoConversa::resolvida ? "resolvida"
                                                                      : "outro";
    co_await _acao(C::concluirSite, Json{{"motivo", nome}});
}

QCoro::Task<> ControleConversaRemoto::transferirSite(QString capacidade) {
    co_await _acao(C::transferirSite, Json{{"capacidade", json::js(capacidade)}});
}

QCoro::Task<QList<TransferenciaDaConversa>> ControleConversaRemoto::transferenciasSite() {
    const Json r = co_await mandarParaTeste(C::transferenciasSite);
    QList<TransferenciaDaConversa> alvos;
    for (const Json& e : lista(r)) {
        const Json& t = CodecJanelaConversa::mapa(e);
        // Unlike the names, the kind may not be missing or unknown. Falling back to the default, a
        // department, would present a person or an agent as something else.
        const QString tipo = textoOuVazio(t, "tipo");
        TransferenciaDaConversa alvo{textoOuVazio(t, "capacidade"), textoOuVazio(t, "nome")};
        if (tipo == u"pessoa")
            alvo.tipo = TipoTransferenciaConversa::pessoa;
        else if (tipo == u"agente")
            alvo.tipo = TipoTransferenciaConversa::agente;
        else if (tipo != u"departamento")
            throw formato("texto_janela_invalido");
        alvos << alvo;
    }
    co_return alvos;
}

QCoro::Task<> ControleConversaRemoto::configurarNotificacoesSite() {
    co_await _acao(C::configurarNotificacoesSite);
}

// ---- the remote customer-service port ----

AtendimentoRemotoConversa::AtendimentoRemotoConversa(ControleConversaRemoto* controle)
    : _controle(controle) {}

QString AtendimentoRemotoConversa::conta() const {
    return _controle->contaDoAlvo();
}

// The conversation's id serves as the contact's id here; `_acao` compares the snapshot's
// conversations with the same value.
QString AtendimentoRemotoConversa::contato() const {
    return _controle->conversaDoAlvo();
}

bool AtendimentoRemotoConversa::atual() const {
    return !_descartado && _controle->vivo();
}

// Hides the snapshot as soon as the controller stops serving, whether or not it has been cleared
// yet.
std::optional<Json> AtendimentoRemotoConversa::retrato() const {
    if (_descartado || !_controle->vivo()) return std::nullopt;
    return _retrato;
}

// The one path for the port's commands. An answer carries the whole snapshot and the whole list of
// people; both are decoded into locals first, so a malformed answer throws and leaves what is held
// as it was.
QCoro::Task<> AtendimentoRemotoConversa::_acao(ComandoJanelaMensagens comando, Json argumentos) {
    const Json r = co_await _controle->mandarParaTeste(comando, std::move(argumentos));
    const Json& resposta = CodecJanelaConversa::mapa(r);
    // The port may have been disposed during the wait; the answer is then dropped without a
    // signal.
    if (_descartado || !_controle->vivo()) co_return;
    std::optional<Json> retrato;
    const auto rr = resposta.find("retrato");
    // A null or absent snapshot is accepted and replaces the held one with none.
    if (rr != resposta.end() && !rr->is_null()) {
        retrato = CodecJanelaConversa::mapa(*rr);
        const auto conversas = retrato->find("conversas");
        if (conversas != retrato->end() && conversas->is_array()) {
            // A snapshot that names another conversation is refused whole. Entries that are not
            // objects are passed over, and a snapshot without this list is accepted.
            for (const Json& c : *conversas) {
                if (!c.is_object()) continue;
                const auto id = c.find("id");
                // Ids may come as text or as numbers: the number 42 is written out as `42` and
                // compared as text. A missing id becomes empty and does not match the target.
                const QString idTexto = id == c.end()     ? QString()
                                        : id->is_string() ? json::qs(*id)
                                                          : QString::fromStdString(id->dump());
                if (idTexto != _controle->conversaDoAlvo()) throw formato("atendimento_alheio");
            }
        }
    }
    QList<PessoaAtendimentoConversa> pessoas;
    const auto pp = resposta.find("pessoas");
    // The list is required even when there is nobody in it: an empty array clears the people held,
    // while an absent one is an error.
    if (pp == resposta.end() || !pp->is_array()) throw formato("objeto_janela_invalido");
    for (const Json& e : *pp) {
        const Json& p = CodecJanelaConversa::mapa(e);
        pessoas << PessoaAtendimentoConversa{textoOuVazio(p, "id"), textoOuVazio(p, "nome")};
    }
    // Both are replaced before the signal, so a listener does not see a new snapshot beside the
    // old people.
    _retrato = std::move(retrato);
    _pessoas = std::move(pessoas);
    Q_EMIT mudou();
    // The action may also have changed what the conversation itself shows, so the controller's
    // reading is refreshed as well.
    _controle->_atualizarDepois();
}

// Used when the controller is invalidated: the data goes, and listeners are told so that they stop
// showing it. The port still exists afterwards.
void AtendimentoRemotoConversa::limpar() {
    _retrato.reset();
    _pessoas.clear();
    if (!_descartado) Q_EMIT mudou();
}

// Emits nothing itself, unlike `limpar`; the controller's own disposal announces the end right
// after calling this.
void AtendimentoRemotoConversa::dispose() {
    if (_descartado) return;
    _descartado = true;
    _retrato.reset();
    _pessoas.clear();
}

QCoro::Task<> AtendimentoRemotoConversa::abrir() {
    co_await _acao(C::atendimentoAbrir);
}

QCoro::Task<> AtendimentoRemotoConversa::carregar() {
    co_await _acao(C::atendimentoCarregar);
}

QCoro::Task<> AtendimentoRemotoConversa::prioridade(QString prioridade) {
    co_await _acao(C::atendimentoPrioridade, Json{{"prioridade", json::js(prioridade)}});
}

QCoro::Task<> AtendimentoRemotoConversa::estado(QString estado, qint64 adiarAte) {
    co_await _acao(C::atendimentoEstado, Json{{"estado", json::js(estado)}, {"adiarAte", adiarAte}});
}

QCoro::Task<> AtendimentoRemotoConversa::etiquetas(QStringList idsOferecidos) {
    // An empty selection travels as an empty array, so it reaches the other side as a list with
    // nothing in it.
    Json lista = Json::array();
    for (const QString& id : idsOferecidos)
        lista.push_back(json::js(id));
    co_await _acao(C::atendimentoEtiquetas, Json{{"idsOferecidos", std::move(lista)}});
}

QCoro::Task<> AtendimentoRemotoConversa::equipe(QString idOferecido) {
    co_await _acao(C::atendimentoEquipe, Json{{"idOferecido", json::js(idOferecido)}});
}

QCoro::Task<> AtendimentoRemotoConversa::pedirAvaliacao() {
    co_await _acao(C::atendimentoPedirAvaliacao);
}

// The attempt key comes from the caller and goes on unchanged. A caller that repeats the same
// attempt must pass the same key, as no key is made or remembered here.
QCoro::Task<> AtendimentoRemotoConversa::enviarResposta(QString idOferecido, QString chaveDaTentativa) {
    co_await _acao(C::atendimentoEnviarResposta, Json{{"idOferecido", json::js(idOferecido)},
                                                      {"chaveDaTentativa", json::js(chaveDaTentativa)}});
}

QCoro::Task<> AtendimentoRemotoConversa::aplicarMacro(QString idOferecido, QString chaveDaTentativa) {
    co_await _acao(C::atendimentoAplicarMacro, Json{{"idOferecido", json::js(idOferecido)},
                                                    {"chaveDaTentativa", json::js(chaveDaTentativa)}});
}

QCoro::Task<> AtendimentoRemotoConversa::registrarConsentimento(bool ativo, QString evidencia,
                                                                QString fonte) {
    co_await _acao(C::atendimentoRegistrarConsentimento,
                   Json{{"ativo", ativo}, {"fonte", json::js(fonte)}, {"evidencia", json::js(evidencia)}});
}
