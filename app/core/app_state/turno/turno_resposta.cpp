// The answer of a turn: the engine routes tried one after another, the calls of each
// route (continuation of a cut answer, one retry of a dropped connection, the switch
// to the next engine on a credit failure), the closing of the answer and the end of
// the turn.

#include "core/app_state/conta/sessao_da_conta.h"
#include "core/app_state/conversa_aberta/conversa_aberta.h"
#include "core/app_state/envio/fila_de_envio.h"
#include "core/app_state/lista/lista_de_conversas.h"
#include "core/app_state/plano/plano_da_conversa.h"
#include "core/app_state/provedores/provedores.h"
#include "core/app_state/servicos.h"
#include "core/app_state/turno/escuta.h"
#include "core/app_state/turno/fim_do_turno.h"
#include "core/app_state/turno/memoria_do_turno.h"
#include "core/app_state/turno/missoes_do_turno.h"
#include "core/app_state/turno/motor_do_turno.h"
#include "core/app_state/turno/sessoes_do_turno.h"
#include "core/app_state/turno/turno.h"
#include "core/avisos/notificacoes.h"
#include "core/base/assincrono.h"
#include "core/base/depuracao.h"
#include "core/base/erros.h"
#include "core/base/memoria_livre.h"
#include "core/diagnostico/relato_automatico.h"
#include "core/eventos_lumora/eventos_lumora.h"
#include "core/registros/ids.h"
#include "core/texto/atendimento_textos.h"
#include "core/texto/idioma.h"
#include "core/turno/conclusao_tarefa.h"
#include "core/turno/fallback_motor.h"
#include "data/db.h"

#include <algorithm>

namespace {

// Images attached at the end are an answer even when their links were its only text.
bool temMidia(const Message& m) {
    return std::any_of(m.parts.cbegin(), m.parts.cend(),
                       [](const ContentPart& p) { return p.type() != u"text"; });
}

constexpr int kMaximoDeContinuacoes = 4;
constexpr qsizetype kMaximoDoPlano = 32'000;

const QString kPedidoDeContinuacao = QStringLiteral(
    "Continue exatamente de onde parou, sem repetir nada do que já escreveu e sem recomeçar. Se "
    "estava escrevendo código ou arquivo, siga do caractere seguinte.");

OutMessage mensagemSemAnexos(const QString& papel, const QString& texto) {
    OutMessage o;
    o.role = papel;
    o.content = texto;
    return o;
}

// The refusal texts of state errors are written for people: stored as they are.
QString erroParaGravar(std::exception_ptr erro) {
    try {
        std::rethrow_exception(erro);
    } catch (const ErroDeEstado& e) {
        return e.mensagem();
    } catch (...) {
        return fallback_motor::erroDoMotorParaGravar(erro);
    }
}

} // namespace

