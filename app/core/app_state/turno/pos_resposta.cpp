/*
 * Starts the follow-up work of a completed answer and runs it apart from the turn.
 * _acompanharRespostaConcluida decides which jobs apply and hands them copies of the turn's data.
 * The title, mirror, summary and memory jobs go through acompanharFinalizacaoPosResposta, which
 * keeps a signal in _finalizacoesPendentes until the job ends, while the copy on the SSH server is
 * only counted in _arquivosNoServidorEmCurso. The conversation may change while a job waits, so
 * the title and memory jobs read it again from the database.
 */
#include "core/app_state/turno/pos_resposta.h"
#include "core/app_state/trabalhadores/trabalhadores_da_conversa.h"
#include "core/app_state/turno/motor_do_turno.h"

#include "core/app_state/conta/sessao_da_conta.h"
#include "core/app_state/conversa_aberta/conversa_aberta.h"
#include "core/app_state/lista/lista_de_conversas.h"
#include "core/app_state/provedores/provedores.h"
#include "core/app_state/servicos.h"
#include "core/app_state/sincronia/sincronia_da_conta.h"
#include "core/app_state/turno/sessoes_do_turno.h"
#include "core/app_state/turno/turno.h"
#include "core/base/assincrono.h"
#include "core/base/depuracao.h"
#include "core/registros/ids.h"
#include "core/terminal/terminal.h"
#include "data/db.h"
#include "llm/cerebro.h"

namespace {

// With 20 ms between tries, 500 tries make esperarRespostaEncerrar wait about 10 seconds before it
// gives its verdict.
constexpr int kTentativasDaEspera = 500;
constexpr qint64 kIntervaloDaEsperaMs = 20;

} // namespace

namespace app_state {

QCoro::Task<QString> gerarTituloDaConversaIsolada(ListarMensagens listar, QString conversaId,
                                                  Titulador titular) {
    const QList<Message> todas = co_await listar(conversaId);
    // The two pointers below point into this list, so it must not change once they are set; it
    // lives in the coroutine's frame until the title arrives.
    QList<Message> comTexto;
    for (const Message& m : todas)
        if (m.conversationId == conversaId && !m.text().trimmed().isEmpty()) comTexto << m;
    if (comTexto.size() < 2) co_return QString();
    // The first message with text stands in when no user message has any. For assistant A, user B,
    // assistant C, user D the pair sent is B and C.
    const Message* pedido = &comTexto.first();
    for (const Message& m : comTexto)
        if (m.role == u"user") {
            pedido = &m;
            break;
        }
    const Message* resposta = &comTexto.last();
    for (auto it = comTexto.crbegin(); it != comTexto.crend(); ++it)
        if (it->role == u"assistant") {
            resposta = &*it;
            break;
        }
    co_return co_await titular(pedido->text(), resposta->text());
}

QString textoDoArquivoNoServidor(const QString& titulo, const QList<Message>& mensagens, const Message& resposta,
                                 const QString& rotuloDoModelo, const QDateTime& quando) {
    // When the answer is not in the list, fim stays at the size and the search for the question
    // covers the whole list.
    qsizetype fim = mensagens.size();
    for (qsizetype i = 1; i < mensagens.size(); ++i)
        if (mensagens[i].id == resposta.id) {
            fim = i;
            break;
        }
    const Message* pergunta = nullptr;
    // Walks back from just before the answer: for user, assistant, user, answer, fim is 3 and the
    // question is the message at index 2.
    for (qsizetype i = fim - 1; i >= 0; --i)
        if (mensagens[i].role == u"user") {
            pergunta = &mensagens[i];
            break;
        }
    QStringList linhas;
    // The empty string that closes each part becomes a blank line in the join, which keeps the
    // Markdown paragraphs apart and this entry apart from whatever follows it.
    linhas << QStringLiteral("## ") + quando.toString(Qt::ISODate) + QStringLiteral(" — ") + titulo << QString();
    if (pergunta) linhas << QStringLiteral("**Pergunta:**") << pergunta->text().trimmed() << QString();
    linhas << QStringLiteral("**Resposta (") + rotuloDoModelo + QStringLiteral("):**") << resposta.text().trimmed()
           << QString();
    return linhas.join(u'\n') + u'\n';
}

} // namespace app_state

