// The local prompt queue of a conversation: reading it, its stop records, its order in the
// database and the operations of the queue panel. A shared queue's items show in it too; the
// operations on them go to the shared queue (core/fila_prompts).

#include "core/app_state/envio/fila_de_envio.h"

#include "core/app_state/servicos.h"
#include "core/base/assincrono.h"
#include "core/fila_prompts/fila_compartilhada.h"
#include "core/registros/ids.h"
#include "data/db.h"
#include "data/store.h"

#include <QPointer>
#include <algorithm>

namespace {

QCoro::Task<> pausarNoServidor(QString conversaId) {
    const QString acao = QStringLiteral("pause");
    const std::optional<bool> avisar;
    co_await FilasDePrompts::configurarFilaCompartilhada(conversaId, acao, avisar);
}

qsizetype indiceNaFila(const QList<Message>& fila, const QString& mensagemId) {
    for (qsizetype i = 0; i < fila.size(); ++i)
        if (fila[i].id == mensagemId) return i;
    return -1;
}

} // namespace

void FilaDeEnvio::pausarFila(const QString& conversaId, MotivoDaParada motivo, const QString& detalhe) {
    if (motivo == MotivoDaParada::interrompida && _estado.redirecionadas.remove(conversaId)) return;
    if (filaDe(conversaId).isEmpty()) return;
    if (motivo == MotivoDaParada::falhou && !FilasDePrompts::pararFilaEmErro(conversaId)) return;
    if (_estado.paradas.contains(conversaId)) return;
    _estado.paradas.insert(conversaId, ParadaDaFila{detalhe, motivo});
}

void FilaDeEnvio::pararFilaPorFalha(const QString& conversaId, const QString& detalhe,
                                    qint64 geracaoDoTurno) {
    if (geracaoDoTurno == _estado.geracao) _estado.pausarAoTerminar.insert(conversaId);
    _estado.paradas.insert(conversaId, ParadaDaFila{detalhe, MotivoDaParada::falhou});
}

void FilaDeEnvio::restaurarFila(const QString& conversaId) {
    // A queue still in memory is the live one; a shared chat's prompts wait on the server.
    if (_estado.locais.contains(conversaId) || _anfitriao.conversaOcupada(conversaId) ||
        ehCompartilhada(conversaId))
        return;
    if (!_aberta(conversaId)) return;
    QList<Message> esperando;
    for (const Message& m : _anfitriao.mensagensAbertas())
        if (m.role == u"user" && m.status == QLatin1String(models::statusNaFila)) esperando << m;
    if (esperando.isEmpty()) return;
    std::stable_sort(esperando.begin(), esperando.end(),
                     [](const Message& a, const Message& b) { return a.createdAt < b.createdAt; });
    _estado.locais[conversaId] = esperando;
    // Reopened prompts wait for the person to resume them.
    pausarFila(conversaId, MotivoDaParada::reaberta, QString());
}

void FilaDeEnvio::retomarFilaEm(const QString& conversaId) {
    // A local queue resumes at once; a shared one once the server took the resume.
    assincrono::soltar(FilasDePrompts::retomarFila(conversaId),
                       QStringLiteral("[fila] a fila não retomou: "));
}

QList<Message> FilaDeEnvio::fila() const {
    const std::optional<Conversation> aberta = _anfitriao.conversaAberta();
    return aberta ? filaDe(aberta->id) : QList<Message>();
}

int FilaDeEnvio::posicaoNaFila(const Message& mensagem) const {
    return int(indiceNaFila(filaDe(mensagem.conversationId), mensagem.id)) + 1;
}

QList<QString> FilaDeEnvio::conversasComFilaAndando() const {
    QList<QString> andando;
    for (const QString& id : _estado.locais.ordem)
        if (temFilaAndando(id)) andando.append(id);
    return andando;
}

void FilaDeEnvio::desativarFilaEm(const QString& conversaId) {
    if (filaDe(conversaId).isEmpty()) return;
    // A shared queue is paused on the server, for every device; the stop record follows when
    // the paused snapshot is applied.
    if (_estado.vinculadas.contains(conversaId) && FilasDePrompts::filaCompartilhadaDe(conversaId)) {
        assincrono::soltar(pausarNoServidor(conversaId),
                           QStringLiteral("[fila] a fila compartilhada não pausou: "));
        return;
    }
    _estado.paradas.insert(conversaId, ParadaDaFila{QString(), MotivoDaParada::desativada});
    Q_EMIT mudou();
}

