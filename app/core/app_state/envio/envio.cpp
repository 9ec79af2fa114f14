// Sending a prompt: the checks in their fixed order, the choice between the local
// queue, the shared queue and a direct turn, and the operations that feed the local
// queue from elsewhere (another conversation's delivery).
//
// Every wait may let the account or the queue state change: the queue generation is
// compared across the shared-queue preparation and the plan account is checked again
// after each wait that touches storage.

#include "core/app_state/ajustes/pesquisa_internet.h"
#include "core/app_state/envio/fila_de_envio.h"
#include "core/app_state/servicos.h"
#include "core/base/assincrono.h"
#include "core/base/depuracao.h"
#include "core/base/erros.h"
#include "core/espelho/espelho.h"
#include "core/fila_prompts/fila_compartilhada.h"
#include "core/mcp/mcp_relatorio_chat.h"
#include "core/pasta_rede/cliente_de_pasta.h"
#include "core/projetos/projeto.h"
#include "core/registros/ids.h"
#include "core/terminal/terminal.h"
#include "core/texto/idioma.h"
#include "data/db.h"

namespace {

// The user message of a send: the trimmed text (when any), then the attachments.
Message mensagemDoEnvio(const QString& conversaId, const QString& texto, const QList<ContentPart>& anexos,
                        qint64 quando, const char* status) {
    // Text may be empty when there are attachments, and then no empty text part is added. Creation
    // and update dates start out equal, and the caller chooses the status: queued or concluded.
    QList<ContentPart> partes;
    if (!texto.isEmpty()) partes << ContentPart::text(texto);
    partes << anexos;
    Message m(app_state::newId(), conversaId, QStringLiteral("user"), partes, quando, quando);
    m.status = QString::fromLatin1(status);
    return m;
}

// Plan mode asks for a plan: any plan part that came along is replaced by a fresh request.
QList<ContentPart> comPedidoDePlano(const QList<ContentPart>& anexos) {
    // Other parts keep their order and the request goes last: an image and an old "plano" part
    // become the image and a fresh request.
    QList<ContentPart> saida;
    for (const ContentPart& p : anexos)
        if (p.type() != u"plano") saida << p;
    saida << ContentPart::metadado(QStringLiteral(R"({"texto":"","estado":"pedido"})"),
                                   QStringLiteral("plano"));
    return saida;
}

MotivoIndisponivel motivo(const QString& titulo, const QString& texto, std::optional<QString> acao) {
    return MotivoIndisponivel{titulo, texto, std::move(acao)};
}

QString entreAspas(const QString& texto) {
    return u'"' + texto + u'"';
}

} // namespace

