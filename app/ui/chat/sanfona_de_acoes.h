#pragma once

// The stack of cards under an answer that ran a task or changed files: the work plan the
// model kept, the task card, what a finished task offers, and the card of edited files;
// and the tools card the message view places between the pieces of an answer for each
// group of tool calls. Cards remember whether they are open by key.

#include "core/app_state/servicos.h"
#include "core/projetos/projeto.h"
#include "core/registros/models.h"
#include "ui/base/servicos_da_interface.h"
#include "ui/chat/cartoes_da_resposta.h"
#include "ui/mensagem/respostas_intercaladas.h"

#include <QCoro/QCoroTask>
#include <QFrame>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <optional>

class QLabel;
class QVBoxLayout;
class QToolButton;

namespace chat_page {
// A tool that writes files ("escrever_arquivo", "editar_arquivo", "aplicar_patch",
// "remover_arquivo") whose change summary is not blank.
bool acaoEhEdicaoDeArquivo(const AcaoDaIa& acao);
// Every path into an isolated task area, and what precedes it on its line, shortened to
// "Área temporária do Lumora → Projeto/".
QString caminhoDeAreaParaExibicao(const QString& texto);
// Why a run stopped short (blocked, failed, cancelled), translated: its record's pending
// items, else its proof's failures and pending items; none for a run that did not stop.
QStringList motivosDaParada(const ExecucaoDaTarefa& execucao);
} // namespace chat_page

// One step of a work plan.
struct PassoDoPlano {
    enum class Estado { feito, fazendo, pendente };
    QString texto;
    Estado estado = Estado::pendente;
    bool operator==(const PassoDoPlano&) const = default;

    // The steps of the last successful "plano_de_trabalho" output, or none.
    static std::optional<QList<PassoDoPlano>> doUltimoPlano(const QList<AcaoDaIa>& acoes);
};

// Open states of the collapsible cards by key, in memory only (at most 4000, the key set
// longest ago dropped first; setting a key again makes it the newest).
class EstadoDasSanfonas {
public:
    std::optional<bool> aberta(const QString& chave) const;
    void definir(const QString& chave, bool aberta);

private:
    QHash<QString, bool> _abertas;
    QStringList _ordem;
};

// The plan card: "Plano", the count of done steps and one line per step.
class CartaoDePlano : public QFrame {
    Q_OBJECT
public:
    explicit CartaoDePlano(QList<PassoDoPlano> passos, QWidget* pai = nullptr);
    // "done/total".
    QString contagem() const;

private:
    QList<PassoDoPlano> _passos;
};

// What the chat page can do from the cards of one answer; each is absent when it does
// not apply.
struct OperacoesDaSanfona {
    std::function<QCoro::Task<QString>()> desfazerTurno; // answers a short text for the person
    // Starts the resumption; answers "" when it started, else the reason it did not (shown on
    // the card: a press never passes without a word).
    std::function<QCoro::Task<QString>()> retomar;
    std::function<void()> cancelarRetomada;
    std::function<void()> abrirTarefas;
    // Opens the answer's isolated area folder; a failure is told over `contexto`.
    std::function<void(QWidget* contexto)> abrirAreaIsolada;
    std::function<void()> abrirProjeto;
    // Opens the review dialog of the turn's changes over `contexto` (the edits card's "Revisar").
    std::function<void(QWidget* contexto)> revisar;
};

struct EntradasDaSanfona {
    QList<AcaoDaIa> acoes;
    QString mensagemId;
    bool transmitindo = false;
    // The signed-in account is an administrator: engine switches name their models.
    bool souAdmin = false;
    std::optional<ExecucaoDaTarefa> execucao;
    std::optional<Projeto> projeto;
    OperacoesDaSanfona operacoes;
};

// The stack, identified "blocos-de-execucao". Its cards keep their open flags in `sanfonas`;
// whether a finished task's project lives here is read in `projetos` (the disk's answer kept
// in `conferidas`), and its page is previewed through `servidor`.
class SanfonaDeAcoes : public QWidget {
    Q_OBJECT
public:
    explicit SanfonaDeAcoes(EntradasDaSanfona entradas, QWidget* pai = nullptr,
                            EstadoDasSanfonas& sanfonas = servicos_ui::sanfonas(),
                            const Projetos& projetos = servicos::projetos(),
                            ServidorPrevia& servidor = servicos::servidorPrevia(),
                            ConferidasDasEntregas& conferidas = servicos_ui::conferidasDasEntregas());
    // The object names of the cards shown, top to bottom.
    QStringList cartoes() const;
    // Takes the answer's new state in place when it shows the same cards (the task card then
    // follows the record's stages); false when the stack must be built again.
    bool atualizar(const EntradasDaSanfona& entradas);

private:
    static QStringList _cartoesDe(const EntradasDaSanfona& e, const Projetos& projetos,
                                  ConferidasDasEntregas& conferidas);
    static EntradasDoCartaoDeTarefa _daTarefa(const EntradasDaSanfona& e);
    static EntradasDoCartaoDeEdicoes _dasEdicoes(const EntradasDaSanfona& e);
    EstadoDasSanfonas& _sanfonas;
    const Projetos& _projetos;
    ServidorPrevia& _servidor;
    ConferidasDasEntregas& _conferidas;
    QVBoxLayout* _coluna = nullptr;
    QString _mensagemId;
    // The theme and language the cards were drawn in: another builds them again.
    QString _aparencia;
    QStringList _cartoes;
    QPointer<CartaoDeTarefa> _tarefa;
    QPointer<CartaoDeEdicoes> _edicoes;
    QPointer<QWidget> _entrega;
};

// The tools card of one group of tool calls inside an answer; it takes its open-state
// key from the accordion scope the message view puts around it, and the group's new state
// in place while its tools run.
class SanfonaIntercaladaDeAcoes : public CartaoDeFerramentas, public ConteudoDeFerramentas {
    Q_OBJECT
public:
    SanfonaIntercaladaDeAcoes(QList<AcaoDaIa> acoes, QStringList emCurso, std::optional<Json> escrevendo,
                              QWidget* pai = nullptr);
    void redefinir(const QList<AcaoDaIa>& acoes, const QStringList& emCurso,
                   const std::optional<Json>& escrevendo) override;
};