QCoro::Task<> MotorDoTurno::_responder(std::shared_ptr<Turno> t) {
    auto sessao = t->sessao;
    sessao->cortada = false;
    Message& m = *t->placeholder;
    std::shared_ptr<Message> viva(t, &m);

    // Any failure before a route streams fails the answer without a model call.
    auto falhou = [this, t, &m](std::exception_ptr erro) {
        RelatoAutomatico::contarFalhaDoChat(erro, std::nullopt, t->sessao->cancelada, t->conversa.origem);
        m.status = QString::fromLatin1(models::statusFalhou);
        m.error = erroParaGravar(erro);
        m.parts = app_state::combinarTextoEMidias(t->textoDaResposta, m.parts);
        Q_UNUSED(this)
    };
    try {
        co_await _prepararLugar(t);
    } catch (...) {
        falhou(std::current_exception());
    }
    QList<Message> armazenadas;
    if (m.status == QLatin1String(models::statusStreaming))
        armazenadas = co_await servicos::db().listMessages(t->conversa.id);

    bool terminou = false;
    while (m.status == QLatin1String(models::statusStreaming) && !terminou && !sessao->cancelada &&
           t->rota < t->rotas.size()) {
        try {
            co_await _montarPedidoDaRota(t, armazenadas);
        } catch (...) {
            falhou(std::current_exception());
            break;
        }
        int chamadas = 0;
        int continuacoes = 0;
        bool trocou = false;
        while (!terminou && !trocou) {
            std::exception_ptr erro;
            try {
                if (t->modoPlano && _anfitriao.sessaoDaConta().contaDasConversas() != t->contaEsperada)
                    throw ErroDeEstado(idioma::t(QStringLiteral("A conta mudou durante o envio.")));
                ++chamadas;
                co_await _escutar(t);
                if (t->textoDaResposta.trimmed().isEmpty() && !temMidia(*t->placeholder) &&
                    !sessao->cancelada)
                    throw LlmException(
                        QStringLiteral("resposta_vazia: o motor terminou sem escrever uma conclusão"));
                if (sessao->cortada && !sessao->cancelada && continuacoes < kMaximoDeContinuacoes) {
                    ++continuacoes;
                    depuracao::escrever(QStringLiteral("[continuar] resposta cortada no teto; emendando (") +
                                        QString::number(continuacoes) + QStringLiteral("/4)"));
                    sessao->cortada = false;
                    t->historico << mensagemSemAnexos(QStringLiteral("assistant"), t->textoDaResposta)
                                 << mensagemSemAnexos(QStringLiteral("user"), kPedidoDeContinuacao);
                    continue;
                }
                terminou = true;
            } catch (...) {
                erro = std::current_exception();
            }
            if (!erro) continue;
            std::optional<LlmException> falha;
            try {
                std::rethrow_exception(erro);
            } catch (const LlmException& x) {
                falha = x;
            } catch (...) {
            }
            if (!falha) {
                falhou(erro);
                break;
            }
            const DiagnosticoDoMotor diagnostico = fallback_motor::diagnosticarFalhaDoMotor(*falha);
            const bool repetir = diagnostico.tipo == TipoDeFalhaDoMotor::conexao &&
                                 t->textoDaResposta.isEmpty() && !sessao->cancelada;
            if (repetir) _anfitriao.sessaoDaConta().marcarFalhaDeRede();
            if (repetir && chamadas == 1) {
                depuracao::escrever(QStringLiteral("conexão caiu, tentando de novo: ") + falha->mensagem);
                continue;
            }
            // A refused request may mean the account session itself expired: no switch then.
            bool expirou = false;
            if (!sessao->cancelada)
                expirou =
                    co_await revalidarSessaoAposRecusaDoChat(*falha, t->perfil.baseUrl, t->chave, t->perfil);
            if (expirou) {
                falhou(std::make_exception_ptr(LlmException(
                    QStringLiteral("sessao_expirada: ") +
                        atendimento_textos::textoAtendimento(
                            QStringLiteral("Entre novamente na sua conta Lumora."), Idioma::codigo()),
                    falha->status, falha->tipo, falha->detalhes)));
                break;
            }
            const bool haProxima = t->rota + 1 < t->rotas.size();
            if (t->fallbackAutomatico && fallback_motor::permiteTrocaAutomaticaPorCredito(*falha) &&
                haProxima && !sessao->cancelada) {
                const RotaDeMotor atual = t->rotas[t->rota];
                const RotaDeMotor proxima = t->rotas[t->rota + 1];
                co_await _registrarTrocaDeMotor(atual, viva, diagnostico.dica, proxima, sessao);
                if (!t->textoDaResposta.isEmpty() && !t->textoDaResposta.endsWith(QLatin1Char('\n')))
                    t->textoDaResposta += QStringLiteral("\n\n");
                m.parts = app_state::combinarTextoEMidias(t->textoDaResposta, m.parts);
                t->textoDoRaciocinio +=
                    QStringLiteral("\n↪ ") +
                    idioma::t(QStringLiteral("Continuando automaticamente com outro motor")) +
                    QStringLiteral(": ") + atual.modelo + QStringLiteral(" → ") + proxima.modelo +
                    QStringLiteral(".\n");
                m.reasoning = t->textoDoRaciocinio;
                t->ultimaFalha = *falha;
                ++t->rota;
                trocou = true;
                continue;
            }
            falhou(erro);
            break;
        }
        if (!trocou) break;
    }
    if (m.status == QLatin1String(models::statusStreaming)) {
        m.status = QString::fromLatin1(sessao->cancelada ? models::statusCancelada : models::statusConcluida);
        m.parts = app_state::combinarTextoEMidias(t->textoDaResposta, m.parts);
    }
    co_await _fecharResposta(t);
}

