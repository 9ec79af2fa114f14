// The mission cycle of a foreground Code turn: opened before the answer, closed after
// its final save by the same turn.

#include "core/app_state/app_state.h"
#include "core/app_state/turno/turno.h"
#include "core/base/assincrono.h"
#include "core/projetos/projeto.h"
#include "core/registros/ids.h"
#include "core/registros/leitura_da_execucao.h"
#include "core/tarefas/tarefas.h"
#include "core/texto/texto_traduzivel.h"
#include "core/turno/conclusao_tarefa.h"
#include "data/db.h"

namespace {

QString naoVazio(const QString& a, const QString& b) {
    return a.trimmed().isEmpty() ? b : a;
}

} // namespace

QCoro::Task<bool> AppState::_abrirCicloDaMissao(std::shared_ptr<Turno> t) {
    const QString id = t->conversa.id;
    t->missao = MissoesLongas::instance().daConversa(id);
    t->retomada = retomadasPendentes.contains(id);
    QString ultimoTexto;
    if (conversaAtual && conversaAtual->id == id) {
        for (auto it = mensagens.crbegin(); it != mensagens.crend(); ++it)
            if (it->role == u"user" && !it->naFila()) {
                ultimoTexto = it->text();
                break;
            }
    }
    const QString armazenado = t->missao ? t->missao->pedido : QString();
    const QString textoDaFila = t->mensagem ? t->mensagem->text() : QString();
    QString pedido;
    if (t->retomada && !armazenado.trimmed().isEmpty())
        pedido = armazenado;
    else
        pedido = naoVazio(textoDaFila, naoVazio(ultimoTexto, armazenado));

    if (t->retomada)
        t->execucaoPreparada = retomadasPendentes.value(id).execucao;
    else
        t->execucaoPreparada = ConclusaoDeterministica::iniciar(app_state::nowMs(), false, true, pedido);

    // This computer runs the mission until remote executors exist.
    const QString executorId = QStringLiteral("local");
    const QString executorRotulo = QStringLiteral("este computador");
    const auto projeto = Projetos::instance().porNome(t->conversa.projeto);
    const QString projetoId =
        projeto
            ? projeto->identidadeNoCatalogo()
            : (t->conversa.projeto.isEmpty() ? QString() : QStringLiteral("legado:") + t->conversa.projeto);
    co_await MissoesLongas::instance().migrarProjetoLegado(t->conversa.projeto, id, projetoId);

    const bool emAndamento = t->missao && t->missao->emAndamento();
    const bool iniciar = t->retomada || emAndamento || !ConclusaoDeterministica::ehConsulta(pedido);
    if (!iniciar) co_return true;

    const PoliticaTarefasLongas politica = politicaTarefasLongas();
    QStringList criterios;
    if (t->execucaoPreparada)
        if (const Json* c = json::campo(t->execucaoPreparada->toJson(), "criterios"); c && c->is_array())
            for (const Json& v : *c)
                criterios << json::formaDeTexto(v);
    t->missaoIniciada = co_await MissoesLongas::instance().iniciarCiclo(
        app_state::nowMs(), id, executorRotulo, executorId, t->modelo, pedido, criterios, politica, projetoId,
        t->perfil.id);
    if (!t->missaoIniciada && politica.ativas) {
        // No mission slot: the prompt waits at the head of its queue for the next drain.
        t->sessao->gerando = false;
        if (t->mensagem) co_await _reenfileirarAguardandoVaga(t->conversa, *t->mensagem);
        _agendarFila();
        co_return false;
    }
    co_return true;
}

QCoro::Task<> AppState::_fecharCicloDaMissao(std::shared_ptr<Turno> t) {
    if (!t->placeholder) co_return;
    const Message& mensagem = *t->placeholder;
    const QString id = t->conversa.id;
    const auto decisao = co_await MissoesLongas::instance().concluirCiclo(
        app_state::nowMs(), id, t->sessao->custoCentavos, mensagem, politicaTarefasLongas());
    t->decisao = decisao;
    t->missaoSalva = true;
}

namespace {

const QString kSemPontoSeguro =
    TEXTO_TRADUZIVEL(QStringLiteral("Não há um checkpoint seguro disponível para retomar."));
const QString kRetomadaCancelada = TEXTO_TRADUZIVEL(QStringLiteral("Retomada cancelada pela pessoa."));
const QString kConversaOcupada = TEXTO_TRADUZIVEL(
    QStringLiteral("A conversa ainda está trabalhando. Espere o turno atual terminar para retomar."));

// A mission the person paused (or that waits for a continuation or hit its limit) resumes
// from its last answer even when that answer was cut short by the pause itself.
bool missaoEsperaRetomadaDe(const QString& conversaId, const QString& mensagemId) {
    const auto m = MissoesLongas::instance().daConversa(conversaId);
    if (!m || m->ultimaMensagemId != mensagemId) return false;
    return m->estado == EstadoMissaoLonga::pausada || m->estado == EstadoMissaoLonga::aguardandoContinuacao ||
           m->estado == EstadoMissaoLonga::limiteAtingido;
}

} // namespace

