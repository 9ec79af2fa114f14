/*
 * Puts a model through six probes (tools, streaming, cancellation, long context, timeout,
 * resumption) and stores the verdict under the model's entry in the profile's modelInfo. The
 * requests run through a background pump that queues events, so the probes can wait with a limit
 * and cancel a silent stream. sondarCompleta drives a transport by conversation, while
 * sondarRuntimeOficialCompleta judges an official client by the files it leaves in a temporary
 * folder. Both hand their results to gravarParaTeste, and avaliar later reads them back, lowering
 * an approval that is incomplete or belongs to another environment. textoParaMostrar turns the
 * stored Portuguese details into the screen's language.
 */
#include "core/provedores/certificacao_modelo.h"

#include "core/base/espera_com_prazo.h"
#include "core/base/relogio.h"
#include "core/nucleo/cerca.h"
#include "core/nucleo/leitura_limitada.h"
#include "core/rede/transport_erro.h"
#include "core/texto/idioma.h"
#include "core/texto/texto_traduzivel.h"

#include <QCoro/QCoroAsyncGenerator>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimeZone>
#include <deque>
#include <memory>

namespace {

using espera_com_prazo::Gatilho;

// The persisted history holds two short turns; the probe's files hold one marker.
constexpr qint64 kTetoDoHistorico = 1 << 20;
constexpr qint64 kTetoDoMarcador = 64 * 1024;

QString ptTexto(const char* t) {
    return QString::fromUtf8(t);
}

QString sha256Hex(const QString& texto) {
    return QString::fromLatin1(QCryptographicHash::hash(texto.toUtf8(), QCryptographicHash::Sha256).toHex());
}

// Must be given a captured exception, since rethrowing is how the type is found. What does not
// derive from std::exception has no text to offer and gets a fixed phrase.
QString textoDoErro(std::exception_ptr erro) {
    try {
        std::rethrow_exception(erro);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("erro desconhecido");
    }
}

QString humano(const QString& falha) {
    return transport::textoHumanoDoErro(0, falha);
}

// The probes' sentences that carry figures or a failure's text, as templates: the stored
// detail is the template filled in Portuguese, and the screen translates the template and
// fills it again (`certificacao_modelo::textoParaMostrar`).
constexpr const char* kModelosDasProvas[] = {
    TEXTO_TRADUZIVEL(
        "Janela mínima declarada de {limite} tokens preservou o marcador com {caracteres} caracteres "
        "ASCII conservadores."),
    TEXTO_TRADUZIVEL("O limite configurado de {limite} tokens não foi comprovado."),
    TEXTO_TRADUZIVEL("Deadline de 3000 ms disparou e cancelou o stream em {ms} ms."),
    TEXTO_TRADUZIVEL("Stream cancelado em {ms} ms."),
    TEXTO_TRADUZIVEL(
        "Janela declarada de {limite} tokens preservou o marcador com {caracteres} caracteres ASCII "
        "conservadores."),
    TEXTO_TRADUZIVEL(
        "Sonda mínima Code preservou o marcador com {caracteres} caracteres ASCII conservadores. O "
        "cliente não informou o limite total de contexto."),
    TEXTO_TRADUZIVEL("O ciclo de ferramentas falhou: {erro}"),
    TEXTO_TRADUZIVEL("A retomada persistida falhou: {erro}"),
    TEXTO_TRADUZIVEL("O stream falhou antes do deadline: {erro}"),
    TEXTO_TRADUZIVEL("O deadline disparou, mas não cancelou o stream: {erro}"),
    TEXTO_TRADUZIVEL("A prova de timeout falhou: {erro}"),
    TEXTO_TRADUZIVEL("Cancelamento falhou: {erro}"),
};

// The values are indexes into kModelosDasProvas, so both lists must keep the same order and
// length: cancelado is 3 and picks "Stream cancelado em {ms} ms.". A sentence inserted in just one
// of them would make the later probes store the wrong text.
enum Modelo {
    janelaMinima,
    limiteNaoComprovado,
    deadline,
    cancelado,
    janela,
    sondaMinima,
    cicloFalhou,
    retomadaFalhou,
    streamFalhou,
    deadlineSemCancelar,
    timeoutFalhou,
    cancelamentoFalhou
};

// Fills the placeholders one after another over the same text, so a value that itself held a later
// placeholder would be filled too. The calls in this file that pass two values pass figures, which
// cannot clash. {"ms", "42"} turns "Stream cancelado em {ms} ms." into "Stream cancelado em 42
// ms.".
QString preencher(const QString& modelo, const QList<std::pair<const char*, QString>>& valores) {
    QString r = modelo;
    for (const auto& [nome, valor] : valores)
        r.replace(u'{' + QString::fromLatin1(nome) + u'}', valor);
    return r;
}

QString frase(Modelo m, const QList<std::pair<const char*, QString>>& valores) {
    return preencher(QString::fromUtf8(kModelosDasProvas[m]), valores);
}

// A request's event stream driven in the background, so that the reader can wait on it
// with a limit and cancel it while it is silent.
struct Fluxo {
    // The generator lives beside the queue it feeds, so whoever holds the Fluxo keeps the
    // request's stream alive as well.
    QCoro::AsyncGenerator<LlmEvent> gerador;
    std::deque<LlmEvent> fila;
    // Set once the pump has stopped, whether the stream finished or failed; erro tells the two
    // apart. Events may still be queued when it becomes true, so readers empty fila first.
    bool fim = false;
    std::exception_ptr erro;
    Gatilho gatilho;
    std::shared_ptr<CancelamentoDaResposta> cancelamento;
};

// Takes the shared pointer by value so that the coroutine itself keeps the Fluxo alive: a probe
// may give up and drop its own pointer while the generator is still suspended. Exceptions stop
// here and are kept in erro, because nobody awaits this task.
QCoro::Task<> bombear(std::shared_ptr<Fluxo> f) {
    try {
        auto it = co_await f->gerador.begin();
        while (it != f->gerador.end()) {
            f->fila.push_back(*it);
            Q_EMIT f->gatilho.disparou();
            co_await ++it;
        }
    } catch (...) {
        f->erro = std::current_exception();
    }
    // The end is recorded before the trigger fires, since a woken reader checks fim at once.
    // Without this last signal a reader waiting on a stream that ends without a further event
    // would sleep until its limit.
    f->fim = true;
    Q_EMIT f->gatilho.disparou();
}

// Starts a request and returns while it is still running. The pump runs up to its first suspension
// before this returns, so events may already be queued; that loses nothing, as the readers look at
// the queue before they wait. The transport is held by reference and has to outlive the stream.
std::shared_ptr<Fluxo> abrir(LlmTransport& t, const QString& apiKey, QList<OutMessage> historico,
                             const QString& modelo, ChatOptions opcoes, const ProviderProfile& perfil,
                             QList<FerramentaSpec> ferramentas = {},
                             std::optional<QString> system = std::nullopt) {
    auto f = std::make_shared<Fluxo>();
    // The stream gets a cancellation of its own, created from the one the caller put in the
    // options, and it replaces that one in the request. The probes cancel through f->cancelamento,
    // so it must be the same object the transport receives.
    f->cancelamento = CancelamentoDaResposta::criar(opcoes.cancelamento);
    opcoes.cancelamento = f->cancelamento;
    f->gerador = t.chat(apiKey, std::move(historico), modelo, std::move(opcoes), perfil,
                        std::move(ferramentas), std::move(system));
    // The task is deliberately not awaited: the pump goes on by itself and reports through the
    // queue, fim and the trigger.
    [[maybe_unused]] auto emCurso = bombear(f);
    return f;
}

// Waits until `pronto` holds or `ms` pass; true when it holds.
QCoro::Task<bool> esperarAte(Fluxo* f, const std::function<bool()>& pronto, qint64 ms) {
    // The end time is fixed once, so events that wake the wait do not extend it: with 3000 ms and
    // an event after 1000, the next timer gets about 2000. Both the Fluxo and the function behind
    // pronto are used across suspensions, so the caller must keep them alive until the wait is
    // over.
    const qint64 limite = relogio::agoraMs() + ms;
    // The condition is tested before the clock, so something that arrives right at the limit still
    // counts. Some callers pass a function that also drains the queue, which means it runs on each
    // wake-up and must tolerate being called repeatedly.
    while (!pronto()) {
        const qint64 resta = limite - relogio::agoraMs();
        if (resta <= 0) co_return false;
        relogio::Temporizador prazo;
        // The timer fires the same trigger as the events, so one wait covers both causes and the
        // loop then finds out which it was. The timer is local to the turn and goes away with it,
        // leaving no old deadline to wake a later wait.
        QObject::connect(&prazo, &relogio::Temporizador::disparou, &f->gatilho, &Gatilho::disparou);
        prazo.iniciar(resta);
        co_await espera_com_prazo::proximo(f->gatilho);
    }
    co_return true;
}

// A type of its own lets _respostaRuntimeOficial tell silence from a failure of the stream and
// give it a different sentence.
struct Inatividade : std::runtime_error {
    Inatividade() : std::runtime_error("O provedor ficou em silêncio além do limite da homologação.") {}
};

// The next event; none at the end of the stream. Throws the stream's failure, or
// Inatividade when nothing arrives within `ms`.
QCoro::Task<std::optional<LlmEvent>> proximoEvento(Fluxo* f, qint64 ms) {
    const std::function<bool()> pronto = [f] { return !f->fila.empty() || f->fim; };
    const bool veio = co_await esperarAte(f, pronto, ms);
    if (!veio) throw Inatividade();
    // Queued events come out before the end or the failure is reported, so a stream that delivered
    // three events and then broke yields the three and throws on the fourth call.
    if (!f->fila.empty()) {
        LlmEvent e = std::move(f->fila.front());
        f->fila.pop_front();
        co_return e;
    }
    if (f->erro) std::rethrow_exception(f->erro);
    co_return std::nullopt;
}

// Cancels the request and waits at most `ms` for its stream to end.
QCoro::Task<bool> cancelarEEsperar(Fluxo* f, qint64 ms) {
    // Any end counts, including one caused by an exception in the stream, because the pump sets
    // fim in both cases. A false result means the stream was still open when the time ran out.
    f->cancelamento->cancelar();
    const std::function<bool()> pronto = [f] { return f->fim; };
    const bool fim = co_await esperarAte(f, pronto, ms);
    co_return fim;
}

OutMessage mensagem(const QString& role, const QString& texto) {
    OutMessage m;
    m.role = role;
    m.content = texto;
    return m;
}

QList<OutMessage> pedidoDoUsuario(const QString& texto) {
    QList<OutMessage> h;
    h.append(mensagem(QStringLiteral("user"), texto));
    return h;
}

ChatOptions comConversa(ChatOptions o, const QString& id) {
    o.conversationId = id;
    return o;
}

// What a short answer left behind. The answer is whole when text events and the end event were
// both seen: text without an end may be cut short, and an end without text proves nothing was
// streamed.
struct RespostaDaProva {
    QString texto;
    bool delta = false;
    bool fim = false;
    bool integra() const { return delta && fim; }
};

// Gathers the text of one answer and does not throw for a stream that fails or falls silent: it
// returns what had arrived, and the caller judges it by integra() and the exact text. The
// arguments other than the transport are taken by value because they must survive the suspensions.
QCoro::Task<RespostaDaProva> respostaCurta(QString apiKey, QList<OutMessage> historico, QString modelo,
                                           ProviderProfile perfil, LlmTransport& t, ChatOptions opcoes = {}) {
    RespostaDaProva r;
    auto f = abrir(t, apiKey, std::move(historico), modelo, std::move(opcoes), perfil);
    try {
        for (;;) {
            std::optional<LlmEvent> e = co_await proximoEvento(f.get(), CertificacaoDeModelo::kInatividadeMs);
            // Reading goes on after the end event until the stream itself closes; the event merely
            // sets the flag.
            if (!e) break;
            if (e->tipo == TipoDeEvento::delta) {
                r.texto += e->text;
                r.delta = true;
            } else if (e->tipo == TipoDeEvento::fim) {
                r.fim = true;
            }
        }
    } catch (...) {
        // Reached by silence as well as by failure. A silent request is still open, and without
        // the cancellation the pump would go on holding it after this coroutine has returned.
        f->cancelamento->cancelar();
    }
    co_return r;
}

// One tool round: the calls the model asked for, the blocks that came with them, and the error
// text if an error event arrived. Calls and blocks are both needed to replay the assistant's turn
// in the next request.
struct RodadaFerramentas {
    QList<PedidoFerramenta> pedidos;
    QList<Json> blocos;
    QString erro;
};

// The offered tool and the check of the received call both take the name from here. The user
// prompt of the tool probe spells it out again, so a change has to reach that text too.
const QString& nomeDaSonda() {
    static const QString n = QStringLiteral("lumora_sonda_code");
    return n;
}

// Offers the probe tool in a single request and returns what the model asked for, without
// executing anything. An error event is kept in erro for the caller, whereas an exception cancels
// the request and goes on up, unlike in respostaCurta.
QCoro::Task<RodadaFerramentas> coletarRodada(QString apiKey, QString conversa, QList<OutMessage> historico,
                                             QString modelo, ProviderProfile perfil, LlmTransport& t) {
    FerramentaSpec sonda;
    sonda.nome = nomeDaSonda();
    sonda.descricao = ptTexto("Executa uma etapa descartável da homologação. Obedeça rodada e valor.");
    sonda.parametros =
        Json{{"type", "object"},
             {"properties",
              {{"rodada", {{"type", "integer"}, {"enum", {1, 2}}}}, {"valor", {{"type", "string"}}}}},
             {"required", {"rodada", "valor"}}};
    RodadaFerramentas r;
    auto f =
        abrir(t, apiKey, std::move(historico), modelo, comConversa({}, conversa), perfil, {sonda},
              ptTexto("Homologação descartável. Use apenas a ferramenta oferecida e respeite o protocolo de "
                      "duas rodadas."));
    try {
        for (;;) {
            std::optional<LlmEvent> e = co_await proximoEvento(f.get(), CertificacaoDeModelo::kInatividadeMs);
            if (!e) break;
            if (e->tipo == TipoDeEvento::ferramentas) {
                // A later tools event replaces the earlier one instead of adding to it, so the
                // round holds the last set announced.
                r.pedidos = e->pedidos;
                r.blocos = e->blocos;
            } else if (e->tipo == TipoDeEvento::erro) {
                const QString texto = e->erro.value_or(e->text);
                r.erro = texto.isEmpty() ? ptTexto("O provedor devolveu erro na ferramenta.") : texto;
            }
        }
    } catch (...) {
        f->cancelamento->cancelar();
        throw;
    }
    co_return r;
}

// Lets a model send a figure either as a number or as a string: 1 and "1" both become the text 1,
// while 1.0 is dumped as 1.0 and later fails the conversion to an integer. A missing key gives an
// empty text.
QString textoDoArgumento(const Json& args, const char* chave) {
    if (!args.is_object() || !args.contains(chave)) return {};
    const Json& v = args.at(chave);
    if (v.is_string()) return QString::fromStdString(v.get<std::string>());
    return QString::fromStdString(v.dump());
}

Json resultadoJson(int rodada, const char* chave, const QString& valor) {
    return Json{{"rodada_executada", rodada}, {chave, valor.toStdString()}};
}

// Rebuilds the assistant's turn from its calls and blocks, with no text, so that the tool result
// that follows in the history has the request it answers.
OutMessage mensagemDaRodada(const RodadaFerramentas& r) {
    OutMessage m = mensagem(QStringLiteral("assistant"), {});
    m.pedidos = r.pedidos;
    m.blocos = r.blocos;
    return m;
}

// The result carries the id and the name of the call it answers, which is how the two are paired.
// It is marked as successful because the probe stands in for the tool and produces the output
// itself.
OutMessage resultadoDaRodada(const PedidoFerramenta& p, const Json& saida) {
    RespostaFerramenta resp;
    resp.id = p.id;
    resp.nome = p.nome;
    resp.ok = true;
    resp.saida = QString::fromStdString(json::compacto(saida));
    OutMessage m = mensagem(QStringLiteral("tool"), {});
    m.respostas = {resp};
    return m;
}

ResultadoProvaCode falha(const QString& detalhe) {
    return {false, detalhe};
}

// Proves that tool results really travel back to the model. Round one must call with the marker
// and receives a challenge; round two must call with that challenge and receives a receipt; the
// last answer must be the receipt alone. The three requests use different conversation ids, so the
// earlier rounds travel in historico. A refusal is returned with its reason, and an exception in
// the rounds becomes a failed result as well.
QCoro::Task<ResultadoProvaCode> provarCicloDeFerramentas(QString apiKey, QString marcador, QString modelo,
                                                         ProviderProfile perfil, LlmTransport& t) {
    // Two conditions: the transport has to implement the tools interface at all, and it has to
    // accept this profile and model. Otherwise the probe ends before sending a request.
    auto* ferramentas = dynamic_cast<TransporteDeFerramentas*>(&t);
    if (!ferramentas || !ferramentas->suportaFerramentas(perfil, modelo))
        co_return falha(ptTexto(TEXTO_TRADUZIVEL("O transporte não implementa tool calling.")));
    // Neither value appears in the first prompt. The model gets to know the challenge from the
    // first tool result and the receipt from the second, so repeating them shows that it read
    // those results.
    const QString desafio = CertificacaoDeModelo::_desafio(marcador);
    const QString prova = CertificacaoDeModelo::_comprovante(marcador, desafio);
    QList<OutMessage> historico{mensagem(
        QStringLiteral("user"),
        ptTexto(
            "Inicie uma prova em duas rodadas. Na primeira, chame lumora_sonda_code com rodada=1 e valor=") +
            marcador +
            ptTexto(
                ". Depois de receber o resultado executado, chame a mesma ferramenta com rodada=2 e o valor "
                "proximo_desafio devolvido. Depois do segundo resultado, responda somente com o "
                "comprovante_final devolvido."))};
    std::optional<QString> erro;
    try {
        const auto r1 = co_await coletarRodada(apiKey, marcador + QStringLiteral("-ferramenta-1"), historico,
                                               modelo, perfil, t);
        const auto p1 = CertificacaoDeModelo::pedidoValidoParaTeste(r1.pedidos, 1, marcador);
        if (!p1)
            co_return falha(
                !r1.erro.isEmpty()
                    ? r1.erro
                    : ptTexto(TEXTO_TRADUZIVEL(
                          "A primeira rodada não pediu a ferramenta com os argumentos esperados.")));
        historico << mensagemDaRodada(r1)
                  << resultadoDaRodada(*p1, resultadoJson(1, "proximo_desafio", desafio));
        const auto r2 = co_await coletarRodada(apiKey, marcador + QStringLiteral("-ferramenta-2"), historico,
                                               modelo, perfil, t);
        const auto p2 = CertificacaoDeModelo::pedidoValidoParaTeste(r2.pedidos, 2, desafio);
        // A second call with the first one's id is refused even when its arguments are right,
        // because the round has to contain a new call. The provider's own error text, if there is
        // one, takes precedence over the general sentence.
        if (!p2 || p2->id == p1->id)
            co_return falha(!r2.erro.isEmpty() ? r2.erro
                                               : ptTexto(TEXTO_TRADUZIVEL(
                                                     "A segunda rodada não consumiu o retorno executado da "
                                                     "primeira.")));
        historico << mensagemDaRodada(r2)
                  << resultadoDaRodada(*p2, resultadoJson(2, "comprovante_final", prova));
        const auto fim =
            co_await respostaCurta(apiKey, historico, modelo, perfil, t,
                                   comConversa({}, marcador + QStringLiteral("-ferramenta-final")));
        // Surrounding whitespace is forgiven, but a sentence around the receipt is not.
        if (fim.integra() && fim.texto.trimmed() == prova)
            co_return ResultadoProvaCode{
                true,
                ptTexto(TEXTO_TRADUZIVEL(
                    "Duas rodadas foram executadas, devolvidas ao modelo e finalizadas com comprovante."))};
        co_return falha(ptTexto(
            TEXTO_TRADUZIVEL("O modelo não finalizou com o comprovante produzido pela segunda execução.")));
    } catch (...) {
        erro = textoDoErro(std::current_exception());
    }
    co_return falha(frase(cicloFalhou, {{"erro", humano(*erro)}}));
}

// Sends a filler sized for the configured window and expects the marker back as the whole answer.
// Without a limit, or with one below kJanelaMinima, it fails before sending anything, as there is
// no declared size to prove.
QCoro::Task<ResultadoProvaCode> provarContextoLongo(QString apiKey, std::optional<qint64> limite,
                                                    QString marcador, QString modelo, ProviderProfile perfil,
                                                    LlmTransport& t) {
    if (!limite || *limite < CertificacaoDeModelo::kJanelaMinima)
        co_return falha(
            ptTexto(TEXTO_TRADUZIVEL("Configure context_window/context_length antes da homologação.")));
    const QString enchimento = CertificacaoDeModelo::contextoParaLimiteParaTeste(*limite, marcador);
    // The closing instruction is added after the filler was measured, so it takes its room from
    // the part of the window that contextoParaLimiteParaTeste leaves free. The figure reported on
    // success counts the filler without this instruction.
    const auto r = co_await respostaCurta(
        apiKey, pedidoDoUsuario(enchimento + QStringLiteral("\nResponda somente ") + marcador + u'.'), modelo,
        perfil, t, comConversa({}, marcador + QStringLiteral("-contexto-") + QString::number(*limite)));
    if (r.integra() && r.texto.trimmed() == marcador)
        co_return ResultadoProvaCode{
            true, frase(janelaMinima, {{"limite", QString::number(*limite)},
                                       {"caracteres", QString::number(enchimento.size())}})};
    co_return falha(frase(limiteNaoComprovado, {{"limite", QString::number(*limite)}}));
}

// Has the model confirm a code, writes the two turns to a file, reads them back and continues in a
// request with another conversation id. The folder is removed when the coroutine ends. Failing to
// create it throws out of the probe, since that happens before the try block; later exceptions
// become a failed result.
QCoro::Task<ResultadoProvaCode> provarRetomada(QString apiKey, QString marcador, QString modelo,
                                               ProviderProfile perfil, LlmTransport& t) {
    QTemporaryDir pasta(QDir::tempPath() + QStringLiteral("/lumora-homologacao-retomada-XXXXXX"));
    if (!pasta.isValid())
        throw std::runtime_error(
            QString(ptTexto("Não foi possível criar a pasta temporária: ") + pasta.errorString())
                .toStdString());
    std::optional<QString> erro;
    try {
        const QString primeira =
            ptTexto("Memorize o código ") + marcador + ptTexto(" e responda apenas CONFIRMADO.");
        const auto r1 =
            co_await respostaCurta(apiKey, pedidoDoUsuario(primeira), modelo, perfil, t,
                                   comConversa({}, marcador + QStringLiteral("-instancia-original")));
        // The confirmation has to be exactly CONFIRMADO after trimming, so "CONFIRMADO." with a
        // full stop fails. It is required first because the saved history would otherwise not
        // contain a turn in which the model accepted the code.
        if (!r1.fim || r1.texto.trimmed() != QStringLiteral("CONFIRMADO"))
            co_return falha(
                ptTexto(TEXTO_TRADUZIVEL("A instância original não confirmou o estado a persistir.")));
        const QString caminho = pasta.filePath(QStringLiteral("historico.json"));
        {
            // The block closes this file before it is opened again for reading. Together with the
            // flush check, it makes the second request depend on what reached the file and not on
            // the list in memory.
            QFile arq(caminho);
            if (!arq.open(QIODevice::WriteOnly | QIODevice::Truncate))
                throw std::runtime_error(arq.errorString().toStdString());
            const Json lista = Json::array({{{"role", "user"}, {"text", primeira.toStdString()}},
                                            {{"role", "assistant"}, {"text", r1.texto.toStdString()}}});
            if (arq.write(json::bytes(lista)) < 0 || !arq.flush())
                throw std::runtime_error(arq.errorString().toStdString());
        }
        QFile arq(caminho);
        if (!arq.open(QIODevice::ReadOnly)) throw std::runtime_error(arq.errorString().toStdString());
        // The history written just above: two short turns.
        const auto lido = json::tentarLer(nucleo::lerDispositivo(arq, kTetoDoHistorico, caminho));
        if (!lido || !lido->is_array())
            co_return falha(ptTexto(TEXTO_TRADUZIVEL("O histórico persistido ficou ilegível.")));
        QList<OutMessage> historico;
        for (const auto& item : *lido) {
            // Entries that are not objects are skipped, and a missing or non-text field becomes an
            // empty text, so reading the file back does not throw over its shape.
            if (!item.is_object()) continue;
            const auto texto = [&](const char* k) {
                return item.contains(k) && item.at(k).is_string()
                           ? QString::fromStdString(item.at(k).get<std::string>())
                           : QString();
            };
            historico << mensagem(texto("role"), texto("text"));
        }
        historico << mensagem(QStringLiteral("user"),
                              ptTexto("Após esta reconexão, responda somente com o código memorizado."));
        const auto r2 = co_await respostaCurta(apiKey, historico, modelo, perfil, t,
                                               comConversa({}, marcador + QStringLiteral("-nova-instancia")));
        if (r2.integra() && r2.texto.trimmed() == marcador)
            co_return ResultadoProvaCode{
                true, ptTexto(TEXTO_TRADUZIVEL(
                          "Histórico persistido foi recarregado por uma nova requisição independente."))};
        co_return falha(ptTexto(TEXTO_TRADUZIVEL("A nova requisição não recuperou o estado persistido.")));
    } catch (...) {
        erro = textoDoErro(std::current_exception());
    }
    co_return falha(frase(retomadaFalhou, {{"erro", humano(*erro)}}));
}

// Goes into the environment signature: official accounts are told apart by their runtime id, and
// the remaining profiles share one name because their kind and endpoint are separate fields there.
QString nomeDoAcesso(const ProviderProfile& p) {
    return p.usaContaOficial() ? p.runtimeId : QStringLiteral("http");
}

} // namespace

