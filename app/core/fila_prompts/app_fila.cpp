// The local prompt queues of the central state object.

#include "core/fila_prompts/app_fila.h"

#include "core/fila_prompts/fila_compartilhada.h"

#include "core/app_state/app_state.h"
#include "core/app_state/conversa_aberta/conversa_aberta.h"
#include "core/base/assincrono.h"
#include "core/registros/ids.h"
#include "core/texto/idioma.h"
#include "data/db.h"

#include <QPointer>
#include <algorithm>

namespace {

// Conversations whose running answer was stopped to run a chosen prompt next: that answer's
// end does not stop the queue the person just asked to go on.
QSet<QString>& redirecionadas() {
    static QSet<QString> conjunto;
    return conjunto;
}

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

void EstadoFilasPrompts::limpar() {
    for (const auto& f : std::as_const(compartilhadas))
        if (f) f->descartar();
    compartilhadas.clear();
    vinculadas.clear();
    aplicadas.clear();
    tomadasEm.clear();
    pausarAoTerminar.clear();
    pararEmErroLocal.clear();
    itensAbertos.clear();
    mensagensDosItens.clear();
    estimador.limpar();
    donoDoHistorico.clear();
    medidas.clear();
    medidos.clear();
    canais.clear();
    chavesDeConteudo.clear();
    redirecionadas().clear();
    estadoDaFilaCompartilhada().limpar();
    ++geracao;
}

namespace FilasDePrompts {

std::shared_ptr<FilaRemota> filaCompartilhadaDe(const QString& conversaId) {
    return AppState::instance().filasPrompts.compartilhadas.value(conversaId);
}

bool _leaseDoPlanoViva(const QString& conversaId, const QString& mensagemId) {
    const auto fila = filaCompartilhadaDe(conversaId);
    if (!fila || fila->descartada || !fila->pronta || !fila->executor()) return false;
    if (!fila->leases.contains(mensagemId)) return false;
    for (const Json& item : fila->itens()) {
        const Json* id = json::campo(item, "id");
        const Json* estado = json::campo(item, "state");
        if (id && json::formaDeTexto(*id) == mensagemId)
            return estado && estado->is_string() && json::qs(*estado) == u"running";
    }
    return false;
}

std::shared_ptr<FilaRemota> _filaRemotaDoItem(const QString& conversaId, const QString& mensagemId) {
    const auto fila = filaCompartilhadaDe(conversaId);
    if (!fila) return nullptr;
    for (const Json& item : fila->itens()) {
        const Json* id = json::campo(item, "id");
        if (id && json::formaDeTexto(*id) == mensagemId) return fila;
    }
    return nullptr;
}

bool pararFilaEmErro(const QString& conversaId) {
    if (const auto fila = filaCompartilhadaDe(conversaId)) {
        const Json* v = json::campo(fila->retrato, "stop_on_error");
        if (v && v->is_boolean()) return v->get<bool>();
    }
    return AppState::instance().filasPrompts.pararEmErroLocal.value(conversaId, false);
}

QCoro::Task<> definirPararFilaEmErro(QString conversaId, bool valor) {
    AppState& e = AppState::instance();
    if (const auto fila = filaCompartilhadaDe(conversaId)) {
        // A shared queue keeps the flag on the server, for every device.
        const QString acao = QStringLiteral("settings");
        const Json corpo{{"stop_on_error", valor}};
        const std::optional<qint64> revisao;
        co_await fila->operar(acao, corpo, revisao);
        co_return;
    }
    e.filasPrompts.pararEmErroLocal.insert(conversaId, valor);
    e.notificar();
}

namespace {

QCoro::Task<bool> configurar(QString conversaId, QString acao, std::optional<bool> avisar) {
    const auto fila = filaCompartilhadaDe(conversaId);
    if (!fila) co_return false;
    Json corpo = Json::object();
    if (avisar) corpo["notify"] = *avisar;
    const std::optional<qint64> revisao;
    co_await fila->operar(acao, corpo, revisao);
    co_await _aplicarFilaCompartilhada(conversaId, fila);
    if (!fila->descartada) AppState::instance()._agendarFila();
    co_return true;
}

} // namespace

QCoro::Task<> _retomarFila(QString conversaId) {
    AppState& e = AppState::instance();
    if (e.filaDe(conversaId).isEmpty()) co_return;
    const auto fila = filaCompartilhadaDe(conversaId);
    if (fila && e.filasPrompts.vinculadas.contains(conversaId)) {
        // Paused on the server, the queue stays paused for every device until it resumes there;
        // a refusal leaves the stop record where it is.
        const qint64 geracao = e.filasPrompts.geracao;
        const QString acao = QStringLiteral("resume");
        const Json corpo = Json::object();
        const std::optional<qint64> revisao;
        co_await fila->operar(acao, corpo, revisao);
        co_await _aplicarFilaCompartilhada(conversaId, fila);
        if (AppState::instance().filasPrompts.geracao != geracao) co_return;
    }
    e.filasParadas.remove(conversaId);
    e.notificar();
    e._agendarFila();
}

QCoro::Task<bool> configurarFilaCompartilhada(QString conversaId, QString acao, std::optional<bool> avisar) {
    return configurar(std::move(conversaId), std::move(acao), avisar);
}

QCoro::Task<bool> reordenarFilaEm(QString conversaId, int de, int para) {
    AppState& e = AppState::instance();
    QList<Message> nova = e.filaDe(conversaId);
    const int n = int(nova.size());
    if (de < 0 || de >= n || para < 0 || para > n) co_return false;
    const Message movida = nova.takeAt(de);
    nova.insert(para > de ? para - 1 : para, movida);
    const auto compartilhada = filaCompartilhadaDe(conversaId);
    const auto ehCompartilhado = [&](const Message& m) {
        return _filaRemotaDoItem(conversaId, m.id) != nullptr;
    };
    if (!compartilhada || std::none_of(nova.cbegin(), nova.cend(), ehCompartilhado)) {
        e.filas[conversaId] = nova;
        co_await e._persistirOrdemDaFila(conversaId);
    } else {
        // Shared items are ordered by the server, for every device; a mix of local prompts and
        // shared items has no order both sides could keep.
        if (!std::all_of(nova.cbegin(), nova.cend(), ehCompartilhado)) co_return false;
        Json ids = Json::array();
        for (const Message& m : std::as_const(nova))
            ids.push_back(json::js(m.id));
        const QString acao = QStringLiteral("reorder");
        const Json corpo{{"ids", ids}};
        const std::optional<qint64> revisao;
        co_await compartilhada->operar(acao, corpo, revisao);
        co_await _aplicarFilaCompartilhada(conversaId, compartilhada);
    }
    AppState::instance().notificar();
    co_return true;
}

QList<FalhaDaFila> falhasDaFila(const QString& conversaId) {
    QList<FalhaDaFila> falhas;
    const auto fila = filaCompartilhadaDe(conversaId);
    if (!fila) return falhas;
    for (const Json& item : fila->itens()) {
        const Json* estado = json::campo(item, "state");
        if (!estado || !estado->is_string()) continue;
        const QString e = json::qs(*estado);
        if (e != u"failed" && e != u"interrupted" && e != u"expired") continue;
        const Json* id = json::campo(item, "id");
        falhas.append({id ? json::formaDeTexto(*id) : QString(), _motivoDeFalhaDaFila(item)});
    }
    return falhas;
}

QString _motivoDeFalhaDaFila(const Json& item) {
    const Json* id = json::campo(item, "id");
    const Json aberto =
        id ? AppState::instance().filasPrompts.itensAbertos.value(json::formaDeTexto(*id)) : Json::object();
    if (const Json* erro = json::campo(aberto, "error"); erro && erro->is_string()) {
        const QString texto = json::qs(*erro);
        if (!texto.trimmed().isEmpty()) return texto;
    }
    const Json* estado = json::campo(item, "state");
    if (estado && estado->is_string() && json::qs(*estado) == u"expired")
        return idioma::t(QStringLiteral("Item expirado antes de executar"));
    return idioma::t(QStringLiteral("Item interrompido ou com falha"));
}

} // namespace FilasDePrompts

QList<Message> AppState::filaDe(const QString& conversaId) const {
    return filas.porConversa.value(conversaId);
}

void AppState::_pausarFila(const QString& conversaId, MotivoDaParada motivo, const QString& detalhe) {
    if (motivo == MotivoDaParada::interrompida && redirecionadas().remove(conversaId)) return;
    if (filaDe(conversaId).isEmpty()) return;
    if (motivo == MotivoDaParada::falhou && !FilasDePrompts::pararFilaEmErro(conversaId)) return;
    if (filasParadas.contains(conversaId)) return;
    filasParadas.insert(conversaId, ParadaDaFila{detalhe, motivo});
}

void AppState::_restaurarFila(const QString& conversaId) {
    // A queue still in memory is the live one; a shared chat's prompts wait on the server.
    if (filas.contains(conversaId) || _conversaOcupada(conversaId) || ehCompartilhada(conversaId)) return;
    if (!conversaAberta().ehAberta(conversaId)) return;
    QList<Message> esperando;
    for (const Message& m : conversaAberta().mensagens())
        if (m.role == u"user" && m.status == QLatin1String(models::statusNaFila)) esperando << m;
    if (esperando.isEmpty()) return;
    std::stable_sort(esperando.begin(), esperando.end(),
                     [](const Message& a, const Message& b) { return a.createdAt < b.createdAt; });
    filas[conversaId] = esperando;
    // Reopened prompts wait for the person to resume them.
    _pausarFila(conversaId, MotivoDaParada::reaberta, QString());
}

void AppState::retomarFilaEm(const QString& conversaId) {
    // A local queue resumes at once; a shared one once the server took the resume.
    assincrono::soltar(FilasDePrompts::_retomarFila(conversaId),
                       QStringLiteral("[fila] a fila não retomou: "));
}

QList<Message> AppState::fila() const {
    return conversaAberta().atual() ? filaDe(conversaAberta().atual()->id) : QList<Message>();
}

int AppState::posicaoNaFila(const Message& mensagem) const {
    return int(indiceNaFila(filaDe(mensagem.conversationId), mensagem.id)) + 1;
}

std::optional<ParadaDaFila> AppState::filaParadaDe(const QString& conversaId) const {
    // A stop record of an empty queue means nothing.
    if (filaDe(conversaId).isEmpty()) return std::nullopt;
    const auto it = filasParadas.constFind(conversaId);
    if (it == filasParadas.cend()) return std::nullopt;
    return *it;
}

bool AppState::_temFilaAndando(const QString& conversaId) const {
    return !filaDe(conversaId).isEmpty() && !filasParadas.contains(conversaId);
}

void AppState::desativarFilaEm(const QString& conversaId) {
    if (filaDe(conversaId).isEmpty()) return;
    // A shared queue is paused on the server, for every device; the stop record follows when
    // the paused snapshot is applied.
    if (filasPrompts.vinculadas.contains(conversaId) && FilasDePrompts::filaCompartilhadaDe(conversaId)) {
        assincrono::soltar(pausarNoServidor(conversaId),
                           QStringLiteral("[fila] a fila compartilhada não pausou: "));
        return;
    }
    filasParadas.insert(conversaId, ParadaDaFila{QString(), MotivoDaParada::desativada});
    notificar();
}

QCoro::Task<> AppState::_reordenarFila(Conversation conversa) {
    co_await _persistirOrdemDaFila(conversa.id);
}

QCoro::Task<> AppState::_persistirOrdemDaFila(QString conversaId) {
    if (filaDe(conversaId).isEmpty()) co_return;
    QPointer<AppState> self(this);
    const qint64 geracao = filasPrompts.geracao;
    QList<Message> base;
    if (conversaAberta().ehAberta(conversaId)) {
        base = conversaAberta().mensagens();
    } else {
        auto lidas = co_await Db::instance().listMessages(conversaId);
        if (!self || geracao != filasPrompts.geracao) co_return;
        base = std::move(lidas);
    }
    // The queue as it is now: a prompt queued or taken during the read counts.
    const QList<Message> fila = filaDe(conversaId);
    QSet<QString> naFila;
    for (const Message& m : fila)
        naFila.insert(m.id);
    base.removeIf([&](const Message& m) { return naFila.contains(m.id); });

    qint64 maior = 0;
    for (const Message& m : std::as_const(base))
        maior = std::max(maior, m.createdAt);
    QList<Message> ordenada;
    ordenada.reserve(fila.size());
    for (Message m : fila) {
        const qint64 agora = app_state::nowMs();
        m.createdAt = agora > maior ? agora : maior + 1;
        m.updatedAt = agora;
        maior = m.createdAt;
        co_await Db::instance().upsertMessageRow(m.toRow());
        if (!self || geracao != filasPrompts.geracao) co_return;
        ordenada.append(m);
    }
    // The queue keeps the stored dates, entry by entry, for entries still queued.
    if (filas.contains(conversaId)) {
        QHash<QString, Message> porId;
        for (const Message& m : std::as_const(ordenada))
            porId.insert(m.id, m);
        for (Message& m : filas[conversaId])
            if (const auto it = porId.constFind(m.id); it != porId.cend()) m = *it;
    }
    if (conversaAberta().ehAberta(conversaId)) {
        base.append(ordenada);
        conversaAberta().mudarMensagens(std::move(base));
    }
}

QCoro::Task<bool> AppState::removerDaFilaEm(QString conversaId, QString mensagemId) {
    // A shared item leaves the queue on the server; the snapshot then removes its copy.
    if (const auto fila = FilasDePrompts::_filaRemotaDoItem(conversaId, mensagemId)) {
        const QString acao = QStringLiteral("remove");
        const Json corpo{{"item_id", json::js(mensagemId)}};
        const std::optional<qint64> base;
        co_await fila->operar(acao, corpo, base);
        co_await FilasDePrompts::_aplicarFilaCompartilhada(conversaId, fila);
        co_return true;
    }
    if (!filas.contains(conversaId)) co_return false;
    QList<Message>& lista = filas[conversaId];
    const qsizetype i = indiceNaFila(lista, mensagemId);
    if (i < 0) co_return false;
    lista.removeAt(i);
    if (lista.isEmpty()) {
        filas.remove(conversaId);
        filasParadas.remove(conversaId);
    }
    // The message has left the queue before its row goes: a failed delete leaves a
    // "queued" row that comes back, stopped, when the conversation is opened again.
    QPointer<AppState> self(this);
    co_await Db::instance().deleteMessage(mensagemId);
    if (!self) co_return true;
    if (conversaAberta().ehAberta(conversaId))
        conversaAberta().mudarMensagens(
            [&](QList<Message>& l) { l.removeIf([&](const Message& m) { return m.id == mensagemId; }); });
    notificar();
    co_return true;
}

QCoro::Task<bool> AppState::moverMensagemDaFilaParaBaixo(QString conversaId, QString mensagemId) {
    if (FilasDePrompts::_filaRemotaDoItem(conversaId, mensagemId)) {
        const qsizetype i = indiceNaFila(filaDe(conversaId), mensagemId);
        if (i < 0 || i + 1 >= filaDe(conversaId).size()) co_return false;
        const int de = int(i);
        const int para = de + 2;
        const bool moveu = co_await FilasDePrompts::reordenarFilaEm(conversaId, de, para);
        co_return moveu;
    }
    if (!filas.contains(conversaId)) co_return false;
    QList<Message>& lista = filas[conversaId];
    const qsizetype i = indiceNaFila(lista, mensagemId);
    if (i < 0 || i >= lista.size() - 1) co_return false;
    lista.move(i, i + 1);
    QPointer<AppState> self(this);
    co_await _persistirOrdemDaFila(conversaId);
    if (!self) co_return true;
    notificar();
    co_return true;
}

QCoro::Task<bool> AppState::editarMensagemNaFila(QString conversaId, QString mensagemId, QString texto) {
    if (FilasDePrompts::_filaRemotaDoItem(conversaId, mensagemId)) {
        const bool editado =
            co_await FilasDePrompts::_editarMensagemCompartilhada(conversaId, mensagemId, texto);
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
    QPointer<AppState> self(this);
    co_await Db::instance().upsertMessage(m);
    if (!self) co_return true;
    // The queue may have changed during the write: the entry is replaced where it is now.
    if (filas.contains(conversaId))
        for (Message& q : filas[conversaId])
            if (q.id == m.id) q = m;
    conversaAberta().substituirMensagem(m);
    notificar();
    co_return true;
}

QCoro::Task<bool> AppState::redirecionarMensagemDaFila(QString conversaId, QString mensagemId) {
    // A shared item is moved to the front on the server; its executor runs it next.
    if (const auto fila = FilasDePrompts::_filaRemotaDoItem(conversaId, mensagemId)) {
        const QString acao = QStringLiteral("run_now");
        const Json corpo{{"item_id", json::js(mensagemId)}};
        const std::optional<qint64> base;
        co_await fila->operar(acao, corpo, base);
        co_await FilasDePrompts::_aplicarFilaCompartilhada(conversaId, fila);
        if (!fila->descartada) _agendarFila();
        co_return true;
    }
    if (!filas.contains(conversaId)) co_return false;
    QList<Message>& lista = filas[conversaId];
    const qsizetype i = indiceNaFila(lista, mensagemId);
    if (i < 0) co_return false;
    if (i > 0) lista.move(i, 0);
    QPointer<AppState> self(this);
    co_await _persistirOrdemDaFila(conversaId);
    if (!self) co_return false;
    if (_conversaOcupada(conversaId)) {
        // Only the answer stops: the conversation's long mission goes on.
        if (conversaGerando(conversaId)) {
            redirecionadas().insert(conversaId);
            stopEm(conversaId, false);
        }
        const bool livre = co_await _esperarRespostaEncerrar(conversaId);
        if (!self) co_return false;
        if (!livre) {
            notificar();
            co_return false;
        }
    }
    // The stopped answer left a stop record; the person asked for this message now.
    filasParadas.remove(conversaId);
    notificar();
    _agendarFila();
    co_return true;
}

QCoro::Task<std::optional<QString>> AppState::abrirMensagemDaFilaEmNovoChat(QString conversaId,
                                                                            QString mensagemId) {
    if (filasPrompts.vinculadas.contains(conversaId)) co_return std::nullopt;
    QPointer<AppState> self(this);
    std::optional<Conversation> origem;
    if (conversaAberta().ehAberta(conversaId)) {
        origem = conversaAberta().atual();
    } else {
        auto lida = co_await Db::instance().getConversation(conversaId);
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
    nova.systemPrompt = origem->systemPrompt;
    nova.temperature = origem->temperature;
    nova.thinking = origem->thinking;
    nova.web = origem->web;
    nova.webMode = origem->webMode;
    nova.vision = origem->vision;
    nova.zu = origem->zu;
    nova.codigo = origem->codigo;
    nova.projeto = origem->projeto;
    nova.sincroniza = origem->sincroniza;
    nova.revision = 0;
    nova.pinned = false;
    nova.syncState = QStringLiteral("local");
    nova.tituladaPorIa = false;
    nova.segundoPlano = false;

    Message pedido(app_state::newId(), nova.id, QStringLiteral("user"), fonte.parts, agora, agora);
    pedido.status = QString::fromLatin1(models::statusConcluida);
    pedido.syncState = QStringLiteral("local");

    co_await Db::instance().upsertConversation(nova);
    if (!self) co_return std::nullopt;
    co_await Db::instance().upsertMessage(pedido);
    if (!self) co_return std::nullopt;
    Store& s = Store::instance();
    if (s.preferenciasCarregadas()) {
        MapaDeListas mcps = s.mcpsPorConversa();
        const QStringList escolhidos = mcps.value(conversaId);
        if (!escolhidos.isEmpty()) {
            mcps.insert(nova.id, escolhidos);
            co_await s.setMcpsPorConversa(mcps);
            if (!self) co_return std::nullopt;
        }
    }
    co_await _tituloProvisorio(nova, pedido.text());
    if (!self) co_return std::nullopt;
    // The title just stored goes with the conversation the turn and the copy receive.
    const std::optional<Conversation> titulada = co_await Db::instance().getConversation(nova.id);
    if (!self) co_return std::nullopt;
    if (titulada) nova = *titulada;
    co_await _arquivarLocalmente(nova);
    if (!self) co_return std::nullopt;
    co_await removerDaFilaEm(conversaId, mensagemId);
    if (!self) co_return std::nullopt;
    co_await refreshConversations();
    if (!self) co_return std::nullopt;
    assincrono::soltar(_generate(nova, pedido), QStringLiteral("[fila] o turno no novo chat falhou: "));
    co_return nova.id;
}

void AppState::limparFilasDaMemoria() {
    for (const auto& sessao : std::as_const(sessoes))
        if (sessao) sessao->cancelarTemporizadores();
    filasPrompts.limpar();
    filas = {};
    filasParadas.clear();
    retomadasPendentes.clear();
}