QCoro::Task<> MotorDoTurno::_arquivarNoServidorSsh(Conversation conversa, Message resposta) {
    // Failures are kept and only logged, so the caller always gets past its co_await and lowers
    // the counter of copies under way.
    std::exception_ptr falha;
    try {
        // Both shared pointers are held to the end, so the terminal and its client stay alive
        // during the waits below even if the conversation lets go of them.
        const std::shared_ptr<Terminal> terminal = servicos::terminais().porId(conversa.id);
        const std::shared_ptr<ClienteSsh> cliente = terminal ? terminal->clienteSsh() : nullptr;
        if (!terminal || !terminal->emSsh() || !cliente || terminal::conexaoEncerrada(*cliente)) co_return;
        const QList<Message> mensagens = co_await servicos::db().listMessages(conversa.id);
        const QString texto = app_state::textoDoArquivoNoServidor(
            conversa.title, mensagens, resposta, _anfitriao.provedores().rotuloDoModelo(resposta.model),
            QDateTime::currentDateTime());
        // The file is named by the conversation's id and not its title, so a new title does not
        // lead to a second file.
        co_await terminal->arquivarChat(conversa.id + QStringLiteral(".md"), texto);
    } catch (...) {
        falha = std::current_exception();
    }
    if (falha)
        depuracao::escrever(QStringLiteral("[ssh-projeto] nao arquivei no servidor: ") +
                            depuracao::textoDoErro(falha));
}

QCoro::Task<> MotorDoTurno::titular(ProviderProfile perfil, QString modelo, Conversation conversa) {
    const auto lida = co_await servicos::db().getConversation(conversa.id);
    if (!lida || lida->tituladaPorIa) co_return;
    // Remembered before the model is asked, to tell afterwards whether the title changed during
    // the wait.
    const QString lembrado = lida->title;
    const QString chave = co_await _anfitriao.provedores().chaveDoPerfil(perfil.id);

    app_state::ListarMensagens listar = [](QString id) { return servicos::db().listMessages(std::move(id)); };
    app_state::Titulador titulador = [chave, modelo, perfil](QString pedido, QString resposta) {
        return TituloAutomatico::titularConversa(servicos::cerebro(), chave, modelo, std::move(pedido),
                                                 perfil, std::move(resposta));
    };
    const QString titulo = co_await app_state::gerarTituloDaConversaIsolada(listar, conversa.id, titulador);
    // Nothing is marked on an empty title, so the next completed answer tries again.
    if (titulo.isEmpty()) co_return;

    // The person (or another device, or another answer) may have named it meanwhile.
    auto agora = co_await servicos::db().getConversation(conversa.id);
    if (!agora) co_return;
    // If the title was "A" before the request and is "B" now, the model's title is dropped, even
    // when no model gave "B".
    if (agora->tituladaPorIa || agora->title != lembrado) {
        depuracao::escrever(QStringLiteral("[titulo] resposta atrasada descartada para ") + conversa.id);
        co_return;
    }
    // Written onto the row just read, not onto the parameter, so other fields changed during the
    // model's wait are not put back to old values.
    agora->title = titulo;
    agora->tituladaPorIa = true;
    co_await servicos::db().upsertConversation(*agora);
    _anfitriao.conversaAberta().editarAtual(conversa.id, [&](Conversation& c) {
        c.title = titulo;
        c.tituladaPorIa = true;
    });
    co_await _anfitriao.lista().recarregarConversas();
    Q_EMIT mudou();
}

QCoro::Task<> MotorDoTurno::talvezLembrar(ProviderProfile perfil, QString modelo, Conversation conversa) {
    // Taken before the first wait and handed to extrair at the end, so the memories go with the
    // owner from the start of the job, even if it changes meanwhile.
    const Cerebro::DonoDaMemoria dono = servicos::cerebro().donoDaMemoriaAgora();
    try {
        // Read before the first wait: the store is not held across waits.
        Store& store = servicos::store();
        if (!store.preferenciasCarregadas() || !store.memoriaAtiva()) co_return;
        const qint64 contador = store.memoriaContador() + 1;
        // With cada at 3, the first two answers store 1 and 2 and stop here; the third stores 3,
        // resets the counter to 0 and extracts. A value of 1 or less extracts at every answer.
        const qint64 cada = store.memoriaCada();
        co_await store.setMemoriaContador(contador);
        if (contador < cada) co_return;
        // Before the extraction, so a failed one is not tried again at the next answer.
        co_await servicos::store().setMemoriaContador(0);
        const auto lida = co_await servicos::db().getConversation(conversa.id);
        if (!lida) co_return;
        const QList<Message> mensagensDaConversa = co_await servicos::db().listMessages(conversa.id);
        const QString chave = co_await _anfitriao.provedores().chaveDoPerfil(perfil.id);
        const int guardadas = co_await servicos::cerebro().extrair(chave, mensagensDaConversa, modelo,
                                                                   lida->title, perfil, dono);
        if (guardadas > 0) {
            co_await _anfitriao.contarMemorias();
            // Started without waiting, so the signal of this job does not cover the
            // synchronisation.
            assincrono::soltar(
                [](AnfitriaoDoMotor* a) -> QCoro::Task<> { co_await a->sincronizarMemorias(); }(&_anfitriao),
                QStringLiteral("sincronização de memória falhou: "));
        }
    } catch (...) {
        depuracao::escrever(QStringLiteral("memória falhou: ") +
                            depuracao::textoDoErro(std::current_exception()));
    }
}