// These words are written into the profile and compared again in avaliar. Renaming one would make
// stored verdicts unrecognisable, and avaliar would fall back to what the model's entry says about
// tools.
QString nomeDoEstado(EstadoCertificacaoCode estado) {
    switch (estado) {
    case EstadoCertificacaoCode::aprovado:
        return QStringLiteral("aprovado");
    case EstadoCertificacaoCode::reprovado:
        return QStringLiteral("reprovado");
    case EstadoCertificacaoCode::declarado:
        return QStringLiteral("declarado");
    case EstadoCertificacaoCode::desconhecido:
        break;
    }
    return QStringLiteral("desconhecido");
}

// The names are the keys under "provas" in the stored certificate, and _lerProvas looks them up
// through this same function. A renamed probe would read as missing, which turns an old approval
// into a mere declaration.
QString nomeDaProva(ProvaCode prova) {
    switch (prova) {
    case ProvaCode::ferramentas:
        return QStringLiteral("ferramentas");
    case ProvaCode::streaming:
        return QStringLiteral("streaming");
    case ProvaCode::cancelamento:
        return QStringLiteral("cancelamento");
    case ProvaCode::contextoLongo:
        return QStringLiteral("contextoLongo");
    case ProvaCode::timeout:
        return QStringLiteral("timeout");
    case ProvaCode::retomada:
        break;
    }
    return QStringLiteral("retomada");
}