QCoro::Task<> MotorDoTurno::_fecharResposta(std::shared_ptr<Turno> t) {
    auto sessao = t->sessao;
    Message& m = *t->placeholder;
    sessao->paint.reset();
    if (auto assinatura = std::exchange(sessao->assinatura, nullptr))
        co_await falha_de_sync::cancelarEmSilencio(assinatura.get());
    sessao->fimDaResposta.reset();

    if (m.status == QLatin1String(models::statusStreaming)) {
        m.status = QString::fromLatin1(sessao->cancelada ? models::statusCancelada : models::statusConcluida);
        m.parts = app_state::combinarTextoEMidias(t->textoDaResposta, m.parts);
    }
    m.reasoning = t->textoDoRaciocinio;
    const bool concluida = m.status == QLatin1String(models::statusConcluida);
    // Blank or not, told at its first visible character: trimming a long answer copied it whole.
    const bool semTexto = std::all_of(t->textoDaResposta.cbegin(), t->textoDaResposta.cend(),
                                      [](QChar c) { return c.isSpace(); });
    if (concluida && semTexto && m.acoes.isEmpty() && !temMidia(m)) {
        QString erro = QStringLiteral("resposta_vazia: o modelo terminou sem escrever nada");
        if (!t->textoDoRaciocinio.isEmpty())
            erro += QStringLiteral(" (gastou ") + QString::number(t->textoDoRaciocinio.size()) +
                    QStringLiteral(" caracteres raciocinando antes)");
        erro += QStringLiteral(" — modelo ") + m.model;
        m.status = QString::fromLatin1(models::statusFalhou);
        m.error = erro;
    }
    // The plan a plan-mode turn wrote travels with the answer as a draft.
    if (t->modoPlano && m.status == QLatin1String(models::statusConcluida) && !m.text().isEmpty()) {
        const QString plano = m.text();
        if (plano.size() <= kMaximoDoPlano) {
            QList<ContentPart> partes = m.parts;
            partes << ContentPart::metadado(
                json::texto(Json{{"texto", json::js(plano)}, {"estado", "rascunho"}}),
                QStringLiteral("plano"));
            m.parts = partes;
        } else {
            m.status = QString::fromLatin1(models::statusFalhou);
            m.error =
                idioma::t(QStringLiteral("O plano excedeu 32 mil caracteres. Peça uma versão mais curta."));
        }
    }

    // Safe mode's area is promoted into the real project or kept for resumption.
    const app_state::FimDaAreaDoTurno area = co_await _fecharAreaDoTurno(t);

    if (m.execucao) {
        const qint64 agora = app_state::nowMs();
        ExecucaoDaTarefa& r = *m.execucao;
        // What the turn changed stays reviewable and undoable from the answer.
        if (t->checkpoint) r.definir("checkpoint", t->checkpoint->paraJson());
        const bool promocaoEsperada = t->areaIsolada && r.origemRetomadaId().value_or(QString()).isEmpty();
        const bool soContinua = m.status == QLatin1String(models::statusConcluida) &&
                                r.etapa() == u"aguardando_continuacao" && m.acoes.isEmpty() &&
                                r.toJson().value("diario", Json::array()).empty();
        if (soContinua) {
            r.definir("pendencias", Json::array());
            r.definir("comprovante", nullptr);
            r.definir("retomada_disponivel", true);
            r.definir("ponto_seguro", "");
            r.definir("atualizada_em", agora);
        } else if (m.status == QLatin1String(models::statusConcluida)) {
            const AuditoriaDaTarefa a = ConclusaoDeterministica::finalizar(
                r, m.acoes, agora, area.aplicados, promocaoEsperada, area.nota, t->ferramentasOferecidas,
                area.resolvida);
            if (a.pendencias.isEmpty()) {
                r.definir("retomada_disponivel", r.etapa() == u"transferida");
                r.definir("ponto_seguro", "");
            } else {
                m.status = QString::fromLatin1(models::statusBloqueada);
                m.error = QStringLiteral("verificacao_pendente: ") + a.pendencias.join(QStringLiteral(" | "));
                r.definir("retomada_disponivel", true);
            }
        } else {
            const QString erro = m.error.value_or(QString()).trimmed();
            const DiagnosticoDoMotor d = fallback_motor::diagnosticarFalhaDoMotor(LlmException(erro));
            const bool cancelada = m.status == QLatin1String(models::statusCancelada);
            const bool falhou = m.status == QLatin1String(models::statusFalhou);
            const QString etapa = cancelada ? QStringLiteral("cancelada")
                                  : falhou  ? QStringLiteral("falhou")
                                            : QStringLiteral("bloqueada");
            QStringList pendencias;
            if (!erro.isEmpty())
                pendencias << erro;
            else if (cancelada)
                pendencias << QStringLiteral("A tarefa foi interrompida antes da conclusão.");
            Json lista = Json::array();
            for (const QString& p : pendencias)
                lista.push_back(json::js(p));
            r.definir("etapa", json::js(etapa));
            // A kept area can always be resumed from; its safe point names the area.
            r.definir("retomada_disponivel", t->areaIsolada || (falhou && d.recuperavel));
            if (!t->areaIsolada) r.definir("ponto_seguro", "");
            r.definir("pendencias", lista);
            r.definir("atualizada_em", agora);
            ConclusaoDeterministica::registrarEncerramento(
                r, agora, etapa, falhou ? pendencias : QStringList{}, pendencias, area.resolvida);
        }
        // A resume that came back to the same block with nothing newly confirmed offers no
        // further resume.
        MissoesDoTurno::frearRetomadaRepetida(r);
        // An area the end of the turn kept for a resume the record no longer offers.
        if (t->areaIsolada && !area.resolvida && !r.retomadaDisponivel())
            MissoesDoTurno::soltarAreaDaRetomada(m.id);
    }
    sessao->respostaViva = m;
}