// Returns the first reason that applies, or nothing when a send may go on. The order matters:
// provider first, then account, then the open conversation's folder, and its connection last.
std::optional<MotivoIndisponivel> FilaDeEnvio::porQueNaoDaParaConversar() const {
    const auto ativo = _anfitriao.provedorAtivo();
    if (!_anfitriao.temProvedores() || !ativo)
        return motivo(idioma::t(QStringLiteral("Nenhum modelo configurado.")),
                      idioma::t(QStringLiteral("Escolha um provedor de IA para começar.")),
                      idioma::t(QStringLiteral("Configurar")));
    if (ativo->presetId == u"lumora" && ativo->zuSync && !_anfitriao.conta()) {
        // While the account is still being restored the reason carries no action, since the user
        // has nothing to do but wait; afterwards it offers the login.
        if (_anfitriao.carregandoConta())
            return motivo(
                idioma::t(QStringLiteral("Reconectando sua conta…")),
                idioma::t(QStringLiteral("Restaurando o login da última sessão. Aguarde um instante.")),
                std::nullopt);
        return motivo(idioma::t(QStringLiteral("Não conectado à sua conta Lumora.")),
                      idioma::t(QStringLiteral("Entre na conta para o chat e o histórico voltarem.")),
                      idioma::t(QStringLiteral("Entrar")));
    }
    const std::optional<Conversation> aberta = _anfitriao.conversaAberta();
    if (!aberta) return std::nullopt;
    const Conversation& c = *aberta;
    // Asked only while the conversation is empty. One that already has messages can go on without
    // a project folder.
    if (c.codigo && !c.zu && c.projeto.isEmpty() && _anfitriao.mensagensAbertas().isEmpty())
        return motivo(idioma::t(QStringLiteral("Escolha a pasta do projeto.")),
                      idioma::t(QStringLiteral(
                          "No modo código a IA mexe em arquivos — ela precisa saber onde. Pode ser uma "
                          "pasta deste aparelho, de um servidor por SSH ou de outro aparelho seu.")),
                      idioma::t(QStringLiteral("Escolher pasta")));
    if (c.projeto.isEmpty()) return std::nullopt;
    std::optional<Projeto> projeto;
    // Projects are matched by name and the first match wins. A name that is not among the recent
    // ones leaves projeto empty, and the checks below then block nothing.
    for (const Projeto& p : servicos::projetos().recentes())
        if (p.nome == c.projeto) {
            projeto = p;
            break;
        }
    if (projeto && projeto->naRede()) {
        // For a network folder an existing link is enough. The SSH checks further down do not
        // apply to it.
        if (servicos::pastasEmRede().de(projeto)) return std::nullopt;
        // The owner (or the host) is shown as it is; only the fixed words are translated.
        const QString aparelho = projeto->dono.isEmpty() ? projeto->host : projeto->dono;
        return motivo(idioma::t(QStringLiteral("Sem ligação com")) + u' ' + aparelho + u'.',
                      idioma::t(QStringLiteral("Peça o código de novo no aparelho que está compartilhando.")),
                      std::nullopt);
    }
    if (!projeto || !projeto->remoto()) return std::nullopt;
    // User and host are shown as they are; only the fixed words are translated.
    const QString alvo = projeto->usuario + u'@' + projeto->host;
    // The terminal is looked up by conversation id and may not exist, so each use below tests it
    // first.
    const auto terminal = servicos::terminais().porId(c.id);
    // The central state's reconnection, or one of the terminal's own attempts connecting now.
    if (_anfitriao.reconectando(c.id) || (terminal && terminal->conectando && terminal->reconectando()))
        return motivo(
            idioma::t(QStringLiteral("Reconectando com")) + u' ' + alvo + u'…',
            idioma::t(QStringLiteral("Abrindo uma nova sessão SSH. Isso pode levar até 15 segundos.")),
            std::nullopt);
    // A connected terminal ends the check, but only after the reconnection test above, which wins
    // when both are true.
    if (terminal && terminal->conectado()) return std::nullopt;
    // Waiting for the next attempt: the central state's, or the terminal's own.
    const bool religando = _anfitriao.religadorEsperando(c.id) || (terminal && terminal->reconectando());
    const QString titulo = religando
                               ? idioma::t(QStringLiteral("Reconectando sozinho com")) + u' ' + alvo + u'…'
                               : idioma::t(QStringLiteral("Sem conexão com")) + u' ' + alvo + u'.';
    std::optional<QString> falha;
    if (terminal && !terminal->falha.isEmpty()) falha = terminal->falha;
    MotivoIndisponivel m{titulo, app_state::detalheDaFalhaRemota(falha, religando),
                         idioma::t(QStringLiteral("Reconectar"))};
    return m;
}

// Runs both text recognizers on an ordinary word and discards their results; this method itself
// sends and stores nothing.
void FilaDeEnvio::prepararOPrimeiroEnvio() {
    const QString comum = QStringLiteral("ola");
    mcp_relatorio_chat::reconhecerPedidoLocalDeRelatorio(comum);
    app_state::pedidoPedePesquisaInternet(comum);
}

