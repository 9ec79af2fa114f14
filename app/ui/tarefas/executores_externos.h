#pragma once

// The long tasks page's external executors: the card that lists the executors of the catalogue
// (each with its last diagnostic) and the history of the runs sent to them, the dialogs that
// add, edit, remove and test an executor and send a run for the open Code conversation's
// project, and the page's two periodic jobs over them (every executor diagnosed, the runs kept
// in step). The executors are services of the person's own reached over HTTPS (plain HTTP only on
// this computer); a token typed here goes to the vault and never into the catalogue.

#include "core/app_state/conta/sessao_da_conta.h"
#include "core/tarefas/execucoes_externas.h"
#include "core/tarefas/executor_externo.h"

#include <QCoro/QCoroTask>
#include <QDialog>
#include <QFrame>
#include <QMap>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class ConversaAberta;
class Store;
class Interruptor;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QBoxLayout;
class QPushButton;

namespace executores_externos {

// The name in lower case with every run of characters other than a-z and 0-9 made one "-",
// without "-" at either end; "executor" when nothing is left.
QString slugDoNome(const QString& nome);
// "external." + the slug + "." + the time in milliseconds.
QString idNovo(const QString& nome, qint64 agoraMs);
// A budget typed in reais ("12,5", "12.50", "0") as cents; none for what is not a plain
// non-negative number (a thousands separator included: "1.234,56" is refused, not misread).
std::optional<int> centavosDoOrcamento(const QString& texto);
// A whole number of minutes; none for anything else.
std::optional<int> minutosDoLimite(const QString& texto);
QString rotuloDoEstado(EstadoExecucaoExterna estado);
// An amount in cents as the language writes money.
QString textoDoValor(qint64 centavos);
// The executor row's second line.
QString subtituloDoExecutor(const ConfiguracaoExecutorExterno& configuracao,
                            const std::optional<DiagnosticoExecutorExterno>& diagnostico);
// A history row's second line; `nomeDoExecutor` is the executor's id once it left the catalogue.
QString subtituloDaExecucao(const RegistroExecucaoExterna& registro, const QString& nomeDoExecutor);
// What a person reads of a failure of these flows.
QString textoDaFalha(std::exception_ptr falha);

// What the add and edit dialog gives back.
struct DadosDoExecutor {
    QString endpoint;
    QString nome;
    bool rede = false;
    QString token;
};

} // namespace executores_externos

// The add or edit dialog of an executor.
class DialogoExecutorExterno : public QDialog {
    Q_OBJECT
public:
    explicit DialogoExecutorExterno(const std::optional<ConfiguracaoExecutorExterno>& existente,
                                    QWidget* pai = nullptr);
    executores_externos::DadosDoExecutor dados() const;

private:
    QLineEdit* _nome = nullptr;
    QLineEdit* _endpoint = nullptr;
    QLineEdit* _token = nullptr;
    Interruptor* _rede = nullptr;
};

// The new external run dialog: repository, revision, platform, command, time limit, budget and
// network. "Revisar e executar" closes only when the limit and the budget are numbers.
class DialogoNovaExecucaoExterna : public QDialog {
    Q_OBJECT
public:
    DialogoNovaExecucaoExterna(const ConfiguracaoExecutorExterno& configuracao,
                               const CapacidadesExecutorExterno& capacidades, QString conversaId,
                               QWidget* pai = nullptr);
    // Set once "Revisar e executar" accepted the fields.
    const std::optional<PedidoExecucaoExterna>& pedido() const { return _pedido; }

private:
    void _revisar();

    QString _conversaId;
    QLineEdit* _repositorio = nullptr;
    QLineEdit* _revisao = nullptr;
    QComboBox* _plataforma = nullptr;
    QPlainTextEdit* _comando = nullptr;
    QLineEdit* _limite = nullptr;
    QLineEdit* _orcamento = nullptr;
    Interruptor* _rede = nullptr;
    QLabel* _erro = nullptr;
    std::optional<PedidoExecucaoExterna> _pedido;
};

// The home cloud's line of the card: what it is or where it is connected, and its button (a
// ring while a connection is under way). Under 560 wide the button goes below the line.
class BlocoNuvemDaCasa : public QWidget {
    Q_OBJECT
public:
    BlocoNuvemDaCasa(const std::optional<ConfiguracaoExecutorExterno>& casa,
                     const std::optional<DiagnosticoExecutorExterno>& diagnostico, bool conectando,
                     std::function<void()> conectar, QWidget* pai = nullptr);

protected:
    void resizeEvent(QResizeEvent* evento) override;

private:
    QBoxLayout* _caixa = nullptr;
};

// The executors of the page: the card, the flows of its menu and dialogs, the diagnostics and
// the two periodic jobs. `dono` is the page (notices and dialogs go there; a flow whose page
// closed ends silently).
class ExecutoresExternosDaPagina : public QObject {
    Q_OBJECT
public:
    // `executores` and `execucoes` are the registered runners and their runs, `loja` keeps their
    // tokens; they outlive the page.
    ExecutoresExternosDaPagina(QWidget* dono, ConversaAberta& aberta, CatalogoExecutoresExternos& executores,
                               ExecucoesExternas& execucoes, Store& loja);
    ~ExecutoresExternosDaPagina() override;

    // The card, built anew from the catalogue, the registry and the diagnostics.
    QWidget* cartao();
    // Changes when what the card shows changed.
    QString assinatura() const;
    const QMap<QString, DiagnosticoExecutorExterno>& diagnosticos() const { return _diagnosticos; }

    // A row menu's choice: "run", "test", "edit" or "remove"; anything else does nothing.
    QCoro::Task<> agir(ConfiguracaoExecutorExterno configuracao, QString acao);
    QCoro::Task<> testar(ConfiguracaoExecutorExterno configuracao);
    QCoro::Task<> editar(std::optional<ConfiguracaoExecutorExterno> existente);
    QCoro::Task<> remover(ConfiguracaoExecutorExterno configuracao);
    QCoro::Task<> novaExecucao(ConfiguracaoExecutorExterno configuracao);
    // Every executor diagnosed in turn (nothing for an empty catalogue).
    QCoro::Task<> sondarExecutores();
    // The registry's runs brought in step with their executors.
    QCoro::Task<> atualizarExecucoes();

    // Connects the house build service of the account, then tests it.
    QCoro::Task<> conectarNuvemDaCasa();
    bool conectandoNuvem() const { return _conectandoNuvem; }
    // The account's connection of the home cloud (the signed-in session's by default).
    std::function<QCoro::Task<SessaoDaConta::ConexaoDaNuvem>()> conectarNuvem;

    // The row menu (a menu at the button by default): the chosen action's name, or none.
    std::function<std::optional<QString>(QWidget* botao, const QList<QPair<QString, QString>>& itens)>
        escolherNoMenu;

Q_SIGNALS:
    void mudou();

private:
    ClienteExecutorExterno _cliente(const ConfiguracaoExecutorExterno& configuracao) const;
    bool _vale() const;
    void _avisar(const QString& texto);
    QWidget* _linhaDoExecutor(const ConfiguracaoExecutorExterno& configuracao);
    QWidget* _linhaDaExecucao(const RegistroExecucaoExterna& registro);

    QPointer<QWidget> _dono;
    ConversaAberta& _aberta;
    CatalogoExecutoresExternos& _executores;
    ExecucoesExternas& _execucoes;
    Store& _loja;
    QMap<QString, DiagnosticoExecutorExterno> _diagnosticos;
    qint64 _geracao = 0;
    bool _conectandoNuvem = false;
    std::shared_ptr<bool> _vivo;
};