QList<Message> FilaDeEnvio::tirarFilaDe(const QString& conversaId) {
    const QList<Message> fila = filaDe(conversaId);
    _estado.locais.remove(conversaId);
    return fila;
}

void FilaDeEnvio::limparParadaDe(const QString& conversaId) {
    _estado.paradas.remove(conversaId);
}

QCoro::Task<> FilaDeEnvio::reordenarFila(Conversation conversa) {
    co_await persistirOrdemDaFila(conversa.id);
}

QCoro::Task<> FilaDeEnvio::persistirOrdemDaFila(QString conversaId) {
    if (filaDe(conversaId).isEmpty()) co_return;
    QPointer<FilaDeEnvio> self(this);
    const qint64 geracao = _estado.geracao;
    QList<Message> base;
    if (_aberta(conversaId)) {
        base = _anfitriao.mensagensAbertas();
    } else {
        auto lidas = co_await servicos::db().listMessages(conversaId);
        if (!self || geracao != _estado.geracao) co_return;
        base = std::move(lidas);
    }
    // The queue as it is now: a prompt queued or taken during the read counts.
    QList<QString> ordem;
    QSet<QString> naFila;
    for (const Message& m : filaDe(conversaId)) {
        ordem.append(m.id);
        naFila.insert(m.id);
    }
    base.removeIf([&](const Message& m) { return naFila.contains(m.id); });

    qint64 maior = 0;
    for (const Message& m : std::as_const(base))
        maior = std::max(maior, m.createdAt);
    for (const QString& id : std::as_const(ordem)) {
        // Each entry is taken as it is at its own write: one the drain took or the person
        // removed meanwhile is no longer the queue's to store, and an edit made meanwhile stays.
        const QList<Message> agora = filaDe(conversaId);
        const qsizetype i = indiceNaFila(agora, id);
        if (i < 0) continue;
        Message m = agora.at(i);
        const qint64 instante = app_state::nowMs();
        m.createdAt = instante > maior ? instante : maior + 1;
        m.updatedAt = instante;
        maior = m.createdAt;
        co_await servicos::db().upsertMessageRow(m.toRow());
        if (!self || geracao != _estado.geracao) co_return;
        if (_estado.locais.contains(conversaId))
            for (Message& q : _estado.locais[conversaId])
                if (q.id == id) {
                    q.createdAt = m.createdAt;
                    q.updatedAt = m.updatedAt;
                }
    }
    if (_aberta(conversaId)) {
        // The open conversation as it is now: a turn may have started, streamed or ended during
        // the writes. Only the entries still queued take their new place and dates.
        const QList<Message> fila = filaDe(conversaId);
        QSet<QString> aindaNaFila;
        for (const Message& m : fila)
            aindaNaFila.insert(m.id);
        QList<Message> abertas = _anfitriao.mensagensAbertas();
        abertas.removeIf([&](const Message& m) { return aindaNaFila.contains(m.id); });
        abertas.append(fila);
        _anfitriao.substituirMensagensAbertas(conversaId, std::move(abertas));
    }
}

QCoro::Task<bool> FilaDeEnvio::removerDaFilaEm(QString conversaId, QString mensagemId) {
    // A shared item leaves the queue on the server; the snapshot then removes its copy.
    if (const auto fila = FilasDePrompts::filaRemotaDoItem(conversaId, mensagemId)) {
        const QString acao = QStringLiteral("remove");
        const Json corpo{{"item_id", json::js(mensagemId)}};
        const std::optional<qint64> base;
        co_await fila->operar(acao, corpo, base);
        co_await FilasDePrompts::aplicarFilaCompartilhada(conversaId, fila);
        co_return true;
    }
    if (!_estado.locais.contains(conversaId)) co_return false;
    QList<Message>& lista = _estado.locais[conversaId];
    const qsizetype i = indiceNaFila(lista, mensagemId);
    if (i < 0) co_return false;
    lista.removeAt(i);
    if (lista.isEmpty()) {
        _estado.locais.remove(conversaId);
        _estado.paradas.remove(conversaId);
    }
    // The message has left the queue before its row goes: a failed delete leaves a
    // "queued" row that comes back, stopped, when the conversation is opened again.
    QPointer<FilaDeEnvio> self(this);
    co_await servicos::db().excluirMensagem(mensagemId);
    if (!self) co_return true;
    _anfitriao.removerMensagemAberta(conversaId, mensagemId);
    Q_EMIT mudou();
    co_return true;
}

