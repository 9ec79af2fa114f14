// The tool runner of a turn: runs one call the model asked for, keeps the task's
// journal and completion record in step, and never repeats an effect already confirmed.

#include "core/app_state/app_state.h"
#include "core/app_state/ids.h"
#include "core/app_state/turno.h"
#include "core/conclusao_tarefa.h"
#include "core/depuracao.h"
#include "core/erros.h"
#include "core/ferramentas.h"
#include "core/idioma.h"
#include "core/retomada_duravel.h"

// A call passes through up to four stages: opening the task record if this call warrants one,
// replaying a confirmed effect, running the tool, and closing the journal entry. The journal steps
// are skipped when the answer has no record.
QCoro::Task<RespostaFerramenta> AppState::_rodarFerramenta(std::shared_ptr<Turno> t, PedidoFerramenta p,
                                                           std::function<void()> validarDono) {
    Q_UNUSED(validarDono)
    auto sessao = t->sessao;
    sessao->sincronizar();
    Message& m = *t->placeholder;
    const bool codigo = modoCodigoDe(t->conversa, t->zona);

    // The first change (or a mission's first material action) opens the record.
    if (!t->modoPlano && !m.execucao && codigo) {
        const bool missao = MissoesLongas::instance().daConversa(t->conversa.id).has_value();
        // A change takes precedence over the mission test, so a mission whose first action is a
        // change gets the record of a change. Outside plan mode, a code conversation with no
        // mission and a tool that changes nothing opens no record.
        if (ConclusaoDeterministica::_alteracao(p.nome))
            m.execucao = ConclusaoDeterministica::iniciarPorAlteracao(app_state::nowMs(), t->textoDoPedido);
        else if (missao && ConclusaoDeterministica::_material(p.nome))
            m.execucao =
                ConclusaoDeterministica::iniciarPorAcaoDaMissao(app_state::nowMs(), t->textoDoPedido);
        if (m.execucao) {
            co_await _persistirMensagemAgora(sessao, m);
            _schedulePaint(sessao);
        }
    }

    // An effect already confirmed is not repeated.
    const QString assinatura = retomada_duravel::assinaturaDuravel(p);
    // Looked up by the call's signature, not its id, since a repeated request arrives under a new
    // id.
    if (const auto it = t->efeitosProtegidos.constFind(assinatura); it != t->efeitosProtegidos.constEnd()) {
        const RespostaFerramenta& antes = *it;
        RespostaFerramenta r;
        // The copy carries the current call's id so that it answers this request; the outcome
        // comes from the earlier one.
        r.id = p.id;
        r.nome = p.nome;
        r.ok = antes.ok;
        r.detalhe = antes.detalhe;
        r.diferenca = antes.diferenca;
        r.diff = antes.diff;
        // Only a successful outcome gets the notice telling the model not to repeat it. A
        // preserved failure keeps its own output and is labelled as something to check before
        // acting.
        r.saida = antes.ok
                      ? QStringLiteral("AÇÃO JÁ EXECUTADA E CONFIRMADA. Não repita. Resultado preservado: ") +
                            antes.saida
                      : antes.saida;
        r.rotulo = (antes.ok ? QStringLiteral("Preservado") : QStringLiteral("Conferir antes de agir")) +
                   QStringLiteral(": ") + (antes.rotulo.isEmpty() ? p.nome : antes.rotulo);
        if (m.execucao) {
            // The entry is opened and closed at once, so the journal shows the replayed call
            // although no tool ran.
            retomada_duravel::iniciarNoDiario(*m.execucao, p, app_state::nowMs(), r.rotulo);
            retomada_duravel::concluirNoDiario(*m.execucao, p, r, app_state::nowMs());
            co_await _persistirMensagemAgora(sessao, m);
        }
        co_return r;
    }

    if (m.execucao) {
        // Saved before the tool starts: if the program stops midway, the stored journal shows a
        // step that began and has no result.
        retomada_duravel::iniciarNoDiario(*m.execucao, p, app_state::nowMs(), ferramentas::rotuloEmCurso(p));
        co_await _persistirMensagemAgora(sessao, m);
    }

    RespostaFerramenta r;
    // The exception is kept and handled after the block because C++ does not allow `co_await`
    // inside a catch handler, and the failure has to be saved first.
    std::exception_ptr erro;
    try {
        // Thrown inside the try, so a refused command is journalled as a failed step like any
        // other error. This test comes before the next one, so with approval on a background
        // command gets the approval message.
        if (codigo && Store::instancia().aprovarAntesDeGravar() &&
            (p.nome == u"rodar_comando" || p.nome == u"rodar_em_segundo_plano"))
            throw ErroDeEstado(
                idioma::t(QStringLiteral("Com aprovação prévia, use as ferramentas de arquivo. "
                                         "Comandos de terminal não oferecem aprovação por arquivo.")));
        if (codigo && p.nome == u"rodar_em_segundo_plano")
            throw ErroDeEstado(
                idioma::t(QStringLiteral("Comandos em segundo plano não oferecem revisão por "
                                         "resposta. Use um comando e aguarde sua conclusão.")));
        r = co_await Ferramentas::instance().atender(p, t->conversa.id, t->projetoEfetivo,
                                                     t->conversa.projeto, m.id);
    } catch (...) {
        erro = std::current_exception();
    }
    if (erro) {
        if (m.execucao) {
            RespostaFerramenta falhou;
            falhou.id = p.id;
            falhou.nome = p.nome;
            falhou.saida = QStringLiteral("Erro ao executar ") + p.nome + QStringLiteral(": ") +
                           depuracao::textoDoErro(erro);
            falhou.rotulo = QStringLiteral("Falhou: ") + p.nome;
            retomada_duravel::concluirNoDiario(*m.execucao, p, falhou, app_state::nowMs());
            co_await _persistirMensagemAgora(sessao, m);
        }
        // The original exception goes on to the caller once the failure is recorded.
        std::rethrow_exception(erro);
    }
    if (m.execucao) {
        retomada_duravel::concluirNoDiario(*m.execucao, p, r, app_state::nowMs());
        co_await _persistirMensagemAgora(sessao, m);
    }
    // Only successful calls with an effect are protected: a failed one may be tried again, and a
    // tool without effect may run as often as asked.
    if (r.ok && ferramentas::ferramentaTemEfeito(p.nome)) t->efeitosProtegidos.insert(assinatura, r);
    co_return r;
}