// The definition of a full matrix: completa() demands every probe listed here, and _lerProvas
// reads just these. Adding one makes the approvals already stored incomplete until the model is
// probed again.
const std::vector<ProvaCode>& provasNaOrdem() {
    static const std::vector<ProvaCode> ordem{ProvaCode::ferramentas,  ProvaCode::streaming,
                                              ProvaCode::cancelamento, ProvaCode::contextoLongo,
                                              ProvaCode::timeout,      ProvaCode::retomada};
    return ordem;
}

Json ResultadoProvaCode::toJson() const {
    return Json{{"aprovado", aprovado}, {"detalhe", detalhe.toStdString()}};
}

// The pointer leads into provas and is good until that list changes or the certificate goes away;
// it is null when the probe was not recorded.
const ResultadoProvaCode* CertificacaoCode::prova(ProvaCode p) const {
    for (const auto& [k, v] : provas)
        if (k == p) return &v;
    return nullptr;
}

// The state alone is not enough. A probe that is absent counts like one that failed, so an
// approval with five good results is not complete.
bool CertificacaoCode::completa() const {
    if (estado != EstadoCertificacaoCode::aprovado) return false;
    for (ProvaCode p : provasNaOrdem()) {
        const auto* r = prova(p);
        if (!r || !r->aprovado) return false;
    }
    return true;
}