QCoro::Task<bool> FilaDeEnvio::moverMensagemDaFilaParaBaixo(QString conversaId, QString mensagemId) {
    if (FilasDePrompts::filaRemotaDoItem(conversaId, mensagemId)) {
        const qsizetype i = indiceNaFila(filaDe(conversaId), mensagemId);
        if (i < 0 || i + 1 >= filaDe(conversaId).size()) co_return false;
        const int de = int(i);
        const int para = de + 2;
        const bool moveu = co_await FilasDePrompts::reordenarFilaEm(conversaId, de, para);
        co_return moveu;
    }
    if (!_estado.locais.contains(conversaId)) co_return false;
    QList<Message>& lista = _estado.locais[conversaId];
    const qsizetype i = indiceNaFila(lista, mensagemId);
    if (i < 0 || i >= lista.size() - 1) co_return false;
    lista.move(i, i + 1);
    QPointer<FilaDeEnvio> self(this);
    co_await persistirOrdemDaFila(conversaId);
    if (!self) co_return true;
    Q_EMIT mudou();
    co_return true;
}

QCoro::Task<bool> FilaDeEnvio::editarMensagemNaFila(QString conversaId, QString mensagemId, QString texto) {
    if (FilasDePrompts::filaRemotaDoItem(conversaId, mensagemId)) {
        const bool editado =
            co_await FilasDePrompts::editarMensagemCompartilhada(conversaId, mensagemId, texto);
        co_return editado;
    }
    const qsizetype i = indiceNaFila(filaDe(conversaId), mensagemId);
    if (i < 0) co_return false;
    Message m = filaDe(conversaId).at(i);
    const QString limpo = texto.trimmed();
    QList<ContentPart> mantidas;
    for (const ContentPart& p : std::as_const(m.parts))
        if (p.type() != u"text") mantidas.append(p);
    if (limpo.isEmpty() && mantidas.isEmpty()) co_return false;
    QList<ContentPart> partes;
    if (!limpo.isEmpty()) partes.append(ContentPart::text(limpo));
    partes.append(mantidas);
    m.parts = partes;
    m.updatedAt = app_state::nowMs();
    QPointer<FilaDeEnvio> self(this);
    co_await servicos::db().upsertMessage(m);
    if (!self) co_return true;
    // The queue may have changed during the write: the entry is replaced where it is now.
    if (_estado.locais.contains(conversaId))
        for (Message& q : _estado.locais[conversaId])
            if (q.id == m.id) q = m;
    _anfitriao.substituirMensagemAberta(m);
    Q_EMIT mudou();
    co_return true;
}

QCoro::Task<bool> FilaDeEnvio::redirecionarMensagemDaFila(QString conversaId, QString mensagemId) {
    // A shared item is moved to the front on the server; its executor runs it next.
    if (const auto fila = FilasDePrompts::filaRemotaDoItem(conversaId, mensagemId)) {
        const QString acao = QStringLiteral("run_now");
        const Json corpo{{"item_id", json::js(mensagemId)}};
        const std::optional<qint64> base;
        co_await fila->operar(acao, corpo, base);
        co_await FilasDePrompts::aplicarFilaCompartilhada(conversaId, fila);
        if (!fila->descartada) agendarFila();
        co_return true;
    }
    if (!_estado.locais.contains(conversaId)) co_return false;
    QList<Message>& lista = _estado.locais[conversaId];
    const qsizetype i = indiceNaFila(lista, mensagemId);
    if (i < 0) co_return false;
    if (i > 0) lista.move(i, 0);
    QPointer<FilaDeEnvio> self(this);
    co_await persistirOrdemDaFila(conversaId);
    if (!self) co_return false;
    if (_anfitriao.conversaOcupada(conversaId)) {
        // Only the answer stops: the conversation's long mission goes on.
        if (_anfitriao.conversaGerando(conversaId)) {
            _estado.redirecionadas.insert(conversaId);
            _anfitriao.pararResposta(conversaId);
        }
        const bool livre = co_await _anfitriao.esperarRespostaEncerrar(conversaId);
        if (!self) co_return false;
        if (livre) turnoEncerrado(conversaId);
        if (!livre) {
            Q_EMIT mudou();
            co_return false;
        }
    }
    // The stopped answer left a stop record; the person asked for this message now.
    _estado.paradas.remove(conversaId);
    Q_EMIT mudou();
    agendarFila();
    co_return true;
}

