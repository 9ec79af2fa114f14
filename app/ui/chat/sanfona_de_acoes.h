#pragma once

// The stack of cards under an answer that ran a task or changed files: the work plan the
// model kept, the task card, what a finished task offers, and the card of edited files;
// and the tools card the message view places between the pieces of an answer for each
// group of tool calls. Cards remember whether they are open by key.

#include "core/projetos/projeto.h"
#include "core/registros/models.h"

#include <QCoro/QCoroTask>
#include <QFrame>
#include <QHash>
#include <QList>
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

// Open states of the collapsible cards by key (at most 4000, the oldest dropped first).
class EstadoDasSanfonas {
public:
    static EstadoDasSanfonas& instance();
    static void reiniciarParaTeste();
    std::optional<bool> aberta(const QString& chave) const;
    void definir(const QString& chave, bool aberta);

private:
    QHash<QString, bool> _abertas;
    QStringList _ordem;
};

// A card with a header that opens and closes its body.
class CartaoRecolhivel : public QFrame {
    Q_OBJECT
public:
    CartaoRecolhivel(const QString& chave, bool abertaPorPadrao, QWidget* pai = nullptr);
    // The header's title and the text at its right.
    void definirCabecalho(const QString& titulo, const QString& direita = {});
    QVBoxLayout* corpo() const { return _corpo; }
    bool aberta() const { return _aberta; }
    void alternar();
    QString chave() const;

protected:
    void showEvent(QShowEvent* evento) override;

private:
    void _aplicar();
    QString _chave;
    bool _abertaPorPadrao;
    bool _aberta;
    bool _lida = false;
    QToolButton* _cabecalho = nullptr;
    QLabel* _direita = nullptr;
    QWidget* _caixaDoCorpo = nullptr;
    QVBoxLayout* _corpo = nullptr;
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
    std::optional<ExecucaoDaTarefa> execucao;
    std::optional<Projeto> projeto;
    OperacoesDaSanfona operacoes;
};

// The stack, identified "blocos-de-execucao".
class SanfonaDeAcoes : public QWidget {
    Q_OBJECT
public:
    explicit SanfonaDeAcoes(EntradasDaSanfona entradas, QWidget* pai = nullptr);
    // The object names of the cards shown, top to bottom.
    QStringList cartoes() const;

private:
    QWidget* _cartaoDeTarefa(const EntradasDaSanfona& e);
    QWidget* _cartaoDeEdicoes(const EntradasDaSanfona& e, const QList<AcaoDaIa>& edicoes);
    QVBoxLayout* _coluna = nullptr;
};

// The tools card of one group of tool calls inside an answer; it takes its open-state
// key from the accordion scope the message view puts around it.
class SanfonaIntercaladaDeAcoes : public CartaoRecolhivel {
    Q_OBJECT
public:
    SanfonaIntercaladaDeAcoes(QList<AcaoDaIa> acoes, QStringList emCurso, std::optional<Json> escrevendo,
                              QWidget* pai = nullptr);
};