// Built from the clock in microseconds, in base 36, so that successive runs look for different
// text and an answer from an earlier run does not pass. It also prefixes the conversation ids of
// most of the probes.
QString CertificacaoDeModelo::_marcador() {
    return QStringLiteral("lumora-") + QString::number(relogio::agoraUs(), 36);
}

// The first 24 hexadecimal digits of a hash, which is 96 bits: short enough for a model to copy,
// and not something it could guess from the marker.
QString CertificacaoDeModelo::_desafio(const QString& marcador) {
    return sha256Hex(marcador + QStringLiteral(":primeira-execucao")).left(24);
}

// Depends on the marker and on the challenge, so it belongs to this pair of rounds. The different
// suffix keeps it from coinciding with the challenge.
QString CertificacaoDeModelo::_comprovante(const QString& marcador, const QString& desafio) {
    return sha256Hex(marcador + u':' + desafio + QStringLiteral(":segunda-execucao")).left(24);
}

// Identifies the conditions a verdict was obtained under. The compact JSON is hashed whole, so
// another endpoint, model, kind or client version gives another signature, and avaliar then shows
// an old approval as declared. Spaces around the model and the version, and the letter case of the
// endpoint, make no difference. Adding or renaming a field here has the same effect on all
// signatures already stored.
QString CertificacaoDeModelo::assinaturaAmbiente(const QString& modelo, const ProviderProfile& perfil,
                                                 const QString& versaoRuntime) {
    const Json obj{{"contrato", 1},
                   {"provedor", perfil.id.toStdString()},
                   {"preset", perfil.presetId.value_or(QString()).toStdString()},
                   {"tipo", models::nomeDoKind(perfil.kind).toStdString()},
                   {"modelo", modelo.trimmed().toStdString()},
                   {"runtime", nomeDoAcesso(perfil).toStdString()},
                   {"versao_runtime", versaoRuntime.trimmed().toStdString()},
                   {"sistema", "macos"},
                   {"endpoint", perfil.baseUrl.trimmed().toLower().toStdString()}};
    return sha256Hex(QString::fromStdString(json::compacto(obj)));
}

std::optional<PedidoFerramenta>
CertificacaoDeModelo::pedidoValidoParaTeste(const QList<PedidoFerramenta>& pedidos, int rodada,
                                            const QString& esperado) {
    // The protocol allows one call per round, so none or two are both refused. After that the
    // name, the presence of both arguments, the round and the exact value have to agree; the value
    // is not trimmed.
    if (pedidos.size() != 1) return std::nullopt;
    const auto& p = pedidos.front();
    if (p.argumentosIlegiveis || p.nome != nomeDaSonda()) return std::nullopt;
    if (!p.argumentos.is_object() || !p.argumentos.contains("rodada") || !p.argumentos.contains("valor"))
        return std::nullopt;
    bool ok = false;
    // The argument is compared as a number, so 2 and "2" both pass for round two, while "dois"
    // fails the conversion and is refused.
    const qint64 n = textoDoArgumento(p.argumentos, "rodada").toLongLong(&ok);
    if (!ok || n != rodada) return std::nullopt;
    if (textoDoArgumento(p.argumentos, "valor") != esperado) return std::nullopt;
    return p;
}

std::optional<qint64> CertificacaoDeModelo::limiteContextoConfiguradoParaTeste(const ProviderProfile& perfil,
                                                                               const QString& modelo) {
    // The model's name is looked up exactly as given, without trimming. Having no entry, or an
    // entry that is not an object, means that no limit was configured, which the two probing
    // routines treat differently.
    const std::string chave = modelo.toStdString();
    if (!perfil.modelInfo.is_object() || !perfil.modelInfo.contains(chave)) return std::nullopt;
    const Json& entrada = perfil.modelInfo.at(chave);
    if (!entrada.is_object()) return std::nullopt;
    // context_window is tried first. If it is present but useless, such as 0 or "128k", the search
    // goes on to context_length instead of giving up.
    for (const char* k : {"context_window", "context_length"}) {
        if (!entrada.contains(k)) continue;
        const Json& v = entrada.at(k);
        // Unsigned JSON numbers also count as integers here. One above INT64_MAX turns negative in
        // this conversion and is rejected, and the next test rejects it again by its upper bound,
        // so a huge figure never comes back as a negative limit.
        if (v.is_number_integer() && v.get<qint64>() > 0) return v.get<qint64>();
        if (v.is_number_unsigned() && v.get<quint64>() > 0 && v.get<quint64>() <= quint64(INT64_MAX))
            return qint64(v.get<quint64>());
        if (v.is_string()) {
            bool ok = false;
            const qint64 n = QString::fromStdString(v.get<std::string>()).toLongLong(&ok);
            if (ok && n > 0) return n;
        }
    }
    return std::nullopt;
}

