/*
 * Runs one chat turn as a single stream of events, asking the model again until a reply can stand
 * as final. chatComFerramentas picks a path: with tools, each round's calls are executed and their
 * results join a working history for the next request; without them, the reply is passed through
 * and asked for again only in special cases. Both paths send requests through pedidoDaVolta and
 * keep time, usage and recovery counts in a Contas. Text goes out as it arrives, so a reply
 * rejected later is withdrawn by its length. Each round's own "done" is held back, and a turn that
 * finishes normally closes with one carrying the summed usage.
 */
#include "llm/transport_laco.h"

#include "core/base/atividade.h"
#include "core/base/depuracao.h"
#include "core/base/relogio.h"
#include "core/checkpoints/checkpoint.h"
#include "core/portas/orcamento_ciclo_ferramentas.h"
#include "core/texto/contexto_interno.h"
#include "core/texto/idioma.h"
#include "core/texto/texto_traduzivel.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <cmath>

using namespace Qt::StringLiterals;

namespace transport {

namespace {

// Eight minutes, used when the entry gives no positive cycle duration.
constexpr qint64 kCicloPadraoMs = 480'000;
// A recovery note lists only this many of the latest results, which bounds its size in a long
// turn.
constexpr int kUltimosResultadosNaRecuperacao = 48;
// Texts over twice this length (512) enter the progress signature by their first and last 256
// characters only.
constexpr qsizetype kAssinaturaMetade = 256;
// The three limits work together: a single result above 12,288 is always shortened to 4,096, and
// those between the two sizes are shortened only while the total stays above 49,152.
constexpr qsizetype kResultadoCompactado = 4'096;
constexpr qsizetype kResultadoGrande = 12'288;
constexpr qsizetype kTotalDeResultados = 49'152;

// Plain literals are sent as written; the ones wrapped in TEXTO_TRADUZIVEL pass through idioma::t
// where they are used.
const char16_t kConferindoAntesDeEncerrar[] = u"\n🔎 Conferindo o que foi concluído antes de encerrar…\n";
const char16_t kConferindoSeTerminou[] = u"\n🔎 Conferindo se a tarefa realmente terminou…\n";
const char16_t kNaoConsegui[] =
    TEXTO_TRADUZIVEL(u"Não consegui concluir mesmo depois de revisar as falhas automaticamente. O que "
                     u"deu certo foi preservado; confira abaixo o que ainda ficou pendente.");
const char16_t kParouSemExecutar[] =
    TEXTO_TRADUZIVEL(u"O modelo parou sem executar. Toque em Continuar para tentar novamente.");
const char16_t kRevendo[] = TEXTO_TRADUZIVEL(u"Revendo o que falhou e continuando automaticamente…");

// These reasons are spliced into the middle of a sentence, after "o ciclo " and before a
// semicolon, so they start in lower case and carry no final punctuation.
const char16_t kMotivoSemTempo[] = u"não tem tempo suficiente para outra rodada de ações";
const char16_t kMotivoSemProgresso[] = u"repetiu as mesmas ferramentas sem resultado novo";
const char16_t kMotivoTeto[] = u"atingiu o teto seguro";

// Goes back to the model as the output of a refused call, while kNotaRedirecionar is the note that
// announces the block beforehand.
const char16_t kTextoValidacaoTemporaria[] =
    u"ERRO: a verificacao temporaria entrou em repeticao e foi interrompida. Nao altere nem execute outro "
    u"script em .lumora/tmp para contornar este bloqueio. Use validar_projeto, o runtime real do projeto ou "
    u"a "
    u"verificacao no navegador.";
// The "duas rodadas" in the text matches the threshold on voltasTemporarias; change the two
// together.
const char16_t kNotaRedirecionar[] =
    u"A validacao temporaria ja consumiu duas rodadas sem alterar o arquivo pedido pela pessoa. Nao edite "
    u"nem "
    u"execute novamente esse validador. Use validar_projeto e o runtime declarado pelo projeto; para HTML, "
    u"use "
    u"a verificacao no navegador. Se o projeto nao tiver validador nativo, remova o temporario e relate "
    u"objetivamente a verificacao que foi possivel fazer, sem fabricar novas rodadas.";
const char16_t kNotaAcaoAnunciada[] =
    u"A pessoa já pediu para proceder. Você apenas anunciou o plano e encerrou sem executar. Execute agora a "
    u"ação autorizada com as ferramentas disponíveis, respeitando as permissões e os limites do projeto. Não "
    u"apenas anuncie outro plano e não invente resultado.";

// fromUtf16 without a length reads up to the terminating zero, so it must be given whole literals
// such as those above.
QString s(const char16_t* texto) {
    return QString::fromUtf16(texto);
}

OutMessage mensagem(const QString& role, const QString& conteudo) {
    OutMessage m;
    m.role = role;
    m.content = conteudo;
    return m;
}

// Notes travel with the role "user" but inside an internal-context block, so that compaction can
// tell them from what the person wrote when it looks for the start of the current turn.
OutMessage notaInterna(const QString& texto, const QString& tipo) {
    return mensagem(QStringLiteral("user"), contexto_interno::blocoDeContextoInterno(texto, tipo));
}

// A refusal keeps the id and name of the call, so that every call of the round still gets its
// reply in the tool message.
RespostaFerramenta recusada(const PedidoFerramenta& p, const QString& saida, const QString& rotulo) {
    RespostaFerramenta r;
    r.id = p.id;
    r.nome = p.nome;
    r.ok = false;
    r.saida = saida;
    r.rotulo = rotulo;
    return r;
}

// The block on temporary validators applies to these tools only; calls with other names may still
// touch the temporary folder.
bool ferramentaQueAlteraOuExecuta(const QString& nome) {
    static const QSet<QString> nomes{QStringLiteral("escrever_arquivo"), QStringLiteral("editar_arquivo"),
                                     QStringLiteral("aplicar_patch"), QStringLiteral("rodar_comando"),
                                     QStringLiteral("rodar_em_segundo_plano")};
    return nomes.contains(nome);
}

// Looks through nested arrays and object values, not object keys. Case and slashes are evened out
// first, so ".LUMORA\tmp\a.py" matches as ".lumora/tmp/a.py"; a sibling such as ".lumora/tmpx"
// does not, because the folder name must be followed by a slash or end the text.
bool textoUsaTemporario(const Json& v) {
    if (v.is_string()) {
        QString t = json::qs(v).toLower();
        t.replace(u'\\', u'/');
        return t.contains(u".lumora/tmp/") || t.endsWith(u".lumora/tmp");
    }
    if (v.is_array() || v.is_object()) {
        for (const Json& x : v)
            if (textoUsaTemporario(x)) return true;
    }
    return false;
}

// The counters of one run that the closing "done" reports.
struct Contas {
    explicit Contas(const EntradaDoLaco& e)
        : orcamento(e.duracaoDoCicloMs > 0 ? e.duracaoDoCicloMs : kCicloPadraoMs, e.orcamentoDaMissaoMs),
          inicioMs(relogio::agoraMs()) {}