// Sends to the open conversation, creating one if needed. It settles the empty prompt, the local
// report and availability, then leaves the choice of queue or turn to _enviarNaConversa.
QCoro::Task<ResultadoEnvio> FilaDeEnvio::enviar(QString texto, QList<ContentPart> anexos, bool enfileirar,
                                                bool aguardarConclusao) {
    const QString aparado = texto.trimmed();
    if (aparado.isEmpty() && anexos.isEmpty()) co_return ResultadoEnvio::vazio;

    // Comes before the availability check, so a report request can be answered even with no model
    // configured. If relatorioPeloChat does not answer it, the text goes on as a normal prompt.
    if (anexos.isEmpty() && mcp_relatorio_chat::reconhecerPedidoLocalDeRelatorio(aparado)) {
        std::optional<Conversation> alvo = _anfitriao.conversaAberta();
        if (!alvo) alvo = co_await _anfitriao.novaConversa();
        const bool respondido = co_await relatorioPeloChat(*alvo, aparado);
        if (respondido) co_return ResultadoEnvio::enviado;
    }

    // Before any conversation is created: a refused send leaves nothing behind.
    if (porQueNaoDaParaConversar()) co_return ResultadoEnvio::indisponivel;

    // Read again rather than kept from above, as the report branch may have created and opened a
    // conversation.
    std::optional<Conversation> conversa = _anfitriao.conversaAberta();
    if (!conversa) conversa = co_await _anfitriao.novaConversa();
    co_return co_await _enviarNaConversa(*conversa, aparado, std::move(anexos), enfileirar, aguardarConclusao,
                                         true);
}

// Sends to a conversation by id. The open one goes through enviar with all its checks. For another
// one aguardarConclusao is not passed on: its turn runs detached, and an unknown id gives vazio.
QCoro::Task<ResultadoEnvio> FilaDeEnvio::enviarEm(QString conversaId, QString texto,
                                                  QList<ContentPart> anexos, bool enfileirar,
                                                  bool aguardarConclusao) {
    const QString aparado = texto.trimmed();
    if (aparado.isEmpty() && anexos.isEmpty()) co_return ResultadoEnvio::vazio;
    if (_aberta(conversaId))
        co_return co_await enviar(texto, std::move(anexos), enfileirar, aguardarConclusao);
    const std::optional<Conversation> conversa = co_await servicos::db().getConversation(conversaId);
    if (!conversa) co_return ResultadoEnvio::vazio;
    if (anexos.isEmpty()) {
        const bool respondido = co_await relatorioPeloChat(*conversa, aparado);
        if (respondido) co_return ResultadoEnvio::enviado;
    }
    co_return co_await _enviarNaConversa(*conversa, aparado, std::move(anexos), enfileirar, false, false);
}