QCoro::Task<std::optional<QString>> FilaDeEnvio::abrirMensagemDaFilaEmNovoChat(QString conversaId,
                                                                               QString mensagemId) {
    if (_estado.vinculadas.contains(conversaId)) co_return std::nullopt;
    QPointer<FilaDeEnvio> self(this);
    std::optional<Conversation> origem = _anfitriao.conversaAberta();
    if (!origem || origem->id != conversaId) {
        auto lida = co_await servicos::db().getConversation(conversaId);
        if (!self) co_return std::nullopt;
        origem = std::move(lida);
    }
    if (!origem) co_return std::nullopt;
    const QList<Message> lista = filaDe(conversaId);
    const qsizetype i = indiceNaFila(lista, mensagemId);
    if (i < 0) co_return std::nullopt;
    const Message fonte = lista.at(i);

    const qint64 agora = app_state::nowMs();
    Conversation nova(app_state::newId(), QStringLiteral("Nova conversa"), origem->providerId, origem->model,
                      agora, agora, origem->conta);
    nova.herdarAjustes(*origem);
    nova.zu = origem->zu;
    nova.codigo = origem->codigo;
    nova.projeto = origem->projeto;
    nova.revision = 0;
    nova.pinned = false;
    nova.syncState = QStringLiteral("local");
    nova.tituladaPorIa = false;
    nova.segundoPlano = false;

    Message pedido(app_state::newId(), nova.id, QStringLiteral("user"), fonte.parts, agora, agora);
    pedido.status = QString::fromLatin1(models::statusConcluida);
    pedido.syncState = QStringLiteral("local");

    co_await servicos::db().upsertConversation(nova);
    if (!self) co_return std::nullopt;
    co_await servicos::db().upsertMessage(pedido);
    if (!self) co_return std::nullopt;
    Store& s = servicos::store();
    if (s.preferenciasCarregadas()) {
        MapaDeListas mcps = s.mcpsPorConversa();
        const QStringList escolhidos = mcps.value(conversaId);
        if (!escolhidos.isEmpty()) {
            mcps.insert(nova.id, escolhidos);
            co_await s.setMcpsPorConversa(mcps);
            if (!self) co_return std::nullopt;
        }
    }
    co_await _anfitriao.tituloProvisorio(nova, pedido.text());
    if (!self) co_return std::nullopt;
    // The title just stored goes with the conversation the turn and the copy receive.
    const std::optional<Conversation> titulada = co_await servicos::db().getConversation(nova.id);
    if (!self) co_return std::nullopt;
    if (titulada) nova = *titulada;
    co_await arquivarLocalmente(nova);
    if (!self) co_return std::nullopt;
    co_await removerDaFilaEm(conversaId, mensagemId);
    if (!self) co_return std::nullopt;
    co_await _anfitriao.recarregarLista();
    if (!self) co_return std::nullopt;
    assincrono::soltar(_anfitriao.gerar(nova, pedido),
                       QStringLiteral("[fila] o turno no novo chat falhou: "));
    co_return nova.id;
}

void FilaDeEnvio::limparFilasDaMemoria() {
    _anfitriao.cancelarEsperasDosTurnos();
    _estado.limpar();
    _estado.locais = {};
    _estado.paradas.clear();
}

void FilaDeEnvio::esquecerFilasCompartilhadas() {
    _estado.limpar();
}