    OrcamentoCicloFerramentas orcamento;
    qint64 inicioMs;
    // Counts rounds whose stream ran to its end; zero also tells limiteDaVoltaMs that this is the
    // first one.
    int pedidos = 0;
    int recuperacoes = 0;
    int compactados = 0;
    qint64 caracteresCompactados = 0;
    std::optional<Json> uso;

    qint64 decorrido() const { return relogio::agoraMs() - inicioMs; }
    qint64 restante() const { return orcamento.restanteMs(decorrido()); }

    // No room for a round: the "before the round" text, of kind "checkpoint_tempo" in a mission.
    LlmException semJanela() const {
        // The kind is set only when there is a mission budget; otherwise the exception carries
        // just the message.
        std::optional<QString> tipo;
        if (orcamento.orcamentoDaMissaoMs()) tipo = s(kTipoCheckpointTempo);
        return LlmException(orcamento.mensagem(true), std::nullopt, tipo);
    }

    // The recovery is counted even when nothing was long enough to shorten, because callers use
    // this counter to allow a single retry per run.
    void compactar(QList<OutMessage>& historico) {
        Compactacao c = compactarResultadosAntigosDeFerramentasParaTeste(historico);
        historico = std::move(c.historico);
        compactados += c.resultados;
        caracteresCompactados += c.caracteres;
        ++recuperacoes;
    }