// The common path of both sends, which decides where the prompt goes: a refusal, a shared room, a
// shared queue, the local queue or a direct turn. Each of these returns, so their order is the
// priority.
QCoro::Task<ResultadoEnvio> FilaDeEnvio::_enviarNaConversa(Conversation conversa, QString texto,
                                                           QList<ContentPart> anexos, bool enfileirar,
                                                           bool aguardarConclusao, bool daAberta) {
    const bool plano = _anfitriao.modoPlanoEm(conversa.id);
    std::optional<QString> contaDoPlano;
    if (plano) {
        // The first call has no account to compare with and returns the one this plan belongs to.
        // The later calls pass it back, so a change of account during a wait is noticed before the
        // prompt is stored.
        contaDoPlano = _anfitriao.conferirContaDoPlano(conversa, std::nullopt);
        // Plan mode is refused with an exception carrying text for the user, not with a result
        // code. It happens before anything is stored.
        if (conversa.zu || ehCompartilhada(conversa.id) || conversa.origem == u"Agentes encontrados")
            throw ErroDeEstado(idioma::t(QStringLiteral(
                "Modo Plano está disponível em conversas individuais com ferramentas locais.")));
        _anfitriao.conferirContaDoPlano(conversa, contaDoPlano);
        anexos = comPedidoDePlano(anexos);
    }

    const auto bloqueio = _anfitriao.bloqueioDePesquisa(conversa, texto);
    // The blocked prompt is still recorded in the conversation along with its reason, and that
    // same reason is the result. No queue is touched.
    if (bloqueio) {
        co_await _anfitriao.registrarBloqueioDePesquisa(conversa, texto, anexos, *bloqueio);
        co_return *bloqueio;
    }

    if (ehCompartilhada(conversa.id)) co_return co_await _enviarCompartilhada(conversa, texto, anexos);

    const qint64 geracao = _estado.geracao;
    // A conversation counts as busy when a turn runs, when prompts already wait, or when a long
    // mission must yield first. Counting waiting prompts keeps a new one from overtaking them.
    const auto ocupadaAgora = [this, &conversa] {
        return _anfitriao.conversaOcupada(conversa.id) || !filaDe(conversa.id).isEmpty() ||
               _deveAguardarVagaDaMissao(conversa);
    };
    const bool ocupada = ocupadaAgora();
    // True only for a busy conversation whose queue this device may run: either there is no shared
    // queue yet, or this device is its executor.
    bool executavelAqui = false;
    if (ocupada) {
        const auto fila = FilasDePrompts::filaCompartilhadaDe(conversa.id);
        executavelAqui = !fila || fila->executor();
    }
    co_await FilasDePrompts::prepararFilaCompartilhada(conversa, enfileirar || executavelAqui, true);
    // The account or the queues changed during the preparation. Nothing of this prompt is stored
    // yet, so giving up here leaves no trace.
    if (_estado.geracao != geracao) co_return ResultadoEnvio::indisponivel;
    if (plano) _anfitriao.conferirContaDoPlano(conversa, contaDoPlano);

    // Busy before the wait still counts, even if the turn ended meanwhile. The prompt then goes
    // through a queue, behind any others, instead of starting a direct turn.
    const bool ocupadaDepois = ocupada || ocupadaAgora();
    const bool syncPossivel =
        conversa.sincroniza && _anfitriao.conta().has_value() && _anfitriao.provedorDaSincronia().has_value();
    const auto compartilhada = FilasDePrompts::filaCompartilhadaDe(conversa.id);
    const bool vinculada = _estado.vinculadas.contains(conversa.id);
    // Another device executes this shared queue and the conversation is not linked to it. A prompt
    // queued locally would not be run by that device, so the send is refused.
    if (enfileirar && ocupadaDepois && !vinculada && compartilhada && !compartilhada->executor() &&
        syncPossivel)
        co_return ResultadoEnvio::indisponivel;
    const bool temIdRemoto = conversa.remoteId && !conversa.remoteId->isEmpty();
    // Three ways into the shared queue: the conversation is linked, the caller asked to queue and
    // a remote copy can take it, or this device executes an existing shared queue and is busy. An
    // idle, unlinked conversation sent without enfileirar matches none of them.
    if (vinculada || (enfileirar && syncPossivel && temIdRemoto) ||
        (executavelAqui && compartilhada && compartilhada->executor()))
        co_return co_await FilasDePrompts::enfileirarCompartilhada(conversa, texto, anexos);
    if (enfileirar || ocupadaDepois) co_return co_await _enfileirar(conversa, texto, anexos);

    // An open conversation may not have been stored yet, so its row is written before its first
    // message. One sent to by id was read from storage just before.
    if (daAberta) {
        const bool existe = co_await servicos::db().conversationExists(conversa.id);
        if (!existe) {
            depuracao::escrever(u"[envio] conversa "_qs + conversa.id +
                                u" nao estava no banco; regravando"_qs);
            co_await servicos::db().upsertConversation(conversa);
        }
    }
    // After the whole stored history: only its newest date is read.
    const std::optional<qint64> maisNova = co_await servicos::db().criacaoDaUltimaMensagem(conversa.id);
    // A conversation without messages has no newest date; 0 stands in and the prompt gets the
    // current time. It is stored as concluded because its turn starts at once.
    const Message pedido = mensagemDoEnvio(conversa.id, texto, anexos, instanteDepoisDe(maisNova.value_or(0)),
                                           models::statusConcluida);
    // The last check before the first write: the waits above gave the account time to change.
    if (plano) _anfitriao.conferirContaDoPlano(conversa, contaDoPlano);
    co_await servicos::db().upsertMessage(pedido);
    if (daAberta) _anfitriao.acrescentarMensagemAberta(pedido);
    co_await _anfitriao.tituloProvisorio(conversa, texto);
    // The turn's end writes the local copy with the prompt and its answer.
    arquivarDepoisDoTurno(conversa);
    Q_EMIT mudou();
    // A conversation's first prompt makes it one the list shows: it joins the list now,
    // not when its first answer ends.
    if (!maisNova)
        assincrono::soltar(_anfitriao.recarregarLista(), QStringLiteral("[envio] a lista não recarregou: "));

    const bool atendida = co_await _anfitriao.entregarAoAgenteDaVps(conversa, texto, anexos, pedido.id);
    // The agent took the prompt, so no local turn will run and end. The copy registered above is
    // therefore written now.
    if (atendida) {
        co_await _arquivarSeDevida(conversa.id);
        co_return ResultadoEnvio::enviado;
    }
    // Only a caller on the open conversation can wait for the answer. Otherwise the turn runs
    // detached, a failure goes to the log, and enviado means that it was started.
    if (daAberta && aguardarConclusao)
        co_await _gerarEArquivar(conversa, pedido);
    else
        assincrono::soltar(_gerarEArquivar(conversa, pedido), QStringLiteral("[envio] o turno falhou: "));
    co_return ResultadoEnvio::enviado;
}