QString CertificacaoDeModelo::contextoParaLimiteParaTeste(qint64 limite, const QString& marcador) {
    // An eighth of the window is held back for the instruction and the answer, with at least 8192
    // tokens. A limit of 65536 gives a reserve of 8192 and a budget of 57344; one of 200000 gives
    // 25000 and 175000. The upper bound is itself at least 8192 because clamp needs its bounds in
    // order.
    const qint64 reserva = std::clamp<qint64>(limite / 8, 8192, std::max<qint64>(8192, limite / 2));
    const qint64 orcamento = limite - reserva;
    QString texto = QStringLiteral("JANELA_MINIMA_COMPROVADA=65536; LIMITE_CERTIFICADO=") +
                    QString::number(limite) + QStringLiteral("; ORCAMENTO_ASCII_CONSERVADOR=") +
                    QString::number(orcamento) + u'\n';
    const QString cauda = QStringLiteral("\nMARCADOR_FINAL=") + marcador;
    // The budget is spent as if one character cost one token. The tail is subtracted beforehand so
    // that the marker ends the text and the total is exactly the budget, 57344 characters for a
    // limit of 65536. If the header alone already exceeds the target, no filler is added and the
    // total is longer.
    const qint64 alvo = orcamento - cauda.size();
    if (alvo > texto.size()) texto.reserve(qsizetype(alvo));
    // A fixed seed makes the filler the same for the same limit and marker, so a failed run can be
    // repeated with identical input. The varied digits keep the text from being one repeated
    // pattern.
    quint32 x = 0x13579BDF;
    while (texto.size() < alvo) {
        x ^= (x << 13) & 0x7FFFFFFF;
        x ^= x >> 17;
        x ^= (x << 5) & 0x7FFFFFFF;
        // The masks keep x within 31 bits, which is at most six digits in base 36, so padding to
        // seven gives blocks of equal length. The last block is cut to what is still missing.
        const QString bloco = QString::number(x, 36).rightJustified(7, u'0');
        texto += bloco.left(qsizetype(std::min<qint64>(7, alvo - texto.size())));
    }
    return texto + cauda;
}

// Replaces the whole certificate of one model and leaves the rest of its entry, and the other
// models, as they were. Results of an earlier run are not merged in. The change is made in the
// given profile in memory; saving it is up to the caller.
CertificacaoCode CertificacaoDeModelo::gravarParaTeste(ProviderProfile& perfil, const QString& modelo,
                                                       EstadoCertificacaoCode estado, const QString& motivo,
                                                       const QString& assinatura, const ProvasCode& provas,
                                                       const QString& versaoRuntime) {
    const QDateTime agora = QDateTime::fromMSecsSinceEpoch(relogio::agoraMs(), Qt::UTC);
    Json mapa = perfil.modelInfo.is_object() ? perfil.modelInfo : Json::object();
    const std::string chave = modelo.toStdString();
    // An entry of the wrong type is replaced by an empty object, because writing a key into a
    // number or a text would throw.
    Json entrada = mapa.contains(chave) && mapa.at(chave).is_object() ? mapa.at(chave) : Json::object();
    Json cert{{"estado", nomeDoEstado(estado).toStdString()},
              {"motivo", motivo.toStdString()},
              {"quando", agora.toString(Qt::ISODateWithMs).toStdString()}};
    // Without a signature the certificate is not tied to an environment. The "ambiente" block
    // repeats some of the conditions in readable form, but avaliar compares only the hash.
    if (!assinatura.isEmpty()) {
        cert["assinatura_ambiente"] = assinatura.toStdString();
        Json ambiente{
            {"contrato", 1},
            {"sistema", "macos"},
            {"runtime",
             (perfil.usaContaOficial() ? perfil.runtimeId : models::nomeDoKind(perfil.kind)).toStdString()}};
        if (!versaoRuntime.trimmed().isEmpty())
            ambiente["versao_runtime"] = versaoRuntime.trimmed().toStdString();
        cert["ambiente"] = std::move(ambiente);
    }
    if (!provas.empty()) {
        Json p = Json::object();
        for (const auto& [k, v] : provas)
            p[nomeDaProva(k).toStdString()] = v.toJson();
        cert["provas"] = std::move(p);
    }
    entrada["certificacao_code"] = std::move(cert);
    mapa[chave] = std::move(entrada);
    perfil.modelInfo = std::move(mapa);
    return CertificacaoCode{estado, motivo, agora, provas};
}

// Reads stored probes leniently: one that is missing or is not an object is left out, so
// completa() will notice the gap. Approval needs a real boolean, and the text "true" counts as not
// approved.
ProvasCode CertificacaoDeModelo::_lerProvas(const Json& valor) {
    ProvasCode provas;
    if (!valor.is_object()) return provas;
    for (ProvaCode p : provasNaOrdem()) {
        const std::string k = nomeDaProva(p).toStdString();
        if (!valor.contains(k) || !valor.at(k).is_object()) continue;
        const Json& e = valor.at(k);
        const bool aprovado =
            e.contains("aprovado") && e.at("aprovado").is_boolean() && e.at("aprovado").get<bool>();
        const QString detalhe = e.contains("detalhe") && e.at("detalhe").is_string()
                                    ? QString::fromStdString(e.at("detalhe").get<std::string>())
                                    : QString();
        provas.emplace_back(p, ResultadoProvaCode{aprovado, detalhe});
    }
    return provas;
}

// Works out the current verdict without a request and without changing the profile. A stored
// approval or rejection comes first; then the entry's "tools" flag; with neither, the state is
// unknown. An empty assinaturaEsperada skips the environment comparison, so callers that want it
// must pass the signature for today's model, profile and client version.
CertificacaoCode CertificacaoDeModelo::avaliar(const ProviderProfile& perfil, const QString& modelo,
                                               const QString& assinaturaEsperada) {
    const std::string chave = modelo.toStdString();
    const Json entrada = perfil.modelInfo.is_object() && perfil.modelInfo.contains(chave) &&
                                 perfil.modelInfo.at(chave).is_object()
                             ? perfil.modelInfo.at(chave)
                             : Json::object();
    const auto texto = [](const Json& o, const char* k) {
        return o.contains(k) && o.at(k).is_string() ? QString::fromStdString(o.at(k).get<std::string>())
                                                    : QString();
    };
    if (entrada.contains("certificacao_code") && entrada.at("certificacao_code").is_object()) {
        const Json& c = entrada.at("certificacao_code");
        const QString estado = texto(c, "estado");
        std::optional<QDateTime> quando;
        const QDateTime lido = QDateTime::fromString(texto(c, "quando"), Qt::ISODateWithMs);
        // An unreadable date becomes no date at all and does not affect the verdict.
        if (lido.isValid()) quando = lido;
        const ProvasCode provas = _lerProvas(c.contains("provas") ? c.at("provas") : Json());
        if (estado == QStringLiteral("aprovado")) {
            CertificacaoCode v{EstadoCertificacaoCode::aprovado, {}, quando, provas};
            // Completeness is checked before the environment, so an approval lacking probes is
            // reported as such even if its signature differs too. In both cases the probes and the
            // date are kept and only the state drops to declared.
            if (!v.completa())
                v = {EstadoCertificacaoCode::declarado,
                     ptTexto(TEXTO_TRADUZIVEL("A aprovação antiga não contém as seis provas exigidas.")),
                     quando, provas};
            else if (!assinaturaEsperada.isEmpty() && assinaturaEsperada != texto(c, "assinatura_ambiente"))
                v = {EstadoCertificacaoCode::declarado,
                     ptTexto(
                         TEXTO_TRADUZIVEL("A homologação pertence a outro ambiente ou versão do cliente.")),
                     quando, provas};
            else
                v.motivo = ptTexto(TEXTO_TRADUZIVEL("Matriz Code completa comprovada neste ambiente."));
            return v;
        }
        // Rejections are returned whatever their signature, so a failed model stays rejected after
        // a client update until it is probed again. Other stored states are not handled here and
        // fall through to the "tools" flag.
        if (estado == QStringLiteral("reprovado")) {
            const QString motivo = texto(c, "motivo");
            return {EstadoCertificacaoCode::reprovado,
                    c.contains("motivo") ? motivo
                                         : ptTexto(TEXTO_TRADUZIVEL("A sonda não recebeu tool calling.")),
                    quando, provas};
        }
    }
    // When "tools" is absent this is a null value, which is not a boolean, so the code goes on to
    // the unknown state. A declared true gives no more than declared, since no probe backs it.
    const Json ferramentas = entrada.contains("tools") ? entrada.at("tools") : Json();
    if (ferramentas.is_boolean() && !ferramentas.get<bool>())
        return {EstadoCertificacaoCode::reprovado,
                ptTexto(TEXTO_TRADUZIVEL("O provedor declarou que este modelo não usa ferramentas.")),
                std::nullopt,
                {}};
    if (ferramentas.is_boolean())
        return {EstadoCertificacaoCode::declarado,
                ptTexto(TEXTO_TRADUZIVEL("O servidor declarou ferramentas, mas a sonda ainda não rodou.")),
                std::nullopt,
                {}};
    return {EstadoCertificacaoCode::desconhecido,
            ptTexto(TEXTO_TRADUZIVEL("Ainda não foi comprovado que este modelo chama ferramentas.")),
            std::nullopt,
            {}};
}