QCoro::Task<bool> AppState::retomarTarefa(QString conversaId, QString mensagemId, bool aguardarConclusao) {
    const QString id = conversaId.trimmed();
    const QString alvo = mensagemId.trimmed();
    auto recusar = [this, id](const QString& motivo, bool transitoria) {
        if (!id.isEmpty()) retomadasRecusadas.insert(id, {motivo, transitoria});
        Q_EMIT mudou();
        return false;
    };
    if (id.isEmpty() || alvo.isEmpty()) co_return recusar(kSemPontoSeguro, false);
    if (_conversaOcupada(id)) co_return recusar(kConversaOcupada, true);

    std::optional<Conversation> conversa;
    QList<Message> lista;
    if (conversaAtual && conversaAtual->id == id) {
        conversa = conversaAtual;
        lista = mensagens;
    } else {
        auto lerConversa = Db::instance().getConversation(id);
        conversa = co_await std::move(lerConversa);
        auto lerMensagens = Db::instance().listMessages(id);
        lista = co_await std::move(lerMensagens);
    }
    if (!conversa) co_return recusar(kSemPontoSeguro, false);

    qsizetype pos = -1;
    for (qsizetype i = 0; i < lista.size(); ++i)
        if (lista[i].id == alvo && lista[i].role == u"assistant" && lista[i].execucao) {
            pos = i;
            break;
        }
    if (pos < 0) co_return recusar(kSemPontoSeguro, false);
    const ExecucaoDaTarefa execucao = *lista[pos].execucao;
    const bool concluida = leitura_da_execucao::etapaEfetiva(execucao) == u"concluida";
    if (concluida || !(leitura_da_execucao::podeRetomar(execucao) || missaoEsperaRetomadaDe(id, alvo)))
        co_return recusar(kSemPontoSeguro, false);

    // The prompt that answer replied to starts the resumed turn (else the last one before it).
    const QString pai = lista[pos].parentId.value_or(QString());
    std::optional<Message> origem;
    for (qsizetype i = pos - 1; i >= 0; --i) {
        const Message& m = lista[i];
        if (m.role != u"user" || m.naFila()) continue;
        if (!origem) origem = m;
        if (m.id == pai) {
            origem = m;
            break;
        }
    }
    if (!origem) co_return recusar(kSemPontoSeguro, false);
    // Another turn may have started while the conversation was read.
    if (_conversaOcupada(id)) co_return recusar(kConversaOcupada, true);

    retomadasRecusadas.remove(id);
    retomadasPendentes.insert(id, {execucao, alvo});
    const Conversation atual = conversaAtual && conversaAtual->id == id ? *conversaAtual : *conversa;
    auto turno = _generate(atual, std::nullopt, *origem);
    if (aguardarConclusao)
        co_await std::move(turno);
    else
        assincrono::soltar(std::move(turno), QStringLiteral("[retomada] turno falhou: "));
    co_return true;
}

QCoro::Task<> AppState::cancelarRetomada(QString conversaId, QString mensagemId) {
    const QString id = conversaId.trimmed();
    const QString alvo = mensagemId.trimmed();
    if (id.isEmpty() || alvo.isEmpty()) co_return;
    if (retomadasPendentes.contains(id) && retomadasPendentes.value(id).mensagemId == alvo)
        retomadasPendentes.remove(id);
    QList<Message> lista;
    if (conversaAtual && conversaAtual->id == id)
        lista = mensagens;
    else {
        auto ler = Db::instance().listMessages(id);
        lista = co_await std::move(ler);
    }
    std::optional<Message> achada;
    for (const Message& m : std::as_const(lista))
        if (m.id == alvo && m.execucao) achada = m;
    if (!achada || !leitura_da_execucao::podeRetomar(*achada->execucao)) co_return;

    const qint64 agora = relogio::agoraMs();
    Json registro = achada->execucao->toJson();
    registro["etapa"] = "cancelada";
    registro["retomada_disponivel"] = false;
    registro["ponto_seguro"] = "";
    registro["pendencias"] = Json::array({json::js(kRetomadaCancelada)});
    registro["atualizada_em"] = agora;
    achada->execucao = ExecucaoDaTarefa::fromJson(json::texto(registro));
    achada->updatedAt = agora;
    const Message mensagem = *achada;
    auto gravar = Db::instance().upsertMessage(mensagem);
    co_await std::move(gravar);
    if (conversaAtual && conversaAtual->id == id)
        for (Message& m : mensagens)
            if (m.id == mensagem.id) m = mensagem;
    notificar();
}