// Adds the prompt to this device's queue and asks for a drain. The prompt may start as soon as the
// conversation is free, even though the result says it was queued.
QCoro::Task<ResultadoEnvio> FilaDeEnvio::_enfileirar(Conversation conversa, QString texto,
                                                     QList<ContentPart> anexos) {
    const QString id = conversa.id;
    FilasLocais& filas = _estado.locais;
    // Looking up filas[id] creates an empty queue when there was none. If the limit is reached
    // even so, that empty entry is removed, so no conversation stays listed without prompts.
    if (filas[id].size() >= filaMaxima()) {
        if (filas[id].isEmpty()) filas.remove(id);
        co_return ResultadoEnvio::filaCheia;
    }
    const bool aberta = _aberta(id);
    // A closed conversation is dated from its queue alone, without reading its history. That is
    // enough to order the waiting prompts, as the drain gives each a new date when it leaves.
    const qint64 quando = instanteDepoisDe(aberta ? _anfitriao.mensagensAbertas() : filas[id]);
    const Message pedido = mensagemDoEnvio(id, texto, anexos, quando, models::statusNaFila);

    // Stored before it joins the queue: a drain running meanwhile must never start a
    // turn for a prompt whose row was not written.
    co_await servicos::db().upsertMessage(pedido);
    // The limit is tested again because the write was a wait. With room for one, two sends can
    // both pass the first test; the second to finish deletes its row and reports a full queue.
    if (filas[id].size() >= filaMaxima()) {
        // Another send filled the queue during the write.
        co_await servicos::db().excluirMensagem(pedido.id);
        co_return ResultadoEnvio::filaCheia;
    }
    filas[id].append(pedido);

    co_await _anfitriao.tituloProvisorio(conversa, texto);
    // Written as the prompt's turn ends, or at once if the queue does not move on.
    arquivarDepoisDoTurno(conversa);
    _anfitriao.acrescentarMensagemAberta(pedido);
    Q_EMIT mudou();
    co_await FilasDePrompts::prepararFilaCompartilhada(conversa, false, false);
    // A paused queue has no turn coming whose end would write the local copy, so it is written
    // here.
    if (_estado.paradas.contains(id)) co_await _arquivarSeDevida(id);
    // Returns at once and is harmless during a running drain. A paused conversation is skipped by
    // the drain itself, and the result below tells the caller about the pause.
    agendarFila();
    co_return _estado.paradas.contains(id) ? ResultadoEnvio::enfileiradoEmPausa : ResultadoEnvio::enfileirado;
}