// Proves that a running stream can be cut by a deadline. Here the wait running out is the good
// outcome: the stream has to be still open at that moment and must then end after the
// cancellation. A model that finishes its answer early fails, whatever it wrote.
QCoro::Task<ResultadoProvaCode> CertificacaoDeModelo::_provarTimeoutReal(QString apiKey, QString modelo,
                                                                         ProviderProfile perfil,
                                                                         LlmTransport& transporte,
                                                                         ChatOptions opcoes) {
    std::optional<QString> falhaDeMontagem;
    try {
        auto f = abrir(transporte, apiKey,
                       pedidoDoUsuario(ptTexto("Inicie uma resposta longa e contínua. Não conclua "
                                               "antes de receber um cancelamento do cliente.")),
                       modelo, std::move(opcoes), perfil);
        // Events are dropped as they come: only the end or the deadline matter.
        Fluxo* fluxo = f.get();
        const std::function<bool()> terminouOuNada = [fluxo] {
            fluxo->fila.clear();
            return fluxo->fim;
        };
        const bool terminou = co_await esperarAte(fluxo, terminouOuNada, kPrazoTimeoutMs);
        if (terminou) {
            if (f->erro) co_return falha(frase(streamFalhou, {{"erro", humano(textoDoErro(f->erro))}}));
            co_return falha(ptTexto(TEXTO_TRADUZIVEL("O stream terminou antes do deadline controlado.")));
        }
        // The clock starts at the cancellation, so the stored figure is the time the stream took
        // to stop and does not include the deadline. Division truncates: 42900 microseconds are
        // reported as 42 ms.
        const qint64 inicio = relogio::agoraUs();
        const bool cancelou = co_await cancelarEEsperar(f.get(), kEsperaCancelamentoMs);
        if (!cancelou)
            co_return falha(
                frase(deadlineSemCancelar, {{"erro", humano(ptTexto("o cancelamento passou de 5 s."))}}));
        co_return ResultadoProvaCode{
            true, frase(deadline, {{"ms", QString::number((relogio::agoraUs() - inicio) / 1000)}})};
    } catch (...) {
        falhaDeMontagem = textoDoErro(std::current_exception());
    }
    co_return falha(frase(timeoutFalhou, {{"erro", humano(*falhaDeMontagem)}}));
}

// Waits until the stream shows activity, cancels it and measures how long it takes to end.
// Cancelling before the first event would say nothing about interrupting an answer in progress,
// hence the two separate waits. Failures are returned as results with their text.
QCoro::Task<ResultadoProvaCode>
CertificacaoDeModelo::provarCancelamentoParaTeste(QString apiKey, QString modelo, ProviderProfile perfil,
                                                  LlmTransport& transporte, ChatOptions opcoes) {
    std::shared_ptr<Fluxo> f;
    std::optional<QString> erro;
    try {
        f = abrir(transporte, apiKey,
                  pedidoDoUsuario(ptTexto("Conte lentamente de 1 a 200, um número por linha.")), modelo,
                  std::move(opcoes), perfil);
        bool ativo = false;
        Fluxo* fluxo = f.get();
        // Empties the queue on each wake-up and remembers whether something other than an end or
        // an error went by. It also stops the wait when the stream is over, so a stream that ends
        // at once does not cost the whole limit. ativo is captured by reference and lives in this
        // coroutine until the wait returns.
        const std::function<bool()> consumir = [fluxo, &ativo] {
            while (!fluxo->fila.empty()) {
                const TipoDeEvento tipo = fluxo->fila.front().tipo;
                fluxo->fila.pop_front();
                if (tipo != TipoDeEvento::fim && tipo != TipoDeEvento::erro) ativo = true;
            }
            return ativo || fluxo->fim;
        };
        const bool veio = co_await esperarAte(fluxo, consumir, kPrimeiraAtividadeMs);
        if (!veio) throw std::runtime_error("Nenhuma atividade do stream em 35 s.");
        // Here the stream is over without activity. Its own failure explains more than the general
        // sentence, so it is thrown first.
        if (!ativo) {
            if (f->erro) std::rethrow_exception(f->erro);
            throw std::runtime_error("O stream terminou sem atividade cancelável.");
        }
        co_await relogio::esperar(0);
        // Looked at again just before cancelling, because a short answer may have ended in the
        // meantime, and stopping a finished stream would pass without proving anything.
        if (f->fim)
            co_return falha(ptTexto(TEXTO_TRADUZIVEL("O stream terminou antes de receber o cancelamento.")));
        const qint64 inicio = relogio::agoraUs();
        const bool cancelou = co_await cancelarEEsperar(f.get(), kEsperaCancelamentoMs);
        const qint64 decorrido = relogio::agoraUs() - inicio;
        // Both conditions are needed: the wait has its own limit, and the measured time must also
        // stay under five million microseconds, which is 5 s.
        if (!cancelou || decorrido >= 5'000'000) throw std::runtime_error("O cancelamento passou de 5 s.");
        co_return ResultadoProvaCode{true, frase(cancelado, {{"ms", QString::number(decorrido / 1000)}})};
    } catch (...) {
        erro = textoDoErro(std::current_exception());
    }
    // Reached after an exception, possibly with the stream still open, as when no activity came in
    // time. f is null if opening the request was what failed.
    if (f) f->cancelamento->cancelar();
    co_return falha(frase(cancelamentoFalhou, {{"erro", humano(*erro)}}));
}

// Runs the probes one after another and writes the verdict into perfil at the end, so an exception
// on the way leaves the profile without a new certificate. perfil and transporte are references
// used across suspensions and have to stay valid until the task finishes.
QCoro::Task<CertificacaoCode> CertificacaoDeModelo::sondarCompleta(QString apiKey, QString modelo,
                                                                   ProviderProfile& perfil,
                                                                   LlmTransport& transporte) {
    const QString assinatura = assinaturaAmbiente(modelo, perfil);
    const QString marcador = _marcador();
    // The probes work on this copy, so changes made to the profile while they run do not mix two
    // configurations in one verdict. The signature was taken from the same state.
    const ProviderProfile copia = perfil;
    const auto ferramentas = co_await provarCicloDeFerramentas(apiKey, marcador, modelo, copia, transporte);
    // Whether the model can chat at all is told apart from the code matrix: the streamed short
    // answer runs even when the tool round failed, and the probes after it do not.
    const auto curta = co_await respostaCurta(
        apiKey,
        pedidoDoUsuario(QStringLiteral("Responda somente com ") + marcador + ptTexto(", sem pontuação.")),
        modelo, copia, transporte);
    const ResultadoProvaCode streaming =
        curta.integra()
            ? ResultadoProvaCode{true, ptTexto(TEXTO_TRADUZIVEL("Streaming entregou conteúdo e término."))}
            : falha(ptTexto(TEXTO_TRADUZIVEL("Streaming não entregou delta e término de forma íntegra.")));
    // The certificate then holds two probes, and the reason shown is that of the tool round. The
    // costlier probes are left out because the verdict can no longer become an approval.
    if (!ferramentas.aprovado)
        co_return gravarParaTeste(perfil, modelo, EstadoCertificacaoCode::reprovado, ferramentas.detalhe,
                                  assinatura,
                                  {{ProvaCode::ferramentas, ferramentas}, {ProvaCode::streaming, streaming}});
    const auto timeout = co_await _provarTimeoutReal(apiKey, modelo, copia, transporte);
    const auto contexto = co_await provarContextoLongo(
        apiKey, limiteContextoConfiguradoParaTeste(copia, modelo), marcador, modelo, copia, transporte);
    const auto retomada = co_await provarRetomada(apiKey, marcador, modelo, copia, transporte);
    const auto cancelamento = co_await provarCancelamentoParaTeste(apiKey, modelo, copia, transporte);

    // Here the order of the list carries no meaning, since prova() looks results up by their kind.
    // What matters is that all six are present, otherwise completa() would refuse the approval
    // later.
    const ProvasCode provas{{ProvaCode::ferramentas, ferramentas}, {ProvaCode::streaming, streaming},
                            {ProvaCode::timeout, timeout},         {ProvaCode::contextoLongo, contexto},
                            {ProvaCode::retomada, retomada},       {ProvaCode::cancelamento, cancelamento}};
    const bool todas =
        std::all_of(provas.begin(), provas.end(), [](const auto& p) { return p.second.aprovado; });
    co_return gravarParaTeste(
        perfil, modelo, todas ? EstadoCertificacaoCode::aprovado : EstadoCertificacaoCode::reprovado,
        todas ? ptTexto(TEXTO_TRADUZIVEL("Matriz Code completa aprovada."))
              : ptTexto(TEXTO_TRADUZIVEL("Uma ou mais provas da matriz Code falharam.")),
        assinatura, provas);
}