    // Starts from the usage summed over the rounds, or from an empty object when none was
    // reported, and adds the recovery and compaction counters only when they are above zero.
    Json usoFinal() const {
        Json u = uso && uso->is_object() ? *uso : Json::object();
        u["lumora_rodadas"] = pedidos;
        if (recuperacoes > 0) u["lumora_recuperacoes_truncamento"] = recuperacoes;
        if (compactados > 0) u["lumora_resultados_compactados"] = compactados;
        if (caracteresCompactados > 0) u["lumora_caracteres_compactados"] = caracteresCompactados;
        return u;
    }
    // Marks a turn that had to act and stopped without doing so.
    Json usoAguardandoAcao() const {
        Json u = usoFinal();
        u["lumora_aguardando_acao"] = true;
        return u;
    }
};

// The request of one round: redacted history and system text; with a time limit, a
// child of the turn's cancellation handle that the limit (or the end) fires.
QCoro::AsyncGenerator<LlmEvent> pedidoDaVolta(const EntradaDoLaco& e, const QList<OutMessage>& trabalho,
                                              bool comFerramentas, std::optional<qint64> limiteMs,
                                              const OrcamentoCicloFerramentas& orcamento) {
    // Redaction works on what is sent; the working history keeps the original text and is redacted
    // again on each round.
    QList<OutMessage> enviado = e.redigirHistorico ? e.redigirHistorico(trabalho) : trabalho;
    std::optional<QString> sistema = e.system;
    if (e.system && e.redigirSistema) sistema = e.redigirSistema(*e.system);
    ChatOptions opcoes = e.options;
    QList<FerramentaSpec> ferramentas;
    if (comFerramentas) ferramentas = e.ferramentas;
    // Without a limit the request uses the turn's own cancellation handle, already in the copied
    // options.
    if (!limiteMs)
        return e.transport->chat(e.apiKey, std::move(enviado), e.model, std::move(opcoes), e.profile,
                                 std::move(ferramentas), std::move(sistema), e.temperature);
    // The limit cancels this child handle, so running out of time ends this request without firing
    // the turn's handle itself.
    auto cancelamento = CancelamentoDaResposta::criar(e.options.cancelamento);
    opcoes.cancelamento = cancelamento;
    auto fonte = e.transport->chat(e.apiKey, std::move(enviado), e.model, std::move(opcoes), e.profile,
                                   std::move(ferramentas), std::move(sistema), e.temperature);
    // This function is no coroutine and returns before the stream is consumed, so the message is
    // built now and captured by value; the lambda must not hold a reference to the budget.
    const QString texto = orcamento.mensagem();
    return orcamento_ciclo_ferramentas::comLimiteAbsoluto(
        std::move(fonte), *limiteMs, [cancelamento] { cancelamento->cancelar(); },
        [texto] { return std::make_exception_ptr(LlmException(texto)); });
}

QStringList linhasDeResultados(const QList<RespostaFerramenta>& resultados) {
    QStringList linhas;
    // With 60 results the list starts at index 12; with 48 or fewer the max keeps it at 0.
    const qsizetype de = std::max<qsizetype>(0, resultados.size() - kUltimosResultadosNaRecuperacao);
    for (qsizetype i = de; i < resultados.size(); ++i) {
        const RespostaFerramenta& r = resultados[i];
        linhas << u"- " + (r.ok ? QStringLiteral("SUCESSO") : QStringLiteral("FALHA")) + u" " + r.nome +
                      u": " + contexto_interno::resumirSaidaInterna(r.saida);
    }
    return linhas;
}

OutMessage assistente(const QString& texto, QList<PedidoFerramenta> pedidos = {}, QList<Json> blocos = {}) {
    OutMessage m = mensagem(QStringLiteral("assistant"), texto);
    m.pedidos = std::move(pedidos);
    m.blocos = std::move(blocos);
    return m;
}

// ---------------------------------------------------------------------------
// Tool path

QCoro::AsyncGenerator<LlmEvent> caminhoDeFerramentas(EntradaDoLaco e) {
    // The entry is taken by value because the coroutine's frame must own it between suspensions.
    // Each pass of the loop is one model request, and it ends in one of three ways: calls executed
    // and another pass, a reply sent back with a note, or the end of the stream.
    Contas l(e);
    const bool comMissao = e.orcamentoDaMissaoMs.has_value();
    // The history as it was received. The closing report is built from it plus a list of results,
    // leaving out the assistant and tool messages gathered in `trabalho`.
    const QList<OutMessage> dado = e.historico;
    QList<OutMessage> trabalho = e.historico;
    // Results of all rounds, refusals included; they feed the audit and the closing report.
    QList<RespostaFerramenta> resultados;
    // Two failure counts of different strictness: this one needs the same arguments and leads to a
    // refusal, while the one by approach groups variations of a command and only adds a warning.
    QHash<QString, int> falhasPorChamada;
    QHash<QString, int> falhasPorAbordagem;
    // Never emptied during the run, so going back to an earlier call that gives its earlier result
    // does not count as progress.
    QSet<QString> assinaturasDeProgresso;
    int voltasExecutadas = 0;
    int semProgresso = 0;
    int voltasTemporarias = 0;
    int rodadasDeAuditoria = 0;
    bool redirecionado = false;
    bool cutucado = false;
    // Once set, requests offer no tools and the next reply ends the turn, whatever it contains.
    bool auditoriaFinal = false;

    for (;;) {
        atividade::marcar(QStringLiteral("laco"));
        QList<PedidoFerramenta> chamadas;
        QList<Json> blocos;
        QString texto;

        std::optional<qint64> janela;
        if (auditoriaFinal && !comMissao) {
            // Outside a mission the closing report may use whatever time is left, even less than a
            // normal round would need.
            if (const qint64 r = l.restante(); r > 0) janela = r;
        } else {
            // In a mission even the closing report must get a window from the budget.
            janela = l.orcamento.limiteDaVoltaMs(l.decorrido(), l.pedidos == 0);
        }
        if (!janela && !auditoriaFinal && !comMissao && !resultados.isEmpty()) {
            // Too little time for a full round but some for a closing report.
            if (const qint64 r = l.restante(); r > 0) {
                // Needs at least one result, since there would otherwise be nothing to report; in
                // that case, and in a mission, the missing window ends the turn with an exception
                // below.
                trabalho = historicoDeRecuperacaoParaTeste(dado, resultados, 0, true, s(kMotivoSemTempo));
                co_yield LlmEvent::reasoning(s(kConferindoAntesDeEncerrar));
                auditoriaFinal = true;
                janela = r;
            }
        }
        if (!janela) throw l.semJanela();
        // The window only decides whether the round may start; the request itself is bounded by
        // what is left of the absolute duration.
        const qint64 limite = l.orcamento.duracaoAbsolutaMs() - l.decorrido();
        if (limite <= 0) throw l.semJanela();

        {
            // The inner scope destroys the stream before the tools run, so a slow tool does not
            // keep a finished request alive.
            auto fluxo = pedidoDaVolta(e, trabalho, !auditoriaFinal, limite, l.orcamento);
            QCORO_FOREACH(LlmEvent & ev, fluxo) {
                if (ev.tipo == TipoDeEvento::ferramentas) {
                    // Calls from several events add up, while the blocks are those of the last
                    // such event.
                    chamadas += ev.pedidos;
                    blocos = ev.blocos;
                } else if (ev.tipo == TipoDeEvento::delta) {
                    // The text is shown at once and also kept, because its length is needed if the
                    // reply has to be withdrawn.
                    texto += ev.text;
                    co_yield std::move(ev);
                } else if (ev.tipo == TipoDeEvento::fim) {
                    // The round's "done" stops here: passing it on would tell the listener that
                    // the turn is over while more rounds may follow.
                    l.uso = somarUsoParaTeste(l.uso, ev.usage);
                } else if (ev.tipo == TipoDeEvento::erro) {
                    // An error event ends the turn with no "done" after it.
                    co_yield std::move(ev);
                    co_return;
                } else {
                    co_yield std::move(ev);
                }
            }
        }
        ++l.pedidos;

        if (!chamadas.isEmpty()) {
            if (auditoriaFinal) {
                // New calls in the closing report are not run.
                co_yield LlmEvent::delta(idioma::t(s(kNaoConsegui)));
                co_yield LlmEvent::done(l.usoFinal());
                co_return;
            }
            // A maxSemProgresso below 1 turns the check for stalled rounds off.
            const bool semAvanco = e.maxSemProgresso >= 1 && semProgresso >= e.maxSemProgresso;
            // The limit is tested before running, so the calls just received are dropped: with
            // maxVoltas at 3, a fourth round that asks for tools leads to the closing report
            // instead.
            if (semAvanco || voltasExecutadas >= e.maxVoltas) {
                co_yield LlmEvent::reasoning(s(kConferindoAntesDeEncerrar));
                trabalho = historicoDeRecuperacaoParaTeste(
                    dado, resultados, 0, true, semAvanco ? s(kMotivoSemProgresso) : s(kMotivoTeto));
                auditoriaFinal = true;
                if (semAvanco) semProgresso = 0;
                continue;
            }

            co_yield LlmEvent::ferramentas(chamadas, blocos);
            // The assistant message with its calls must come before the tool message that answers
            // them, so it is added before anything runs.
            trabalho << assistente(texto, chamadas, blocos);
            bool progresso = false;
            QList<RespostaFerramenta> daVolta;
            for (const PedidoFerramenta& chamada : std::as_const(chamadas)) {
                // Checked between calls: a tool already running is not interrupted here, but the
                // ones after it do not start once time is up.
                if (l.restante() <= 0) throw LlmException(l.orcamento.mensagem());
                const QString assinatura = assinaturaDoPedido(chamada);
                const bool temporario = usaArtefatoTemporarioParaTeste(chamada);
                RespostaFerramenta r;
                if (redirecionado && temporario && ferramentaQueAlteraOuExecuta(chamada.nome)) {
                    r = recusada(chamada, s(kTextoValidacaoTemporaria),
                                 QStringLiteral("Validação temporária interrompida"));
                } else if (falhasPorChamada.value(assinatura) >= 2) {
                    // Two failures of the exact call block the third. The refusal counts as a
                    // failure too, and only a success would clear the count, so the call stays
                    // blocked until the turn ends.
                    r = recusada(
                        chamada,
                        u"ERRO: esta mesma chamada de " + chamada.nome +
                            u" ja falhou duas vezes. Nao a repita com os mesmos argumentos. Releia o "
                            u"erro anterior e corrija os argumentos ou use outra verificacao segura.",
                        u"Repetição bloqueada: " + chamada.nome);
                } else {
                    std::exception_ptr falha;
                    try {
                        r = co_await e.executar(chamada);
                    } catch (const CheckpointRuntimeIncompleto&) {
                        // This exception has to end the turn; caught below, it would become an
                        // ordinary tool failure for the model to work around.
                        throw;
                    } catch (...) {
                        // Any other exception turns into a failed result, so the model can read
                        // the error and try something else.
                        falha = std::current_exception();
                    }
                    if (falha)
                        r = recusada(chamada,
                                     u"Erro ao executar " + chamada.nome + u": " +
                                         depuracao::textoDoErro(falha),
                                     u"Falhou: " + chamada.nome);
                }

                if (r.ok) {
                    // A success clears its own call and the counts of all approaches, since those
                    // count failures in a row. If a command fails, a file is then read and the
                    // command fails again, its approach is back at 1 but its exact call is at 2.
                    falhasPorChamada.remove(assinatura);
                    falhasPorAbordagem.clear();
                } else {
                    ++falhasPorChamada[assinatura];
                    const int vezes = ++falhasPorAbordagem[abordagemDoPedido(chamada)];
                    if (vezes >= 2)
                        r = r.comNota(
                            u"[ATENÇÃO: esta mesma abordagem já falhou " + QString::number(vezes) +
                            u" vezes seguidas. NÃO tente de novo com outra variação do mesmo comando. "
                            u"Mude de estratégia (outra ferramenta, outro caminho) ou explique a "
                            u"limitação à pessoa e encerre a resposta.]");
                }
                daVolta << r;
                resultados << r;
                if (r.ok) {
                    // The mark joins the call with its result: repeating a command that now prints
                    // something else is progress, the same output again is not. Marks from the
                    // temporary folder are stored but never count.
                    const QString marca = assinaturaDoProgresso(chamada, r);
                    if (!assinaturasDeProgresso.contains(marca)) {
                        assinaturasDeProgresso.insert(marca);
                        if (!temporario) progresso = true;
                    }
                }
                // Must stay last, because it moves the result out after the lists and the progress
                // mark have used it.
                co_yield LlmEvent::acao(std::move(r));
            }
            // One message carries all replies of the round, in the order of the calls.
            OutMessage ferramenta = mensagem(QStringLiteral("tool"), QString());
            ferramenta.respostas = daVolta;
            trabalho << ferramenta;

            if (progresso) {
                redirecionado = false;
                voltasTemporarias = 0;
            } else if (std::any_of(daVolta.cbegin(), daVolta.cend(),
                                   [](const RespostaFerramenta& r) { return r.ok; })) {
                // Reached only when something succeeded without progress; a round where every call
                // failed leaves the temporary count as it is.
                const bool tocouTemporario =
                    std::any_of(chamadas.cbegin(), chamadas.cend(), usaArtefatoTemporarioParaTeste);
                // The counter rises only if a call touched the folder, thanks to the short
                // circuit. The second such round adds the note and starts the refusals, which last
                // until a round makes progress.
                if (tocouTemporario && ++voltasTemporarias >= 2 && !redirecionado) {
                    trabalho << notaInterna(s(kNotaRedirecionar),
                                            QStringLiteral("redirecionar_validacao_temporaria"));
                    redirecionado = true;
                }
            }
            semProgresso = progresso ? 0 : semProgresso + 1;
            ++voltasExecutadas;
            continue;
        }

        // A round without calls.
        if (marcadorDeTruncamentoParaTeste(texto)) {
            // Takes back the marker the listener has already seen.
            if (!texto.isEmpty()) co_yield LlmEvent::retirarTexto(texto.size());
            // One recovery per run: a second marker, or one in place of the closing report, ends
            // the turn with an exception.
            if (auditoriaFinal || l.recuperacoes >= 1) throw LlmException(QStringLiteral("resposta vazia"));
            l.compactar(trabalho);
            co_yield LlmEvent::reasoning(u"\n🔄 " + idioma::t(s(kRevendo)) + u"\n");
            continue;
        }

        if (e.exigeAcao && resultados.isEmpty()) {
            // The model was already told to act and still answered without a call, so the turn
            // stops here, whatever the reply says.
            if (cutucado) {
                if (!texto.isEmpty()) co_yield LlmEvent::retirarTexto(texto.size());
                co_yield LlmEvent::delta(idioma::t(s(kParouSemExecutar)));
                co_yield LlmEvent::done(l.usoAguardandoAcao());
                co_return;
            }
            if (!auditoriaFinal && anunciaAcaoParaTeste(texto)) {
                if (!texto.isEmpty()) co_yield LlmEvent::retirarTexto(texto.size());
                // Withdrawn from the listener but kept in the working history, because the note
                // that follows refers to this announcement.
                trabalho << assistente(texto);
                trabalho << notaInterna(s(kNotaAcaoAnunciada), QStringLiteral("executar_acao_anunciada"));
                cutucado = true;
                continue;
            }
        }

        QStringList pendencias;
        // The audit sees the results of the whole turn and returns what is still pending; an empty
        // list accepts the reply. It is skipped for the closing report, which could not run tools
        // to resolve anything.
        if (!auditoriaFinal && e.auditar) pendencias = e.auditar(resultados);
        // At most two replies are sent back; the third is accepted even with pending items, so the
        // audit cannot loop forever.
        if (pendencias.isEmpty() || rodadasDeAuditoria >= 2) {
            // An empty closing report would leave the person with nothing to read, so a fixed text
            // takes its place.
            if (auditoriaFinal && texto.trimmed().isEmpty())
                co_yield LlmEvent::delta(idioma::t(s(kNaoConsegui)));
            co_yield LlmEvent::done(l.usoFinal());
            co_return;
        }
        if (!texto.isEmpty()) co_yield LlmEvent::retirarTexto(texto.size());
        co_yield LlmEvent::reasoning(s(kConferindoSeTerminou));
        QStringList nota{
            QStringLiteral("A tarefa ainda não pode ser concluída. Resolva estas pendências usando as "
                           "ferramentas disponíveis:")};
        for (const QString& p : std::as_const(pendencias))
            nota << u"- " + p;
        nota << QStringLiteral("Depois confira novamente o resultado. Não diga que terminou antes disso.");
        trabalho << assistente(texto);
        trabalho << notaInterna(nota.join(u'\n'), QStringLiteral("auditoria_conclusao"));
        ++rodadasDeAuditoria;
    }
}

// ---------------------------------------------------------------------------
// Plain path: no tools to offer.

QCoro::AsyncGenerator<LlmEvent> caminhoSimples(EntradaDoLaco e) {
    // No tools are offered on this path, but the transport may report actions of its own, and
    // those count as having acted.
    Contas l(e);
    QList<OutMessage> trabalho = e.historico;
    // Held until the loop ends, since a truncated or merely announced reply leads to another
    // request; its `cortada` goes into the final "done".
    std::optional<LlmEvent> ultimoDone;
    bool cutucado = false;
    bool houveAcao = false;

    for (;;) {
        atividade::marcar(QStringLiteral("laco"));
        QString texto;
        // Only a turn that must act is held to the cycle's time.
        std::optional<qint64> janela;
        if (e.exigeAcao) {
            janela = l.orcamento.limiteDaVoltaMs(l.decorrido(), l.pedidos == 0);
            if (!janela) throw l.semJanela();
        }
        {
            auto fluxo = pedidoDaVolta(e, trabalho, false, janela, l.orcamento);
            QCORO_FOREACH(LlmEvent & ev, fluxo) {
                if (ev.tipo == TipoDeEvento::fim) {
                    l.uso = somarUsoParaTeste(l.uso, ev.usage);
                    ultimoDone = ev;
                    continue;
                }
                if (ev.tipo == TipoDeEvento::delta) texto += ev.text;
                if (ev.tipo == TipoDeEvento::acao) houveAcao = true;
                // Read before the move on the next line, after which the event's contents can no
                // longer be relied on.
                const bool erro = ev.tipo == TipoDeEvento::erro;
                co_yield std::move(ev);
                if (erro) co_return;
            }
        }
        ++l.pedidos;

        if (marcadorDeTruncamentoParaTeste(texto)) {
            if (!texto.isEmpty()) co_yield LlmEvent::retirarTexto(texto.size());
            if (l.recuperacoes >= 1) {
                // Here a second marker ends in an error event, whereas the tool path throws.
                co_yield LlmEvent::error(QStringLiteral("resposta vazia"));
                co_return;
            }
            l.compactar(trabalho);
            co_yield LlmEvent::reasoning(u"\n🔄 " + idioma::t(s(kRevendo)) + u"\n");
            continue;
        }
        if (!e.exigeAcao || houveAcao) break;
        // Before the nudge, only an announced action holds the turn back; after it, any reply
        // without an action goes on to the stop below.
        if (!cutucado && !anunciaAcaoParaTeste(texto)) break;

        if (!texto.isEmpty()) co_yield LlmEvent::retirarTexto(texto.size());
        // The nudge costs one more request and so respects maxVoltas: with a limit of 1, the first
        // announcement already ends as waiting for action.
        if (!cutucado && l.pedidos < e.maxVoltas) {
            trabalho << assistente(texto);
            trabalho << notaInterna(s(kNotaAcaoAnunciada), QStringLiteral("executar_acao_anunciada"));
            cutucado = true;
            continue;
        }
        co_yield LlmEvent::delta(idioma::t(s(kParouSemExecutar)));
        co_yield LlmEvent::done(l.usoAguardandoAcao());
        co_return;
    }

    // A transport that never said "done" leaves the stream without one.
    if (!ultimoDone) co_return;
    co_yield LlmEvent::done(l.usoFinal(), ultimoDone->cortada);
}

} // namespace

QCoro::AsyncGenerator<LlmEvent> chatComFerramentas(EntradaDoLaco entrada) {
    // The cast gives null for a transport that does not implement the tool interface, and the turn
    // then takes the plain path, as it does with an empty tool list or an unsupported model.
    const auto* vendedor = dynamic_cast<const TransporteDeFerramentas*>(entrada.transport.get());
    const bool comFerramentas = vendedor && !entrada.ferramentas.isEmpty() &&
                                vendedor->suportaFerramentas(entrada.profile, entrada.model);
    if (comFerramentas) return caminhoDeFerramentas(std::move(entrada));
    return caminhoSimples(std::move(entrada));
}

// ---------------------------------------------------------------------------
// Signatures and keys

QString assinaturaDoPedido(const PedidoFerramenta& pedido) {
    // Two calls are the same only when both the name and the serialised arguments match.
    return pedido.nome + u":" + json::texto(pedido.argumentos);
}

QString assinaturaDoProgresso(const PedidoFerramenta& pedido, const RespostaFerramenta& resposta) {
    // A diff describes the change better than the output, so it is preferred when present.
    const QString& texto = resposta.diff.isEmpty() ? resposta.saida : resposta.diff;
    // A 1,000-character text is reduced to its two ends before hashing; the full size, also in the
    // key, separates texts that share both ends but differ in length.
    QString guardado = texto;
    if (texto.size() > 2 * kAssinaturaMetade)
        guardado = texto.left(kAssinaturaMetade) + QChar(0) + texto.right(kAssinaturaMetade);
    return assinaturaDoPedido(pedido) + u":" + QString::number(texto.size()) + u":" +
           QString::number(qHash(guardado, 0), 16);
}

QString abordagemDoPedido(const PedidoFerramenta& pedido) {
    // Only commands have wrappers to see through; for other tools the approach is the exact call.
    if (pedido.nome != u"rodar_comando" && pedido.nome != u"rodar_em_segundo_plano")
        return assinaturaDoPedido(pedido);
    static const QSet<QString> envoltorios{
        u"cmd"_s,      u"cmd.exe"_s,    u"/c"_s,         u"/d"_s,
        u"/s"_s,       u"/k"_s,         u"powershell"_s, u"powershell.exe"_s,
        u"pwsh"_s,     u"-noprofile"_s, u"-nologo"_s,    u"-noninteractive"_s,
        u"-command"_s, u"-c"_s,         u"chcp"_s,       u"65001"_s,
        u">nul"_s,     u"&"_s,          u"&&"_s,         u";"_s,
        u"|"_s,        u"npx"_s,        u"-y"_s,         u"--yes"_s,
        u"start"_s,    u"/b"_s,         u"/wait"_s,      u"call"_s,
        u"sudo"_s,     u"env"_s,        u"nohup"_s,      u"exec"_s,
        u"bash"_s,     u"sh"_s,         u"-lc"_s};
    // Finds the first word that is neither a wrapper nor an assignment. `cmd /c "C:\Node\npm.cmd"
    // test` loses its quotes and case, skips "cmd" and "/c" and gives "comando:npm.cmd"; `npx -y
    // vitest run` gives "comando:vitest" whatever arguments follow.
    const Json* comando = json::campo(pedido.argumentos, "comando");
    QString t = comando ? json::formaDeTexto(*comando).toLower() : QString();
    for (QChar& c : t)
        if (c == u'"' || c == u'\'' || c == u'`') c = u' ';
    const QStringList palavras = t.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    for (const QString& p : palavras) {
        if (envoltorios.contains(p) || p.contains(u'=')) continue;
        // With no slash both searches give -1, and mid(0) keeps the whole word.
        const qsizetype barra = std::max(p.lastIndexOf(u'/'), p.lastIndexOf(u'\\'));
        return u"comando:" + p.mid(barra + 1);
    }
    // A command that is missing or made only of wrappers falls back to the exact call.
    return assinaturaDoPedido(pedido);
}

bool usaArtefatoTemporarioParaTeste(const PedidoFerramenta& pedido) {
    return textoUsaTemporario(pedido.argumentos);
}

// ---------------------------------------------------------------------------
// Recovery, compaction, usage

QList<OutMessage> historicoDeRecuperacaoParaTeste(const QList<OutMessage>& historico,
                                                  const QList<RespostaFerramenta>& resultados, int numero,
                                                  bool auditoriaFinal, const QString& motivo) {
    // The results are written out as text because the history passed in need not contain the tool
    // messages they came from.
    const QStringList linhas = linhasDeResultados(resultados);
    const QString lista =
        linhas.isEmpty() ? QStringLiteral("- nenhuma ferramenta terminou ainda") : linhas.join(u'\n');
    // `motivo` is used only in the closing text; the other instruction ignores it.
    const QString instrucao =
        auditoriaFinal
            ? u"Faça agora a auditoria final, sem chamar novas ferramentas. Diga objetivamente o que foi "
              u"concluído "
              u"com sucesso e o que ainda ficou pendente. As ferramentas foram encerradas somente porque o "
              u"ciclo " +
                  motivo +
                  u"; isso não significa falta de acesso ou permissão da pessoa. Nunca alegue essa limitação "
                  u"e "
                  u"nunca diga que terminou uma ação cuja ferramenta falhou."
            : QStringLiteral(
                  "Continue automaticamente do ponto em que parou. Releia as FALHAS, corrija a causa e use "
                  "uma alternativa segura quando a mesma chamada já tiver falhado. Antes de encerrar, "
                  "verifique/teste o resultado e entregue uma conclusão clara do que foi realmente feito.");
    // Works on a copy, so the caller's history stays unchanged.
    QList<OutMessage> r = historico;
    r << notaInterna(u"[NOTA INTERNA DE RECUPERAÇÃO " + QString::number(numero) +
                         u"]\nResultados preservados das ferramentas:\n" + lista +
                         u"\nInstrução operacional:\n" + instrucao,
                     QStringLiteral("recuperacao_ferramentas"));
    return r;
}

QString compactarResultadoAntigoParaTeste(const QString& texto) {
    // Control sequences go first, so the limit measures what will be sent; a short text also comes
    // back cleaned.
    const QString limpo = contexto_interno::limparControlesDeTerminal(texto);
    if (limpo.size() <= kResultadoCompactado) return limpo;
    const QString cabecalho = u"[Resultado antigo compactado pelo Lumora: " + QString::number(texto.size()) +
                              u" caracteres; início e fim preservados]\n";
    // The 3 is the length of the "\n…\n" separator. For a 20,000-character result the heading
    // takes 86, leaving 4,007: 3,005 for the start and 1,002 for the end, exactly 4,096 in total.
    const qsizetype espaco = kResultadoCompactado - cabecalho.size() - 3;
    const qsizetype inicio = espaco * 3 / 4;
    const qsizetype fim = espaco - inicio;
    return cabecalho + limpo.left(inicio) + u"\n…\n" + limpo.right(fim);
}

Compactacao compactarResultadosAntigosDeFerramentasParaTeste(const QList<OutMessage>& historico) {
    // Searches backwards for the last message the person wrote, skipping internal notes with the
    // same role. Results after it belong to the current turn and are left whole.
    qsizetype fronteira = -1;
    for (qsizetype i = historico.size() - 1; i >= 0; --i)
        if (historico[i].role == u"user" &&
            !contexto_interno::mensagemDeContextoInterno(historico[i].content)) {
            fronteira = i;
            break;
        }
    // Covers both no such message (-1) and one at the very start (0): neither has earlier results
    // to shorten.
    if (fronteira <= 0) return {0, historico, 0};

    struct Candidato {
        qsizetype mensagem;
        qsizetype resultado;
        qsizetype tamanho;
        bool escolhido = false;
    };
    QList<Candidato> candidatos;
    qint64 total = 0;
    for (qsizetype i = 0; i < fronteira; ++i) {
        if (historico[i].role != u"tool") continue;
        for (qsizetype j = 0; j < historico[i].respostas.size(); ++j) {
            const qsizetype n = historico[i].respostas[j].saida.size();
            candidatos.append({i, j, n});
            total += n;
        }
    }
    bool algum = false;
    for (Candidato& c : candidatos)
        if (c.tamanho > kResultadoGrande) {
            c.escolhido = algum = true;
            // The total is kept as if the result were already shortened: one of 20,000 lowers it
            // by 15,904.
            total += kResultadoCompactado - c.tamanho;
        }
    // Oldest first, and only as many as needed. Ten results of 6,000 make 60,000; each saves
    // 1,904, so six are shortened and the total stops at 48,576.
    for (Candidato& c : candidatos) {
        if (total <= kTotalDeResultados) break;
        // Up to 4,096 there is nothing to gain, since the shortening would return the text at its
        // own size.
        if (c.escolhido || c.tamanho <= kResultadoCompactado) continue;
        c.escolhido = algum = true;
        total += kResultadoCompactado - c.tamanho;
    }
    if (!algum) return {0, historico, 0};

    Compactacao r{0, historico, 0};
    for (const Candidato& c : std::as_const(candidatos)) {
        if (!c.escolhido) continue;
        RespostaFerramenta& resposta = r.historico[c.mensagem].respostas[c.resultado];
        const QString novo = compactarResultadoAntigoParaTeste(resposta.saida);
        r.caracteres += resposta.saida.size() - novo.size();
        resposta.saida = novo;
        // Attachments of a shortened result are dropped along with the cut text.
        resposta.imagens.clear();
        resposta.midias.clear();
        ++r.resultados;
    }
    return r;
}

std::optional<Json> somarUsoParaTeste(const std::optional<Json>& soma, const std::optional<Json>& uso) {
    // A round without a usage object leaves the sum as it was.
    if (!uso || !uso->is_object()) return soma;
    Json r = soma && soma->is_object() ? *soma : Json::object();
    for (auto it = uso->begin(); it != uso->end(); ++it) {
        // The context size describes one request and would mean nothing added up, so it is set
        // separately below from the latest usage.
        if (it.key() == "lumora_context_tokens") continue;
        auto atual = r.find(it.key());
        if (atual != r.end() && atual->is_number() && it->is_number()) {
            // Integers are added as integers so that token counts do not turn into decimals: 100
            // and then 150 give 250.
            if (atual->is_number_integer() && it->is_number_integer())
                *atual = atual->get<qint64>() + it->get<qint64>();
            else
                *atual = atual->get<double>() + it->get<double>();
        } else {
            // New keys and non-numeric values take the latest value.
            r[it.key()] = *it;
        }
    }
    // The first of these keys with a non-null value wins, so an explicit context size goes before
    // the prompt counts.
    const Json* contexto = nullptr;
    for (const char* chave : {"lumora_context_tokens", "prompt_tokens", "input_tokens", "promptTokenCount"})
        if (const Json* v = json::campo(*uso, chave); v && !v->is_null()) {
            contexto = v;
            break;
        }
    // A negative or non-numeric value leaves the context size of the earlier rounds in place.
    if (contexto && contexto->is_number() && contexto->get<double>() >= 0) {
        auto inteiro = [&](const char* chave) -> qint64 {
            const Json* v = json::campo(*uso, chave);
            return v && v->is_number() ? qint64(std::trunc(v->get<double>())) : 0;
        };
        qint64 tokens = contexto->is_number_integer() ? contexto->get<qint64>()
                                                      : qint64(std::trunc(contexto->get<double>()));
        // Cached tokens are reported beside input_tokens, so they are added to get the full
        // context: 1,200 plus 30,000 read and 500 created gives 31,700. An explicit context size
        // is taken as it is.
        if (json::campo(*uso, "input_tokens") && !json::campo(*uso, "lumora_context_tokens"))
            tokens += inteiro("cache_read_input_tokens") + inteiro("cache_creation_input_tokens");
        r["lumora_context_tokens"] = tokens;
    }
    return r;
}

bool marcadorDeTruncamentoParaTeste(const QString& texto) {
    // The markers have about thirty visible characters: a text with more is none of them,
    // whatever its white space, and a long answer is not copied whole to learn it.
    qsizetype visiveis = 0;
    for (const QChar c : texto)
        if (!c.isSpace() && ++visiveis > 40) return false;
    // The whole text must equal a marker once white space and case are evened out; an answer that
    // merely quotes one does not match.
    const QString t = texto.simplified().toLower();
    return t == u"[conversation history truncated]" || t == u"[conversation context truncated]" ||
           t == u"[context history truncated]";
}

bool anunciaAcaoParaTeste(const QString& texto) {
    // The pattern's "\s" is spelled out as the wider whitespace set it has in the
    // dialect the pattern was written for; "\b" stays ASCII there too.
    static const QRegularExpression anuncio(
        QStringLiteral(
            "\\b(vou|vamos|irei|iremos)%1+(continuar|corrigir|implementar|executar|fazer|criar|alterar|"
            "adicionar|"
            "proceder|aplicar|ajustar|começar|comecar)\\b|\\b(i will|i'll|let me)%1+(continue|fix|implement|"
            "execute|create|change|add|proceed|apply|start)\\b|これから|修正します|実装します|実行します")
            .arg(QStringLiteral("[\\t\\n\\x{0B}\\f\\r \\x{A0}\\x{1680}\\x{2000}-\\x{200A}\\x{2028}\\x{2029}"
                                "\\x{202F}\\x{205F}\\x{3000}\\x{FEFF}]")),
        QRegularExpression::CaseInsensitiveOption);
    // Matches anywhere in the text, but the verb must directly follow the opening words: "Vou
    // corrigir o erro" is an announcement, "Vou ao mercado" is not. The Japanese alternatives
    // stand outside the "\b" checks, as that script does not separate words with spaces.
    return anuncio.match(texto).hasMatch();
}

} // namespace transport
