#pragma once

// The "Em paralelo" tab of the tasks panel: the parallel tasks (agent workers on a branch and
// worktree of their own) of one conversation, or of every conversation of the account. Each
// row shows the task's title, its state and running time, its branch and the expected wait
// for a slot; a tap opens its git page; and a menu: "Git e revisão", "Terminal" (the task's own terminal,
// opened in its worktree and shown as a page of the main layout), "Pausar", "Retomar" and "Cancelar" as the
// state allows. A row's action does nothing once the account, the task list or the task itself changed after
// the row was built. The panel redraws when the tasks change and every 5 seconds, so running times and
// estimates move.

#include "core/app_state/servicos.h"
#include "ui/tarefas/formulario_paralelo.h"
#include "ui/tarefas/servicos_das_tarefas.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <optional>

class QMenu;
class QTimer;
class QVBoxLayout;
class Tarefa;

namespace tarefas_paralelas_painel {

// Whole minutes (rounded down) and "min" from one minute on, else whole seconds and "s".
QString tempo(qint64 ms);
// "Esperando vaga" while the task waits for a slot, else its state: "rodando", "pausada",
// "concluída", "falhou", "parada" (translated).
QString rotuloDoEstado(const Tarefa& tarefa);
// From the task's first "inicio" event to its end (now while it has none); zero without
// such an event, never negative.
qint64 tempoDeExecucao(const Tarefa& tarefa, qint64 agora);
// The predicted wait of a task in the parallel queue, in ms; none when it does not wait for a
// slot or there is too little to learn from.
std::optional<qint64> esperaEstimada(const Tarefa& tarefa, const Tarefas& tarefas = servicos::tarefas());

// The screen id of a task's terminal page in the main layout.
QString idDaTelaDoTerminal(const QString& tarefaId);

} // namespace tarefas_paralelas_painel

class TarefasParalelasPainel : public QWidget {
    Q_OBJECT
public:
    // `todas`: the parallel tasks of every conversation of the account.
    TarefasParalelasPainel(QString conversaId, bool todas = false, QWidget* pai = nullptr,
                           ServicosDasTarefas servicos = {});
    ~TarefasParalelasPainel() override;

    // The menu of the task's row, open at its "Mais opções" button (none for a task without
    // a row). Its actions are named "paralela-terminal", "paralela-pausar", "paralela-retomar"
    // and "paralela-cancelar".
    QMenu* abrirMenu(const QString& tarefaId);
    // Takes the task's terminal, opens it in the task's worktree and then shows its page,
    // when the row is still current before each step; done when the page was asked for.
    QCoro::Task<bool> abrirTerminal(QString tarefaId, quint64 instancia, QString dono);
    // Opens the task's git page inside the main layout.
    void abrirGit(const QString& tarefaId);
    // The form "Nova tarefa em paralelo" of a conversation's panel (none for every
    // conversation's, or without a conversation); made again when the account changes.
    FormularioParalelo* formulario() const { return _formulario; }

protected:
    bool eventFilter(QObject* objeto, QEvent* evento) override;

private:
    void _reconstruir();
    void _prepararFormulario();
    bool _linhaAtual(const QString& tarefaId, quint64 instancia, const QString& dono) const;
    void _agir(const QString& tarefaId, quint64 instancia, const QString& dono, const QString& acao);

    QString _conversaId;
    bool _todas;
    ServicosDasTarefas _servicos;
    SessaoDaConta& _sessao;
    QVBoxLayout* _coluna = nullptr;
    QPointer<QWidget> _lista;
    QPointer<QMenu> _menu;
    QTimer* _relogio = nullptr;
    QPointer<FormularioParalelo> _formulario;
    QString _donoDoFormulario;
};