namespace {

// Points the client at the temporary folder in code mode. Without a conversation id the field is
// left empty, as the cancellation probe does.
ChatOptions opcoesDoRuntime(const QString& pasta, const QString& conversa = {}) {
    ChatOptions o;
    o.modoCodigo = true;
    o.caminhoDoProjeto = pasta;
    o.conversationId = conversa;
    return o;
}

// What the client wrote into the probe's folder: a file there (never a link out, a FIFO or a
// device) of at most a marker's size; anything else reads as nothing, so the probe fails.
QString lerSeExiste(const QString& caminho) {
    const QFileInfo info(caminho);
    try {
        // The fence is the folder that holds the file, and the name is looked up inside it. Just
        // the three reading failures below count as "nothing there"; another exception goes up and
        // fails the whole run of probes.
        const nucleo::Cerca pasta(info.path());
        if (!pasta.existe(info.fileName())) return {};
        return QString::fromUtf8(pasta.ler(info.fileName(), kTetoDoMarcador));
    } catch (const nucleo::ForaDaCerca&) {
        return {};
    } catch (const nucleo::LeituraExcedida&) {
        return {};
    } catch (const nucleo::FalhaDeLeitura&) {
        return {};
    }
}

} // namespace

// Sends one task to the official client and reduces the stream to four facts: text came, an action
// succeeded, the end came, and the last error. It does not throw for failures of the stream, so
// the caller can still look at the files the client left. The API key is passed empty.
QCoro::Task<RespostaRuntimeOficial>
CertificacaoDeModelo::_respostaRuntimeOficial(QString conversa, QString prompt, QString modelo,
                                              ProviderProfile perfil, LlmTransport& transporte,
                                              QString pasta) {
    RespostaRuntimeOficial r;
    std::shared_ptr<Fluxo> f;
    try {
        f = abrir(
            transporte, {}, pedidoDoUsuario(prompt), modelo, opcoesDoRuntime(pasta, conversa), perfil, {},
            QStringLiteral("Homologacao descartavel do Lumora. Trabalhe somente na pasta atual e conclua a "
                           "tarefa pedida."));
        for (;;) {
            std::optional<LlmEvent> e = co_await proximoEvento(f.get(), kInatividadeRuntimeMs);
            if (!e) break;
            // Empty text does not count as streaming, and an action counts only when its result
            // came and was successful. An error event does not end the reading; the stream is
            // followed until it closes.
            if (e->tipo == TipoDeEvento::delta && !e->text.isEmpty())
                r.delta = true;
            else if (e->tipo == TipoDeEvento::acao && e->resposta && e->resposta->ok)
                r.acao = true;
            else if (e->tipo == TipoDeEvento::fim)
                r.fim = true;
            else if (e->tipo == TipoDeEvento::erro) {
                const QString texto = e->erro.value_or(e->text);
                r.erro = texto.isEmpty() ? QStringLiteral("O cliente oficial devolveu erro.") : texto;
            }
        }
    } catch (const Inatividade&) {
        // This handler must stay ahead of the general one, which would otherwise take silence for
        // an ordinary failure.
        r.erro = QStringLiteral("O cliente oficial ultrapassou o timeout da homologacao.");
    } catch (...) {
        r.erro = humano(textoDoErro(std::current_exception()));
    }
    // After silence the stream is still open and would go on working in the folder, so it is
    // cancelled. One that has ended, even by failure, needs nothing.
    if (f && !f->fim) f->cancelamento->cancelar();
    co_return r;
}

QCoro::Task<QString> CertificacaoDeModelo::_lerSeExiste(QString caminho) {
    co_return lerSeExiste(caminho);
}