namespace app_state {

QCoro::Task<> gravarConversaDoTurno(Conversation& conversa) {
    if (const std::optional<Conversation> guardada = co_await servicos::db().getConversation(conversa.id)) {
        conversa.title = guardada->title;
        conversa.tituladaPorIa = guardada->tituladaPorIa;
    }
    co_await servicos::db().upsertConversation(conversa);
}

} // namespace app_state

QCoro::Task<> MotorDoTurno::_encerrarTurno(std::shared_ptr<Turno> t) {
    auto sessao = t->sessao;
    Message& m = *t->placeholder;
    // The conversation was deleted (or the owner changed) while the answer ran: only the
    // answer's final state is stored, the session ends.
    if (!_sessaoAindaEhDoTurno(*t)) {
        co_await _encerrarRespostaSemSessao(t);
        t->mensagemSalva = t->missaoSalva = t->conversaSalva = true;
        _sessoesDoTurno().encerrarEstadoVisual(sessao);
        sessao->finalizando = false;
        co_return;
    }

    if (!m.duracaoMs) m.duracaoMs = app_state::nowMs() - m.createdAt;
    co_await app_state::registrarMetricasDoTurno(m, sessao);
    // The consented evidence goes out on its own; the turn does not wait for it.
    if (m.execucao)
        assincrono::soltar(app_state::sincronizarEvidenciaCoding(_anfitriao.provedores(),
                                                                 _anfitriao.sessaoDaConta().contaConectada(), m,
                                                                 t->modelo, t->perfil, sessao->rodadas),
                           QStringLiteral("[metricas-coding]"));
    m.updatedAt = app_state::nowMs();
    co_await _sessoesDoTurno().persistirMensagemAgora(sessao, m);
    t->mensagemSalva = true;
    // The project memory records the stored answer. Not a parallel area's, nor safe mode's:
    // their work is not in the project until it is integrated, and safe mode promises the
    // real folder stays untouched until then. The turn does not wait for it.
    if (t->sessaoMemoria && !t->areaParalela && !t->areaIsolada)
        assincrono::soltar(app_state::concluirMemoriaDoTurno(t->sessaoMemoria, m), QStringLiteral("[memoria-projeto] "));
    // The answer's duration teaches the queue's estimates (a read of the conversation and a
    // write of the settings file); a failure there never ends the turn. Without a mission it
    // waits until the screen has the finished answer; a mission's turn records it before the
    // mission's cycle closes, which the sample looks at.
    const auto registrarDuracao = [t, &m]() -> QCoro::Task<> {
        try {
            const std::optional<Message> resposta = m;
            co_await FilasDePrompts::registrarDuracaoDaFila(t->conversa, resposta, t->geracaoDaFila);
        } catch (const std::exception& e) {
            depuracao::escrever(QStringLiteral("[fila] não registrei a duração da resposta: ") +
                                QString::fromUtf8(e.what()));
        }
    };
    if (t->temMissao) co_await registrarDuracao();
    if (!m.execucao || m.execucao->etapa() != u"aguardando_continuacao") {
        EventoLumora evento;
        evento.tipo = m.status == QLatin1String(models::statusConcluida)   ? TipoEventoLumora::tarefaConcluida
                      : m.status == QLatin1String(models::statusCancelada) ? TipoEventoLumora::cancelamento
                                                                           : TipoEventoLumora::tarefaFalhou;
        evento.conversaId = t->conversa.id;
        // The project as its name: a hook filtered by project sees how the turn ended.
        evento.projetoId = t->conversa.projeto;
        evento.dados = Json{{"status", json::js(m.status)},
                            {"ferramentas", m.acoes.size()},
                            {"duracao_ms", m.duracaoMs.value_or(0)}};
        evento.quando = app_state::nowMs();
        // Not waited for: the outcomes of the hooks are nobody's business here.
        assincrono::soltar(
            [](Zona zona, EventoLumora e) -> QCoro::Task<> {
                co_await servicos::eventosLumora().emitir(std::move(zona), std::move(e));
            }(t->zona, std::move(evento)),
            QStringLiteral("[eventos] "));
    }
    _anfitriao.conversaAberta().substituirMensagem(m);

    if (t->temMissao) co_await _fecharCicloDaMissao(t);

    t->conversa.updatedAt = app_state::nowMs();
    co_await app_state::gravarConversaDoTurno(t->conversa);
    t->conversaSalva = true;

    sessao->respostaViva = m;
    _sessoesDoTurno().encerrarEstadoVisual(sessao);
    Q_EMIT mudou();
    if (!t->temMissao) co_await registrarDuracao();
    // The local copy of the conversation gets the answer as it ended.
    co_await _anfitriao.envio().arquivarLocalmente(t->conversa);
    // A plan turn's draft goes to the account too; a failure leaves the draft here only.
    if (t->modoPlano && PlanoDoTurno::daMensagem(m))
        assincrono::soltar(
            [](PlanoDaConversa* plano, QString id) -> QCoro::Task<> {
                try {
                    co_await plano->sincronizarMetadadosDePlano(id);
                } catch (...) {
                }
            }(&_anfitriao.plano(), t->conversa.id),
            QStringLiteral("[plano] metadados: "));

    if (m.status != QLatin1String(models::statusConcluida)) {
        // A failure stops the queue only with stop-on-error; any other end always does.
        const bool falhou = m.status == QLatin1String(models::statusFalhou) ||
                            m.status == QLatin1String(models::statusBloqueada);
        _anfitriao.envio().pausarFila(t->conversa.id,
                                      falhou ? MotivoDaParada::falhou : MotivoDaParada::interrompida,
                                      m.error.value_or(QString()));
    }

    if (!_sessoesDoTurno().algoAndando()) co_await servicos::notificacoes().pararServico();

    const bool comTexto = m.status == QLatin1String(models::statusConcluida) && !m.text().isEmpty();
    Store& store = servicos::store();
    if (comTexto && store.preferenciasCarregadas()) {
        if (store.somAoTerminar())
            assincrono::soltar(servicos::notificacoes().tocarSom(), QStringLiteral("[som] "));
        if (store.vibrarAoTerminar())
            assincrono::soltar(servicos::notificacoes().vibrar(), QStringLiteral("[som] "));
    }
    // A notice only for an answer that finished while the app was in the background.
    if (comTexto && !t->conversa.segundoPlano && !_anfitriao.emPrimeiroPlano()) {
        const QString titulo = t->conversa.title.size() <= 34
                                   ? t->conversa.title
                                   : t->conversa.title.left(34) + QStringLiteral("...");
        Notificacoes& avisos = servicos::notificacoes();
        assincrono::soltar(
            avisos.avisar(
                m.text(), _anfitriao.provedores().rotuloDoModelo(m.model) + QStringLiteral(" — ") + titulo,
                Notificacoes::idDaConversa(t->conversa.id), avisos.remetenteDaResposta(m.model, t->perfil)),
            QStringLiteral("[notificacoes] "));
    }

    co_await _anfitriao.lista().recarregarConversas();
    Q_EMIT mudou();
    _acompanharRespostaConcluida(*t, m);
    sessao->finalizando = false;
    // What the answer's turn read, parsed and built is freed by now.
    if (!_sessoesDoTurno().algoAndando()) memoria_livre::devolver();
}