// Delivers a message from one conversation to another and answers in text: "ok:" with the title
// when queued, "candidatas:" with a JSON list when only looking up, or a sentence saying why not.
QCoro::Task<QString> FilaDeEnvio::entregarEmOutroChat(QString chat, QString mensagem, QString origem) {
    chat = chat.trimmed();
    mensagem = mensagem.trimmed();
    if (chat.isEmpty()) co_return QStringLiteral("Diga qual conversa e o que mandar.");

    // Only the calling conversation's owner's conversations receive it or are named back.
    QList<Conversation> conversas = co_await servicos::db().listConversations();
    const auto daOrigem =
        std::find_if(conversas.cbegin(), conversas.cend(), [&](auto& c) { return c.id == origem; });
    // The owner comes from the calling conversation, not from whichever account is active now. If
    // the caller is not in storage, the current account's conversations are used.
    const QString dono = daOrigem != conversas.cend() ? _anfitriao.normalizarDono(daOrigem->conta)
                                                      : _anfitriao.contaDasConversas();
    conversas.removeIf([&](const Conversation& c) { return !_anfitriao.pertenceAoDono(c.conta, dono); });
    QList<Conversation> achadas;
    // An exact id wins and ends the search; titles are tried only when no id matches. The title
    // test ignores case and accepts part of it: "site" finds both "Meu Site" and "Site novo".
    for (const Conversation& c : conversas)
        if (c.id == chat) {
            achadas = {c};
            break;
        }
    if (achadas.isEmpty()) {
        const QString procurado = chat.toLower();
        for (const Conversation& c : conversas)
            if (c.title.toLower().contains(procurado)) achadas << c;
    }
    if (achadas.isEmpty()) co_return u"Nao achei conversa com "_qs + entreAspas(chat) + u'.';
    const QString aqui = QStringLiteral("Essa e a conversa de agora — nao da para mandar para si mesma.");
    // An empty message turns the call into a lookup: nothing is sent, and even a single match
    // comes back as a candidate list.
    if (mensagem.isEmpty()) {
        // Only the conversations a message could go to: the calling one is none of them.
        achadas.removeIf([&](const Conversation& c) { return c.id == origem; });
        if (achadas.isEmpty()) co_return aqui;
        // Too many matches return a sentence with at most five titles instead of the list, asking
        // for a narrower name.
        if (achadas.size() > kCandidatasDoRecado) {
            QStringList titulos;
            for (const Conversation& c : achadas.mid(0, 5))
                titulos << entreAspas(c.title);
            co_return u"Mais de uma conversa casa com "_qs + entreAspas(chat) + u": "_qs +
                titulos.join(u", "_qs) + u". Diga qual."_qs;
        }
        Json lista = Json::array();
        for (const Conversation& c : achadas)
            lista.push_back(Json{{"id", json::js(c.id)}, {"titulo", json::js(c.title)}});
        co_return u"candidatas:"_qs + json::texto(lista);
    }
    // With a message there must be exactly one target. Nothing is sent on an ambiguous title, and
    // up to five matches are named so that the caller can choose.
    if (achadas.size() > 1) {
        QStringList titulos;
        for (const Conversation& c : achadas.mid(0, 5))
            titulos << entreAspas(c.title);
        co_return u"Mais de uma conversa casa com "_qs + entreAspas(chat) + u": "_qs +
            titulos.join(u", "_qs) + u". Diga qual."_qs;
    }
    const Conversation alvo = achadas.first();
    if (alvo.id == origem) co_return aqui;

    // Marks the text with the sender's title so the receiving chat can tell it from its owner's
    // own prompt. If the caller is not among these conversations, the text goes unmarked.
    for (const Conversation& c : conversas)
        if (c.id == origem) {
            mensagem = u"[recado da conversa "_qs + entreAspas(c.title) + u"]\n\n"_qs + mensagem;
            break;
        }
    // Always goes through the local queue, even when the target is idle; the drain requested there
    // starts it. This keeps the calling turn from waiting for the other conversation's answer.
    const ResultadoEnvio r = co_await _enfileirar(alvo, mensagem, {});
    if (r == ResultadoEnvio::filaCheia)
        co_return u"A conversa "_qs + entreAspas(alvo.title) + u" esta com a fila cheia agora."_qs;
    co_return u"ok:"_qs + alvo.title;
}

// Tells in advance whether a send would be refused, without storing or creating anything. The
// first matching code is returned, and no value means none of these checks objects.
std::optional<QString> FilaDeEnvio::envioRecusadoEm(const Conversation& conversa,
                                                    const QString& texto) const {
    if (!_anfitriao.temProvedores() || !_anfitriao.temProvedorPara(conversa) || porQueNaoDaParaConversar())
        return QStringLiteral("indisponivel");
    if (_anfitriao.modoPlanoEm(conversa.id) &&
        (conversa.zu || ehCompartilhada(conversa.id) || conversa.origem == u"Agentes encontrados"))
        return QStringLiteral("modo_plano");
    // The text is trimmed as the real send does, so both ask the search check about the same
    // words.
    if (_anfitriao.bloqueioDePesquisa(conversa, texto.trimmed())) return QStringLiteral("pesquisa");
    return std::nullopt;
}