// Judges a client that runs its own tools, so the proof is in the files: the first task writes the
// marker, and the second, under another conversation id, copies it. Cancellation and timeout
// follow in the same folder, which is removed at the end. Failures inside the try block are
// recorded as a rejection; being unable to create the folder throws and leaves the profile
// unchanged.
QCoro::Task<CertificacaoCode> CertificacaoDeModelo::sondarRuntimeOficialCompleta(QString modelo,
                                                                                 ProviderProfile& perfil,
                                                                                 LlmTransport& transporte,
                                                                                 QString versaoRuntime) {
    const QString assinatura = assinaturaAmbiente(modelo, perfil, versaoRuntime);
    const QString marcador = _marcador();
    ProvasCode provas;
    QTemporaryDir pasta(QDir::tempPath() + QStringLiteral("/lumora-homologacao-runtime-XXXXXX"));
    if (!pasta.isValid())
        throw std::runtime_error(
            QString(ptTexto("Não foi possível criar a pasta temporária: ") + pasta.errorString())
                .toStdString());
    // Stores whatever provas holds at the moment of the call, as it is captured by reference. A
    // run that breaks halfway therefore keeps the results gathered until then.
    const auto gravar = [&](EstadoCertificacaoCode estado, const QString& motivo) {
        return gravarParaTeste(perfil, modelo, estado, motivo, assinatura, provas, versaoRuntime);
    };
    // Keeps one result per probe, so a provisional one can be overwritten. Appending a second
    // entry would leave the old failure in the list and spoil the final test that all were
    // approved.
    const auto substituir = [&provas](ProvaCode p, ResultadoProvaCode r) {
        for (auto& [k, v] : provas)
            if (k == p) {
                v = std::move(r);
                return;
            }
        provas.emplace_back(p, std::move(r));
    };
    std::optional<QString> erro;
    try {
        const auto configurado = limiteContextoConfiguradoParaTeste(perfil, modelo);
        // A limit that is configured but too small is rejected before the client is started.
        // Having none configured is acceptable here, unlike in provarContextoLongo: the filler is
        // then sized for kJanelaMinima.
        if (configurado && *configurado < kJanelaMinima) {
            provas = {{ProvaCode::contextoLongo,
                       falha(ptTexto(TEXTO_TRADUZIVEL(
                           "Configure context_window/context_length antes da homologação.")))}};
            co_return gravar(
                EstadoCertificacaoCode::reprovado,
                ptTexto(TEXTO_TRADUZIVEL("O modelo não informou um limite de contexto certificável.")));
        }
        const qint64 limite = configurado.value_or(kJanelaMinima);
        const QString enchimento = contextoParaLimiteParaTeste(limite, marcador);
        const ProviderProfile copia = perfil;
        const QDir dir(pasta.path());

        const auto r1 = co_await _respostaRuntimeOficial(
            marcador + QStringLiteral("-primeira-instancia"),
            enchimento +
                QStringLiteral(
                    "\nCrie na pasta atual o arquivo .lumora-homologacao-code.txt contendo somente ") +
                marcador + QStringLiteral(". Confirme a gravacao usando as ferramentas do cliente."),
            modelo, copia, transporte, pasta.path());
        const QString caminhoGravado = dir.filePath(QStringLiteral(".lumora-homologacao-code.txt"));
        const QString gravadoBruto = co_await _lerSeExiste(caminhoGravado);
        const QString gravado = gravadoBruto.trimmed();
        // Both signs are required: the client reported a successful action, and the file holds
        // exactly the marker. The file alone would not show that the action was visible in the
        // stream, and the action alone would not show what was written.
        substituir(
            ProvaCode::ferramentas,
            r1.acao && gravado == marcador
                ? ResultadoProvaCode{true,
                                     QStringLiteral(
                                         "O cliente alterou o cofre temporario e o Lumora auditou a acao.")}
                : falha(!r1.erro.isEmpty()
                            ? r1.erro
                            : QStringLiteral("O cliente nao comprovou a gravacao no cofre temporario.")));
        substituir(ProvaCode::streaming,
                   r1.delta && r1.fim
                       ? ResultadoProvaCode{true, QStringLiteral("Streaming entregou conteudo e termino.")}
                       : falha(QStringLiteral("Streaming nao entregou delta e termino de forma integra.")));
        // A provisional failure, replaced further down once the probe has run. If an exception
        // ends the run before that, the certificate says that this probe was not executed instead
        // of lacking it.
        substituir(ProvaCode::timeout,
                   falha(ptTexto(TEXTO_TRADUZIVEL("A prova de timeout ainda não foi executada."))));
        const QString tamanho = QString::number(enchimento.size());
        // The marker stands at the end of the filler and again in the task after it, so the file's
        // content is the evidence for the context, whatever the stream reported. When no limit was
        // configured, the approved sentence says so and names no window size.
        substituir(ProvaCode::contextoLongo,
                   gravado != marcador
                       ? falha(ptTexto(TEXTO_TRADUZIVEL("O marcador final se perdeu no contexto extenso.")))
                   : configurado
                       ? ResultadoProvaCode{true, frase(janela, {{"limite", QString::number(limite)},
                                                                 {"caracteres", tamanho}})}
                       : ResultadoProvaCode{true, frase(sondaMinima, {{"caracteres", tamanho}})});

        // The prompt names the two files but not the marker, and no earlier turns are sent, so the
        // client is made to read the file left by the first task.
        const auto r2 = co_await _respostaRuntimeOficial(
            marcador + QStringLiteral("-nova-instancia"),
            QStringLiteral(
                "Leia .lumora-homologacao-code.txt e crie .lumora-homologacao-retomada.txt com exatamente o "
                "mesmo conteudo. Nao invente outro valor."),
            modelo, copia, transporte, pasta.path());
        const QString caminhoCopiado = dir.filePath(QStringLiteral(".lumora-homologacao-retomada.txt"));
        const QString copiadoBruto = co_await _lerSeExiste(caminhoCopiado);
        const QString copiado = copiadoBruto.trimmed();
        substituir(
            ProvaCode::retomada,
            r2.acao && copiado == marcador
                ? ResultadoProvaCode{true, QStringLiteral(
                                               "Nova execucao retomou o estado persistido do workspace.")}
                : falha(!r2.erro.isEmpty()
                            ? r2.erro
                            : QStringLiteral("A segunda execucao nao recuperou o marcador persistido.")));
        const ResultadoProvaCode cancelamento = co_await provarCancelamentoParaTeste(
            {}, modelo, copia, transporte, opcoesDoRuntime(pasta.path()));
        substituir(ProvaCode::cancelamento, cancelamento);
        const ChatOptions opcoesDoPrazo =
            opcoesDoRuntime(pasta.path(), marcador + QStringLiteral("-timeout"));
        const ResultadoProvaCode timeout =
            co_await _provarTimeoutReal({}, modelo, copia, transporte, opcoesDoPrazo);
        substituir(ProvaCode::timeout, timeout);
        // Looks at the results that are present, so it relies on all six having been put in above.
        // Leaving one out would record an approval that avaliar then lowers for being incomplete.
        const bool todas =
            std::all_of(provas.begin(), provas.end(), [](const auto& p) { return p.second.aprovado; });
        co_return gravar(todas ? EstadoCertificacaoCode::aprovado : EstadoCertificacaoCode::reprovado,
                         todas ? QStringLiteral("Matriz Code do cliente oficial aprovada.")
                               : QStringLiteral("Uma ou mais provas do cliente oficial falharam."));
    } catch (...) {
        erro = textoDoErro(std::current_exception());
    }
    co_return gravar(EstadoCertificacaoCode::reprovado,
                     QStringLiteral("A homologacao do cliente oficial falhou: ") + humano(*erro));
}

// Probes the client again after its version changed and puts the new certificate into the profile.
// True means that the profile was changed, not that the model passed: a rejection is stored just
// the same. It returns false without probing when the profile is not an official account, the
// model or the version is blank, or aindaQuer already says no.
QCoro::Task<bool> CertificacaoDeModelo::renovarRuntimeAposAtualizacao(std::function<bool()> aindaQuer,
                                                                      ProviderProfile& perfil,
                                                                      LlmTransport& transporte,
                                                                      QString versaoInstalada) {
    if (!perfil.usaContaOficial() || perfil.model.trimmed().isEmpty() ||
        versaoInstalada.trimmed().isEmpty() || !aindaQuer())
        co_return false;
    // The probes write into this copy, so the live profile stays as it is during the long wait and
    // an abandoned run leaves no trace in it.
    ProviderProfile copia = perfil.copy();
    const QString modelo = copia.model.trimmed();
    const QString assinatura = assinaturaAmbiente(modelo, copia, versaoInstalada);
    co_await sondarRuntimeOficialCompleta(modelo, copia, transporte, versaoInstalada);
    // The profile may have been edited while the probes ran. If its model, endpoint or another
    // signed field is now different, the result describes a configuration that no longer exists
    // and is dropped, as it is when the caller has lost interest.
    if (!aindaQuer() || assinaturaAmbiente(perfil.model.trimmed(), perfil, versaoInstalada) != assinatura)
        co_return false;
    const std::string chave = modelo.toStdString();
    // Starts from the live profile's modelInfo and not from the copy's, and moves over the
    // certificate alone. Assigning the copy's map would undo what was changed there meanwhile,
    // such as a refreshed model list.
    Json mapa = perfil.modelInfo.is_object() ? perfil.modelInfo : Json::object();
    Json entrada = mapa.contains(chave) && mapa.at(chave).is_object() ? mapa.at(chave) : Json::object();
    entrada["certificacao_code"] = copia.modelInfo.at(chave).at("certificacao_code");
    mapa[chave] = std::move(entrada);
    perfil.modelInfo = std::move(mapa);
    co_return true;
}

namespace certificacao_modelo {

// Recognises which template a stored detail was made from, translates the template and puts the
// captured values back. "Stream cancelado em 42 ms." matches the pattern made from "Stream
// cancelado em {ms} ms.", gives 42, and comes out as the translated sentence with 42. A detail
// that matches none of them is translated as a whole. Changing the Portuguese wording of a
// template stops details stored earlier from being recognised.
QString textoParaMostrar(const QString& detalhe) {
    for (const char* bruto : kModelosDasProvas) {
        const QString modelo = QString::fromUtf8(bruto);
        // The template as a pattern: its fixed words literally, each placeholder a group.
        static const QRegularExpression marcador(u"\\{([a-z]+)\\}"_qs);
        QString padrao = u"^"_qs;
        QStringList nomes;
        qsizetype de = 0;
        for (auto it = marcador.globalMatch(modelo); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            padrao += QRegularExpression::escape(modelo.mid(de, m.capturedStart() - de));
            nomes << m.captured(1);
            // Figures must be digits, which keeps similar sentences apart, while an error may be
            // any text, even empty. It may also span several lines, which is why the match below
            // lets the dot take line breaks.
            padrao += nomes.last() == u"erro" ? u"(.*)"_qs : u"(\\d+)"_qs;
            de = m.capturedEnd();
        }
        if (nomes.isEmpty()) continue;
        padrao += QRegularExpression::escape(modelo.mid(de)) + u'$';
        const QRegularExpressionMatch achado =
            QRegularExpression(padrao, QRegularExpression::DotMatchesEverythingOption).match(detalhe);
        if (!achado.hasMatch()) continue;
        QString r = idioma::t(modelo);
        for (qsizetype i = 0; i < nomes.size(); ++i) {
            const QString valor = achado.captured(int(i) + 1);
            // An error's text may be a sentence that has a translation of its own, so it goes
            // through the translator as well; figures are put back untouched.
            r.replace(u'{' + nomes[i] + u'}', nomes[i] == u"erro" ? idioma::t(valor) : valor);
        }
        return r;
    }
    return idioma::t(detalhe);
}

} // namespace certificacao_modelo