void MotorDoTurno::acompanharFinalizacaoPosResposta(std::function<QCoro::Task<>()> operacao) {
    auto sinal = std::make_shared<SinalDeFim>();
    // Registered before the job starts, so whoever looks at the pending set cannot miss a job that
    // is already running.
    _finalizacoesPendentes.insert(sinal);
    // Parameters, not captures: they live in the coroutine's frame.
    auto concluir = [](MotorDoTurno* motor, std::shared_ptr<SinalDeFim> sinal,
                       std::function<QCoro::Task<>()> operacao) -> QCoro::Task<> {
        std::exception_ptr falha;
        try {
            co_await operacao();
        } catch (...) {
            falha = std::current_exception();
        }
        // Erased before the signal fires, so a waiter that wakes up no longer finds it in the set.
        // Both steps also run on failure, and the error is thrown again only afterwards for soltar
        // to report. The engine is used here after the job, so it must outlive it.
        motor->_finalizacoesPendentes.erase(sinal);
        sinal->completar();
        if (falha) std::rethrow_exception(falha);
    };
    assincrono::soltar(concluir(this, std::move(sinal), std::move(operacao)),
                       QStringLiteral("[pos-resposta] falhou: "));
}

QCoro::Task<bool> MotorDoTurno::esperarRespostaEncerrar(QString conversaId) {
    for (int i = 0; i < kTentativasDaEspera; ++i) {
        // Looked up again at each pass, because the session can appear, change or go during the
        // wait.
        const auto s = _sessoesDoTurno().sessoes().value(conversaId);
        const bool respondendo = s && (s->gerando || s->finalizando);
        if (!_anfitriao.acompanhandoTrabalhadores(conversaId) && !respondendo) break;
        co_await relogio::esperar(kIntervaloDaEsperaMs);
    }
    // Running out of tries is not a failure in itself: the result depends on whether the
    // conversation is still busy at this moment.
    co_return !_sessoesDoTurno().conversaOcupada(conversaId);
}

void MotorDoTurno::_acompanharRespostaConcluida(const Turno& t, const Message& resposta) {
    if (resposta.status != QLatin1String(models::statusConcluida)) return;
    // The tray's usage figures include this answer.
    assincrono::soltar(_anfitriao.sessaoDaConta().atualizarBandeja(true), QStringLiteral("[uso] "));
    // A background conversation gets no title, memory or mirror work.
    if (t.conversa.segundoPlano) return;
    Store& store = servicos::store();
    // Until the preferences are loaded, automatic titles count as switched on.
    const bool titulos = !store.preferenciasCarregadas() || store.titulosAutomaticos();
    if (!t.modoPlano && titulos)
        acompanharFinalizacaoPosResposta(
            [this, perfil = t.perfil, modelo = t.modelo, conversa = t.conversa]() -> QCoro::Task<> {
                // The lambda is no coroutine: it copies its captures into the parameters of
                // titular, whose frame then owns them.
                return titular(perfil, modelo, conversa);
            });
    // The account's copy learns of the answer: link, attachments, images, model.
    acompanharFinalizacaoPosResposta(
        [this, perfil = t.perfilDoInicio, conversa = t.conversa, resposta]() -> QCoro::Task<> {
            // Uses the profile the turn began with, unlike the title and memory jobs, and runs for
            // plan-mode turns too.
            return _anfitriao.finalizarEspelhoRemoto(perfil, conversa, resposta);
        });
    // A plan-mode turn ends here with only its mirror under way: no summary, no memory and no copy
    // on the server.
    if (t.modoPlano) return;
    // The summary is made again from the whole conversation after every completed answer.
    acompanharFinalizacaoPosResposta([this, id = t.conversa.id]() -> QCoro::Task<> {
        return _anfitriao.lista().atualizarResumoAutomatico(id, true);
    });
    // Followed like the rest, so the shutdown (and a reset store) waits for its writes.
    acompanharFinalizacaoPosResposta(
        [this, perfil = t.perfil, modelo = t.modelo, conversa = t.conversa]() -> QCoro::Task<> {
            return talvezLembrar(perfil, modelo, conversa);
        });
    // Not waited for: a slow server never holds the turn nor the shutdown.
    // Counted, so whoever must know that no copy is still on its way (a test, before its
    // server goes) can wait for it; _arquivarNoServidorSsh never throws.
    ++_arquivosNoServidorEmCurso;
    assincrono::soltar(
        [](MotorDoTurno* motor, Conversation daConversa, Message copiada) -> QCoro::Task<> {
            co_await motor->_arquivarNoServidorSsh(std::move(daConversa), std::move(copiada));
            --motor->_arquivosNoServidorEmCurso;
        }(this, t.conversa, resposta),
        QStringLiteral("[ssh-projeto] "));
}
